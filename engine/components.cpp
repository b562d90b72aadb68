// Stock components and the two hit tests.
#include "engine/components.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/strings.hpp"

namespace eng {

namespace {
// One generator serves every particle effect. Its fixed seed makes the sequence repeat from run to
// run until seedCosmetic sets another.
std::mt19937& cosmetic() {
    static std::mt19937 rng(12345);
    return rng;
}
bool g_particlesShown = true;
// The box is centred on the world position and its edges count as inside. The absolute value keeps
// a mirrored object hittable: width 100, scale -2 and factor 0.5 give a half width of 50.
bool rectContains(const Object& o, Vec2 p, float factor) {
    Vec2 c = o.worldPosition();
    Vec2 s = o.worldScale();
    float hw = std::abs(o.size().x * s.x) * 0.5f * factor;
    float hh = std::abs(o.size().y * s.y) * 0.5f * factor;
    return p.x >= c.x - hw && p.x <= c.x + hw && p.y >= c.y - hh && p.y <= c.y + hh;
}
}  // namespace

void Image::setSprite(SpritePtr s) {
    // Pointers are compared, not pixels: another Sprite with the same picture still causes a
    // redraw.
    if (s == sprite_) return;
    sprite_ = std::move(s);
    scene().markDirty();
}
void Image::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    scene().markDirty();
}
void Image::setFillAmount(float f) {
    f = std::clamp(f, 0.f, 1.f);
    if (f == fill_) return;
    fill_ = f;
    scene().markDirty();
}

const std::string& Text::text() const {
    // A tagged text is looked up lazily, on the first read after the tables change. This is why
    // text_ and generation_ are mutable.
    if (!tag_.empty() && generation_ != strings::Generation()) {
        text_ = strings::Lookup(tag_, args_);
        generation_ = strings::Generation();
    }
    return text_;
}
void Text::setText(const std::string& t) {
    const bool wasTagged = !tag_.empty();
    tag_.clear();
    args_.clear();
    if (t == text_ && !wasTagged) return;
    text_ = t;
    scene().markDirty();
}
void Text::setTag(const std::string& tag, std::vector<std::string> args) {
    if (tag.empty()) {
        setText("");
        return;
    }
    if (tag == tag_ && args == args_) return;
    tag_ = tag;
    args_ = std::move(args);
    text_ = strings::Lookup(tag_, args_);
    generation_ = strings::Generation();
    scene().markDirty();
}
// With sizeScale 1.25, size 40 becomes 50 and 48 becomes 60. Size 74 is halfway to kLargeTo, so it
// gains 0.25 * 48 * 0.5 = 6 and becomes 80, while 100 stays 100. Both formulas agree at 48, so
// there is no jump.
float Text::wantedSize() const {
    const float step = sizeScale > 0 ? sizeScale : 1.f;
    const float size = static_cast<float>(fontSize);
    if (size <= kLargeFrom) return size * step;
    // Past the body text's size the growth falls off, to none at kLargeTo.
    const float part = std::max(0.f, (kLargeTo - size) / (kLargeTo - kLargeFrom));
    return size + (step - 1) * kLargeFrom * part;
}
void Text::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    scene().markDirty();
}

void Button::OnPointerClick(PointerEventData&) {
    if (!interactable) return;
    auto handlers = onClick;  // a handler may destroy the button
    for (auto& h : handlers) h();
}
void Button::OnPointerDown(PointerEventData&) {
    // The rest scale is taken on the first press only. A second down without an up would otherwise
    // store the shrunken scale, and the button would stay small after release.
    if (!pressed_) restScale_ = object().localScale();
    pressed_ = true;
    object().setLocalScale(restScale_ * 0.95f);
}
void Button::OnPointerUp(PointerEventData&) {
    if (!pressed_) return;
    pressed_ = false;
    object().setLocalScale(restScale_);
}

// The value is stored before the callback runs, so a callback that sets the same value again
// returns early. With a range of 10 to 20, 25 is clamped to 20 and fills the bar. An empty range
// fills 0 instead of dividing by zero.
void Slider::setValue(float v) {
    v = std::clamp(v, minValue, maxValue);
    if (v == value_) return;
    value_ = v;
    if (fill) fill->setFillAmount(maxValue > minValue ? (v - minValue) / (maxValue - minValue) : 0);
    scene().markDirty();
    if (onValueChanged) onValueChanged(v);
}

namespace {
// Holds raw pointers that it does not own, each entered by Awake and taken out by OnDestroy.
std::vector<BoxCollider2D*>& colliders() {
    static std::vector<BoxCollider2D*> v;  // in order of creation
    return v;
}
}  // namespace
void BoxCollider2D::Awake() { colliders().push_back(this); }
void BoxCollider2D::OnDestroy() {
    auto& v = colliders();
    // std::remove keeps the order of the others, on which OverlapPoint relies.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
bool BoxCollider2D::contains(Vec2 p) const { return rectContains(object(), p, sizeFactor); }

Animator::Animator(const Animator& o)
    : Component(o), speed(o.speed), states_(o.states_), triggers_(o.triggers_), state_(o.state_), t_(o.t_) {
    // current_ must point into this object's own map. Copying the pointer would tie it to the
    // source's states, so the entry is found again by name.
    auto it = o.current_ ? states_.find(state_) : states_.end();
    current_ = it != states_.end() ? &it->second : nullptr;
}
Animator& Animator::operator=(const Animator& o) {
    if (this == &o) return *this;
    Component::operator=(o);
    speed = o.speed;
    states_ = o.states_;
    triggers_ = o.triggers_;
    state_ = o.state_;
    t_ = o.t_;
    // Assigning states_ may have freed the entry current_ pointed to, so the lookup has to come
    // after it.
    auto it = o.current_ ? states_.find(state_) : states_.end();
    current_ = it != states_.end() ? &it->second : nullptr;
    return *this;
}
void Animator::AddState(const std::string& name, Clip clip, float length, bool loop) {
    State& st = states_[name];
    st = State{std::move(clip), length, loop};
    if (name == state_) current_ = &st;
}
void Animator::AddTrigger(const std::string& trigger, const std::string& toState) { triggers_[trigger] = toState; }
// Restarts from time 0 even when the state is already playing. An unknown name is still kept in
// state_, but leaves no current entry and turns updates off.
void Animator::Play(const std::string& s) {
    state_ = s;
    t_ = 0;
    auto it = states_.find(s);
    current_ = it != states_.end() ? &it->second : nullptr;
    setWantsUpdate(it != states_.end() && it->second.clip != nullptr);
    // The first pose is applied at once, without waiting for the next Update.
    if (it != states_.end() && it->second.clip) it->second.clip(object(), 0);
}
// Hashes every state name until one matches. Unlike the overload taking a name, an unknown hash
// leaves the current state playing.
void Animator::Play(int hash) {
    for (auto& [name, st] : states_)
        if (StringToHash(name) == hash) {
            Play(name);
            return;
        }
}
void Animator::SetTrigger(const std::string& trigger) {
    auto it = triggers_.find(trigger);
    if (it != triggers_.end()) Play(it->second);
}
int Animator::StringToHash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    // The bytes are read as unsigned so that those above 127 hash alike on every platform. The
    // product wraps modulo 2^32.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
}
void Animator::Update() {
    const State* st = current_;
    if (!st || !st->clip) return;
    t_ += scene().deltaTime() * speed;
    float t = t_;
    // With length 2 and t_ at 5, a looping clip gets 1 and a non-looping one gets 2. Without a
    // length the clip gets t_ itself.
    if (st->length > 0) t = st->loop ? std::fmod(t_, st->length) : std::min(t_, st->length);
    st->clip(object(), t);
}

double Animator::idleFor() const {
    const State* st = current_;
    // Infinity means no frame is needed, 0 that one is due now.
    if (!st || !st->clip || (!st->loop && st->length > 0 && t_ >= st->length))
        return std::numeric_limits<double>::infinity();
    return 0;
}

void ParticleEffect::seedCosmetic(unsigned seed) { cosmetic().seed(seed); }
void ParticleEffect::setShown(bool on) { g_particlesShown = on; }
bool ParticleEffect::shown() { return g_particlesShown; }

void ParticleEffect::Play() {
    if (!g_particlesShown) return;
    std::uniform_real_distribution<float> ang(0, 6.2831853f), sp(0.4f, 1.0f), lf(0.7f, 1.0f), sz(0.6f, 1.2f);
    // Playing again replaces a burst still in flight.
    particles_.clear();
    for (int i = 0; i < count; ++i) {
        float a = ang(cosmetic()), v = speed * sp(cosmetic());
        // The same l becomes life and maxLife. A lifetime of 0.5 gives 0.35 to 0.5 seconds.
        float l = lifetime * lf(cosmetic());
        particles_.push_back({{0, 0}, {std::cos(a) * v, std::sin(a) * v}, l, l, size * sz(cosmetic()), color});
    }
    setWantsUpdate(true);
    scene().markDirty();
}

void ParticleEffect::Update() {
    // Updates stop one call after the last particle goes, since the call that removes it must
    // still mark the scene for a redraw.
    if (particles_.empty()) {
        setWantsUpdate(false);
        return;
    }
    float dt = scene().deltaTime();
    for (auto& p : particles_) {
        p.pos = p.pos + p.vel * dt;
        p.vel.y -= 900 * dt;  // a little gravity
        p.life -= dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](auto& p) { return p.life <= 0; }),
                     particles_.end());
    scene().markDirty();
}

Object* Physics2D::OverlapPoint(Vec2 p, const std::string& layer) {
    // Colliders are reported in order of creation.
    for (BoxCollider2D* c : colliders()) {
        Object& o = c->object();
        if (o.destroyed() || o.layer != layer || !o.activeInHierarchy()) continue;
        if (c->contains(p)) return &o;
    }
    return nullptr;
}

namespace {
// The topmost target is the last one in drawing order (an object, then its children in
// order), so the walk goes the other way, children last to first before the object itself,
// and stops at the first hit. It carries each object's parent's world position and its
// chain of ancestors down the tree, so an object's place costs a step, not a climb to the
// root; the sums and products are those of worldPosition and worldScale, in their order,
// so a hit is the same to the last bit.
struct RaycastWalk {
    Vec2 p;
    Object* hit = nullptr;
    std::vector<const Object*> above;  // the ancestors of the object visited, root first

    Vec2 scaleOf(const Object& o) const {
        Vec2 s = o.localScale();
        // Multiplies from the nearest parent up to the root. Float products depend on their
        // grouping, so reusing parentScale here could change the last bit.
        for (auto it = above.rbegin(); it != above.rend(); ++it) s = s * (*it)->localScale();
        return s;
    }
    // Returns true once something is hit, which ends the whole walk. A destroyed or inactive
    // object hides its entire subtree.
    bool visit(Object* o, Vec2 parentPos, Vec2 parentScale) {
        if (o->destroyed() || !o->activeSelf()) return false;
        // A root uses its local position alone, so the parent values RaycastUI passes for it have
        // no effect.
        const Vec2 pos = above.empty() ? o->localPosition() : parentPos + o->localPosition() * parentScale;
        Image* img = o->image();
        const bool target = img && img->raycastTarget;
        const auto& children = o->children();
        if (!target && children.empty()) return false;
        const Vec2 scale = scaleOf(*o);
        if (!children.empty()) {
            above.push_back(o);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (visit(it->get(), pos, scale)) return true;
            // Siblings visited next must not see this object among their ancestors. After a hit
            // the entry stays, as the walk is over.
            above.pop_back();
        }
        // Children were tried first, wherever they lie: a child outside its parent's box can still
        // be hit.
        if (!target) return false;
        const float hw = std::abs(o->size().x * scale.x) * 0.5f;
        const float hh = std::abs(o->size().y * scale.y) * 0.5f;
        if (p.x >= pos.x - hw && p.x <= pos.x + hw && p.y >= pos.y - hh && p.y <= pos.y + hh) {
            hit = o;
            return true;
        }
        return false;
    }
};
}  // namespace

Object* RaycastUI(Vec2 p) {
    RaycastWalk walk;
    walk.p = p;
    // Only spares reallocations; deeper trees still work.
    walk.above.reserve(32);
    const auto& roots = Scene::current().roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (walk.visit(it->get(), {}, {1, 1})) break;
    return walk.hit;
}

}  // namespace eng
