// The widgets every screen is built of: an image, a label (a text or a tag of the
// language files), a button with its label. Each made object is a child of `parent` at
// `pos` (its centre, in layout units from the parent's centre) with the size `size`.
//
// Builder code names a widget's setup by its fields, the rest left at their defaults
// (the defaults of every widget are here, and a layout file's objects share them):
//   ui::image(card, {.name = "Star", .sprite = "UI/star", .size = {64, 64}, .pos = {-320, 140}, .color = kGold});
//   ui::text(card, {.name = "Title", .tag = ui::tr("level.complete"), .fontSize = 80, .size = {820, 120}});
//   ui::button(p, {.name = "BtnOk", .label = ui::tr("skill.ok"), .size = {400, 130}, .color = kGreen});
// Every widget made in code and every object of a layout file (game/scene/Layouts.hpp)
// goes through these three.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace ui {
eng::SpritePtr sprite(const std::string& path);  // null when the art has no such sprite

// A text the player reads: a tag of assets/lang/*.json and the values of its {0}, {1}...
struct Tr {
    std::string tag;
    std::vector<std::string> args;
};
inline Tr tr(std::string tag, std::vector<std::string> args = {}) { return {std::move(tag), std::move(args)}; }
// An image: a sprite (none: a plain rectangle of its colour) tinted by `color`.
struct ImageDef {
    std::string name{};
    std::string sprite{};  // a sprite path; "" for none
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    bool touch = false;  // takes touches: nothing below it hears them
    float radius = -1;   // its corner radius; negative: the sprite's own
};
eng::Object* image(eng::Object* parent, const ImageDef& def);

// A label: a text of the language files by tag, or (with no tag) a value shown as it is.
struct TextDef {
    std::string name{};
    Tr tag{};
    std::string value{};
    int fontSize = 40;
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    std::optional<eng::Color> outline{};  // its own outline; the widgets' soft shadow without
    eng::Text::Align align = eng::Text::Align::Center;
};
eng::Text* text(eng::Object* parent, const TextDef& def);

// A round button with its label (none when the label's tag and value are empty) and,
// when the art has it, its icon at the label's left (in its middle without a label).
struct ButtonDef {
    std::string name{};
    Tr label{};
    std::string value{};  // with no tag: a label shown as it is, across the whole button, with no icon
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    std::string icon{};  // a sprite at the label's left (in the middle without a label)
};
eng::Button* button(eng::Object* parent, const ButtonDef& def);

// A box that makes room for its label's one line of large text (its child "Label", or its
// own text): a row of such boxes (side by side in one parent) takes what its lacking
// labels need from the free room at its ends (to its parent's margin, a small gap from a
// box beside it that does not make room) and then from what the others' labels spare,
// each keeping the gaps between them; a column of boxes of one width widens as one. With
// plain text, or when every label fits, each keeps its own size and place. Its label
// widens with it; what sits left or right of its middle (an icon, a state chip) keeps to
// its end. A label that may wrap, in a box tall enough for two lines, needs no room. The
// widgets add one to every label and button;
// the font's measures come from engine/textlayout.hpp (none: it keeps its size).
class TextRoom : public eng::Component {
public:
    TextRoom() : eng::Component(true) {}
    void OnEnable() override { Fit(); }
    void Update() override {
        if (!settled()) Fit();
    }
    double idleFor() const override { return 1e9; }  // it acts only on a frame run anyway
    void Fit();
    // Its own size (the one it was given; taken again when its code sets another).
    eng::Vec2 ownSize() const { return own_; }
    static constexpr float kGap = 16;        // layout units
    static constexpr float kMargin = 0.08f;  // of its parent's width (a popup's frame)

private:
    // A fit now would change nothing: its last fit was for plain text, no large text is
    // asked for, and its size, place and children are as that fit left them; or it has
    // neither children nor a label; or it is a button's label (no children, under the
    // same parent), which its button sizes.
    bool settled() const;
    enum class Quiet { No, NoLabel, ButtonLabel } quiet_ = Quiet::No;
    std::size_t quietComponents_ = 0;           // NoLabel: its components then
    const eng::Object* quietParent_ = nullptr;  // ButtonLabel: its parent then
    eng::Vec2 own_{-1, -1}, ownAt_{0, 0}, ownLabel_{0, 0};
    std::vector<float> ownChildren_;  // their own x
    eng::Vec2 applied_{-1, -1}, appliedAt_{0, 0};
    std::string fitKey_;  // what the last fit was made for
};
}  // namespace ui
