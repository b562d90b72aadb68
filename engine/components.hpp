// The stock components: image, text label, button, slider, animator, particle effect and
// 2D box collider, plus the sprite type they show. Setters that change the picture mark
// the scene dirty so that the main loop redraws.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/scene.hpp"

namespace eng {

// A picture in memory, RGBA8, drawn in code at start-up. `name` is the last part of its
// resource path ("3" for "Sprites/3"); cell kinds are read from it.
struct Sprite {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row-major, top row first
    std::uint64_t uid = 0;              // stable identity for texture caches
};
using SpritePtr = std::shared_ptr<const Sprite>;

class Image : public Component {
public:
    SpritePtr sprite() const { return sprite_; }
    void setSprite(SpritePtr s);
    Color color() const { return color_; }
    void setColor(Color c);
    bool raycastTarget = true;  // the touch-target flag
    float fillAmount() const { return fill_; }
    void setFillAmount(float f);
    enum class Fill { None, Horizontal, Vertical, Radial } fillMethod = Fill::None;
    bool preserveAspect = false;
    // Rounded plain panel drawn when there is no sprite and the colour is not clear.
    float cornerRadius = 0;

private:
    SpritePtr sprite_;
    Color color_ = kWhite;
    float fill_ = 1;
};

// A label. Its text is either fixed (setText) or looked up by tag (setTag: the text of
// the tag in the current tables of engine/strings, its {0}.. filled with the arguments),
// looked up again whenever the tables change.
class Text : public Component {
public:
    const std::string& text() const;
    void setText(const std::string& t);
    void setTag(const std::string& tag, std::vector<std::string> args = {});
    const std::string& tag() const { return tag_; }  // empty for a fixed text
    const std::vector<std::string>& args() const { return args_; }
    Color color() const { return color_; }
    void setColor(Color c);
    int fontSize = 48;
    // Every text is drawn this much larger (the game's large-text option), up to the body
    // text's size (kLargeFrom); a larger text grows less, and one of kLargeTo or more not
    // at all (as the phones' own larger text scales large type less: titles are large
    // already).
    static inline float sizeScale = 1.f;
    static constexpr int kLargeFrom = 48, kLargeTo = 100;
    float wantedSize() const;  // fontSize with the step
    // Lines the text may be broken onto (at spaces) where its box is tall enough for
    // them and one line would not fit; 1: one line, drawn smaller to fit instead
    // (engine/textlayout.hpp).
    int maxLines = 1;
    bool bold = true;
    enum class Align { Left, Center, Right } align = Align::Center;
    Color outline{0, 0, 0, 0};  // drawn as a soft shadow when its alpha is above 0

private:
    mutable std::string text_;
    std::string tag_;
    std::vector<std::string> args_;
    mutable std::uint64_t generation_ = 0;  // of the tables text_ was looked up in
    Color color_ = kWhite;
};

// Reacts to a click (pointer down and up on the same object). Handlers see the event.
class Button : public Component, public IPointerClickHandler, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::vector<std::function<void()>> onClick;
    bool interactable = true;
    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    void OnPointerClick(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
    Vec2 restScale_{1, 1};  // the scale before the press, given back on release
};

// A horizontal value bar; the fill child (if any) is scaled to the value.
class Slider : public Component {
public:
    float minValue = 0, maxValue = 1;
    float value() const { return value_; }
    void setValue(float v);
    Image* fill = nullptr;
    std::function<void(float)> onValueChanged;

private:
    float value_ = 0;
};

// A box on a named layer (the object's `layer`) for point hit tests. The box is the
// object's size times `sizeFactor`, centred on the object, scaled with it.
class BoxCollider2D : public Component {
public:
    void Awake() override;
    void OnDestroy() override;
    float sizeFactor = 1.0f;
    bool isTrigger = false;
    bool contains(Vec2 worldPoint) const;
};

// A minimal state machine: each state is a clip function of the state's local time; a
// trigger switches to the state registered for it. Tests read `state()`.
class Animator : public Component {
public:
    Animator() : Component(false) {}
    // A copy plays the same state of its own list.
    Animator(const Animator& o);
    Animator& operator=(const Animator& o);
    using Clip = std::function<void(Object&, float t)>;
    void AddState(const std::string& name, Clip clip, float length = 0, bool loop = true);
    void AddTrigger(const std::string& trigger, const std::string& toState);
    void Play(const std::string& state);
    void Play(int hash);
    void SetTrigger(const std::string& trigger);
    const std::string& state() const { return state_; }
    float speed = 1;
    static int StringToHash(const std::string& s);
    void Update() override;
    // A state of some length that does not loop holds its last pose once its length is
    // over (its clip is called with the same time every frame): nothing is due until
    // another Play. A state of no length is told the time since it started, for as long
    // as it plays, and is never over.
    double idleFor() const override;

private:
    struct State {
        Clip clip;
        float length;
        bool loop;
    };
    std::map<std::string, State> states_;
    std::map<std::string, std::string> triggers_;
    std::string state_;
    State* current_ = nullptr;  // the entry of state_ (a map's entries stay in place)
    float t_ = 0;
};

// A burst of small coloured squares that fly out and fade; purely cosmetic, drawn by the
// renderer, moved by its own stream of randomness.
class ParticleEffect : public Component {
public:
    ParticleEffect() : Component(false) {}
    struct Particle {
        Vec2 pos, vel;
        float life, maxLife, size;
        Color color;
    };
    Color color{1, 1, 1, 1};
    int count = 14;
    float speed = 420;  // layout units per second
    float lifetime = 0.5f;
    float size = 18;
    bool playOnEnable = false;
    void Play();
    void Stop() { particles_.clear(); }
    bool isPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    void OnEnable() override {
        if (playOnEnable) Play();
    }
    void Update() override;
    static void seedCosmetic(unsigned seed);
    // Off: Play starts nothing (no particle, no draw from the stream), for a world no one
    // looks at, such as a replay checked on a server. On by default.
    static void setShown(bool on);
    static bool shown();

private:
    std::vector<Particle> particles_;
};

// Point hit test against the colliders of one layer; the first collider found, in order
// of creation, is reported.
namespace Physics2D {
Object* OverlapPoint(Vec2 worldPoint, const std::string& layer);
}

// Topmost touchable image under a point (drawing order, last drawn first).
Object* RaycastUI(Vec2 worldPoint);

}  // namespace eng
