// Tweens and sequences.
#include "engine/tween.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/components.hpp"

namespace eng {

namespace {
// Elapsed time is summed frame by frame in single precision; over a few seconds of 1/60 s
// frames that drifts by some microseconds. A tween whose end is this close counts as
// ended, so that it ends exactly on the frame its duration says (far below a frame).
constexpr float kEndSlack = 1e-4f;
}  // namespace

// Maps progress to an eased value. `t` is held to 0..1 first, but the result may leave that range:
// OutBack gives about 1.088 at t = 0.5 and InBack about -0.088. Setters must therefore accept
// values a little outside 0..1.
float Evaluate(Ease e, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
        case Ease::InCubic: return t * t * t;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        }
        case Ease::InBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return c3 * t * t * t - c1 * t * t;
        }
        // Four parabolas joined end to end, each later one shifted to its own low point and
        // raised. At t = 0.5 the second applies: t becomes about -0.045 and the result is 0.7656.
        case Ease::OutBounce: {
            const float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) {
                t -= 1.5f / d1;
                return n1 * t * t + 0.75f;
            }
            if (t < 2.5f / d1) {
                t -= 2.25f / d1;
                return n1 * t * t + 0.9375f;
            }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
        case Ease::OutSine: return std::sin(t * 3.14159265f / 2);
        case Ease::InOutSine: return -(std::cos(3.14159265f * t) - 1) / 2;
    }
    return t;
}

Tween::Tween(ObjectId target, float duration, Starter start, Setter set)
    : target_(target), duration_(duration), start_(std::move(start)), set_(std::move(set)) {}

// Call this once, after the builder has set `distance` and before the tween goes into a sequence,
// which reads the duration when it is added. A distance of 300 at speed 600 gives 0.5 s; a second
// call would turn that back into 600. A target already reached gives a duration of 0, so the tween
// ends on its first step.
Tween& Tween::SetSpeedBased() {
    // duration_ holds a speed; the real duration is the distance over it.
    if (duration_ > 0) duration_ = distance / duration_;
    return *this;
}

// A custom curve takes precedence over the named ease. Waits, callbacks and sequences have no
// setter, hence the test.
void Tween::apply(float raw) {
    float e = curve_ ? curve_(raw) : Evaluate(ease_, raw);
    if (set_) set_(e);
}

// Without `complete` the tween stops where it is and its completion callback does not run. With
// it, the end value is applied and the callback runs at once, inside this call.
void Tween::Kill(bool complete) {
    if (killed_ || finished_) return;
    if (complete) {
        // The setter blends from the values the starter reads, so a tween completed before its
        // first step must read them now.
        if (!started_ && start_) {
            start_();
            started_ = true;
        }
        if (isSequence) {
            for (auto& [at, c] : children) c->Kill(true);
        } else {
            // An even number of yoyo passes ends back at the start value, so two loops finish at 0
            // and three at 1.
            apply(yoyo_ && loops_ % 2 == 0 ? 0.f : 1.f);
        }
        // Set before the callback, so that a callback which kills this same tween returns at the
        // top instead of completing it twice.
        finished_ = true;
        if (onComplete_) {
            // The copy keeps the running function alive if the callback gives this tween a new one
            // through OnComplete.
            auto fn = onComplete_;
            fn();
        }
    }
    killed_ = true;
}

bool Tween::Advance(float dt) {
    if (killed_ || finished_) return false;
    auto& sc = Scene::current();
    // Target id 0 means no owner, so such a tween is not tied to an object's life. When an owner
    // is gone the tween ends without its completion callback.
    if (target_ && !sc.lookup(target_)) {
        killed_ = true;
        return false;
    }
    elapsed_ += dt;
    if (elapsed_ < delay_) return true;
    float local = elapsed_ - delay_;
    // The starter runs once, after the delay, so start values are those of the moment the motion
    // begins, not of the moment the tween was built.
    if (!started_) {
        started_ = true;
        if (start_) start_();
    }
    if (isSequence) {
        // Each child is brought to the sequence's own clock: its first tick gets the time
        // past its start, later ticks what the frame added.
        for (int cycleGuard = 0; cycleGuard < 64; ++cycleGuard) {
            bool running = false;
            for (auto& [at, c] : children) {
                if (local + kEndSlack < at) {
                    running = true;
                    continue;
                }
                // For a child at 0.5 with the sequence at 0.52, the first step is 0.02; at 0.54
                // the child has 0.02 behind it and gets 0.02 more. The slack can let a child in
                // just before its start, which would make the step negative, hence the max.
                float step = std::max(0.f, (local - at) - c->elapsed_);
                if (c->Advance(step)) running = true;
            }
            // A sequence of no length is not repeated, since a cycle that uses up no time would
            // rewind again at once. A child that outlasts `duration_` holds the cycle open until
            // it ends.
            if (!running && local + kEndSlack >= duration_ && duration_ > 0 && (loops_ < 0 || loops_ > 1)) {
                // One cycle done, more to go: rewind the children (they keep the start
                // values they read the first time) and go on with the time left over.
                if (loops_ > 1) --loops_;
                std::vector<Tween*> rewind;
                for (auto& [at, c] : children) rewind.push_back(c.get());
                while (!rewind.empty()) {  // nested sequences rewind with their children
                    Tween* c = rewind.back();
                    rewind.pop_back();
                    c->elapsed_ = 0;
                    c->finished_ = false;
                    for (auto& [at2, cc] : c->children) rewind.push_back(cc.get());
                }
                // With a duration of 1 and 1.01 elapsed, the next cycle begins at 0.01 in this
                // same frame, so loops do not lose time to frame boundaries.
                elapsed_ -= duration_;
                local = std::max(0.f, elapsed_ - delay_);
                continue;
            }
            if (onUpdate_) onUpdate_();
            // Both tests are needed: a trailing interval has no child to keep the sequence
            // running, and a child may run past `duration_`.
            if (!running && local + kEndSlack >= duration_) {
                finished_ = true;
                if (onComplete_) {
                    auto fn = onComplete_;
                    fn();
                }
                return false;
            }
            return true;
        }
        return true;
    }
    float d = duration_ > 0 ? duration_ : 0;
    int loops = loops_;
    // -1 marks an endless tween, which has no end time to compare with. A tween of no length ends
    // at once even when set to loop forever.
    float total = loops < 0 ? -1 : d * static_cast<float>(loops);
    if (d <= 0 || (total >= 0 && local + kEndSlack >= total)) {
        apply(yoyo_ && loops % 2 == 0 ? 0.f : 1.f);
        if (onUpdate_) onUpdate_();
        finished_ = true;
        if (onComplete_) {
            auto fn = onComplete_;
            fn();
        }
        return false;
    }
    // `d` is above 0 here. With d = 0.5 and local = 0.7, cycle is 1 and t is 0.4; yoyo turns it
    // into 0.6. The mirroring comes before the easing, so the way back retraces the same curve.
    int cycle = static_cast<int>(local / d);
    float t = (local - static_cast<float>(cycle) * d) / d;
    if (yoyo_ && cycle % 2 == 1) t = 1 - t;
    apply(t);
    if (onUpdate_) onUpdate_();
    return true;
}

// ---------------------------------------------------------------- sequences ---------

Sequence::Sequence(ObjectId target) {
    // The sequence's own tween has no starter or setter; its `duration_` grows as parts are added.
    // Left empty, it ends on its first step.
    tween_ = std::make_shared<Tween>(target, 0.f, nullptr, nullptr);
    tween_->isSequence = true;
    tween_->SetEase(Ease::Linear);
}
Sequence& Sequence::Append(TweenPtr t) {
    // The builder has already registered the tween. It must leave the system's list, or both the
    // system and the sequence would step it.
    TweenSystem::instance().Remove(t);
    // Kept for Join, which starts its tween beside this one.
    lastStart_ = end_;
    tween_->children.push_back({end_, t});
    end_ += t->duration() * 1.0f;
    tween_->duration_ = std::max(tween_->duration_, end_);
    return *this;
}
Sequence& Sequence::AppendInterval(float s) {
    end_ += s;
    tween_->duration_ = std::max(tween_->duration_, end_);
    return *this;
}
// The callback is the completion of a tween of no length, which ends on the step that reaches it.
// `lastStart_` is left alone, so a Join after it still pairs with the last appended tween.
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    auto t = std::make_shared<Tween>(0, 0.f, nullptr, nullptr);
    t->OnComplete(std::move(fn));
    tween_->children.push_back({end_, t});
    return *this;
}
// `at` counts from the start of the sequence. `end_` does not move, so a later Append still
// follows the appended parts and may overlap this one.
Sequence& Sequence::Insert(float at, TweenPtr t) {
    TweenSystem::instance().Remove(t);
    tween_->children.push_back({at, t});
    tween_->duration_ = std::max(tween_->duration_, at + t->duration());
    return *this;
}
Sequence& Sequence::Join(TweenPtr t) {
    TweenSystem::instance().Remove(t);
    tween_->children.push_back({lastStart_, t});
    // After an Append of 0.3 s and a Join of 0.5 s, the next Append starts 0.5 s after those two
    // began.
    end_ = std::max(end_, lastStart_ + t->duration());
    tween_->duration_ = std::max(tween_->duration_, end_);
    return *this;
}
Sequence DOTweenSequence(Object* target) {
    Sequence s(target ? target->id() : 0);
    TweenSystem::instance().Add(s.tween());
    return s;
}

// ---------------------------------------------------------------- builders ----------

namespace {
// Registers the tween at once, so it plays without further calls. Tick passes over it in the frame
// it was made, which leaves the caller time to configure it or hand it to a sequence.
TweenPtr make(Object* o, float duration, Tween::Starter st, Tween::Setter set) {
    auto t = std::make_shared<Tween>(o ? o->id() : 0, duration, std::move(st), std::move(set));
    TweenSystem::instance().Add(t);
    return t;
}
}  // namespace

TweenPtr DOLocalMove(Object* o, Vec2 to, float duration) {
    // Shared because the starter writes the value and the setter, a separate closure, reads it.
    auto from = std::make_shared<Vec2>();
    Ref<Object> r(o);
    auto t = make(
        o, duration,
        [r, from] {
            if (r) *from = r->localPosition();
        },
        [r, from, to](float e) {
            if (r) r->setLocalPosition(lerp(*from, to, e));
        });
    // Measured now, while the start value is read when the tween begins; an object that moves in
    // between keeps the duration worked out here. `o` must not be null.
    t->distance = (to - o->localPosition()).length();
    return t;
}
TweenPtr DOMove(Object* o, Vec2 to, float duration) {
    auto from = std::make_shared<Vec2>();
    Ref<Object> r(o);
    auto t = make(
        o, duration,
        [r, from] {
            if (r) *from = r->worldPosition();
        },
        [r, from, to](float e) {
            if (r) r->setWorldPosition(lerp(*from, to, e));
        });
    t->distance = (to - o->worldPosition()).length();
    return t;
}
namespace {
// Walks the whole subtree and keeps each graphic's own alpha, so that the fade scales it and can
// bring it back exactly.
template <class Graphic>
void collectGraphics(Object* o, std::vector<std::pair<Ref<Graphic>, float>>& out) {
    for (auto& c : o->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get())) out.emplace_back(Ref<Graphic>(g), g->color().a);
    for (auto& ch : o->children()) collectGraphics(ch.get(), out);
}
}  // namespace
TweenPtr DOMoveAsFade(Object* o, Vec2 to, float duration) {
    struct State {
        Vec2 from;
        std::vector<std::pair<Ref<Image>, float>> images;
        std::vector<std::pair<Ref<Text>, float>> texts;
    };
    auto st = std::make_shared<State>();
    Ref<Object> r(o);
    auto t = make(
        o, duration,
        [r, st] {
            if (!r) return;
            st->from = r->worldPosition();
            collectGraphics(r.get(), st->images);
            collectGraphics(r.get(), st->texts);
        },
        [r, st, to](float e) {
            if (!r) return;
            // The halves are those of the eased value: under the default OutQuad, e passes 0.5
            // after about 29% of the time.
            const bool there = e >= 0.5f;
            r->setWorldPosition(there ? to : st->from);
            // At e = 0.25 the object is at the old place with half its alpha, at 0.75 at the new
            // one with half again. The clamp handles curves that overshoot.
            const float k = std::clamp(there ? (e - 0.5f) * 2 : 1 - e * 2, 0.f, 1.f);
            for (auto& [img, a] : st->images)
                if (img) {
                    Color c = img->color();
                    c.a = a * k;
                    img->setColor(c);
                }
            for (auto& [txt, a] : st->texts)
                if (txt) {
                    Color c = txt->color();
                    c.a = a * k;
                    txt->setColor(c);
                }
        });
    t->distance = (to - o->worldPosition()).length();
    return t;
}
TweenPtr DOScale(Object* o, Vec2 to, float duration) {
    auto from = std::make_shared<Vec2>();
    Ref<Object> r(o);
    auto t = make(
        o, duration,
        [r, from] {
            if (r) *from = r->localScale();
        },
        [r, from, to](float e) {
            if (r) r->setLocalScale(lerp(*from, to, e));
        });
    t->distance = (to - o->localScale()).length();  // at speed: scale units a second
    return t;
}
TweenPtr DOScale(Object* o, float to, float duration) { return DOScale(o, Vec2{to, to}, duration); }
namespace {
// A fade of anything with a colour (an image or a text label).
template <class Graphic>
TweenPtr fade(Graphic* g, float alpha, float duration) {
    auto from = std::make_shared<float>();
    Ref<Graphic> r(g);
    auto t = make(
        g->gameObject(), duration,
        [r, from] {
            if (r) *from = r->color().a;
        },
        [r, from, alpha](float e) {
            if (!r) return;
            // The colour is read afresh on each step and just its alpha replaced, so another tween
            // may change the other channels meanwhile.
            Color c = r->color();
            c.a = lerp(*from, alpha, e);
            r->setColor(c);
        });
    t->distance = std::fabs(alpha - g->color().a);
    return t;
}
}  // namespace

TweenPtr DOFade(Image* img, float alpha, float duration) { return fade(img, alpha, duration); }
TweenPtr DOFade(Text* txt, float alpha, float duration) { return fade(txt, alpha, duration); }
TweenPtr DOColor(Image* img, Color to, float duration) {
    auto from = std::make_shared<Color>();
    Ref<Image> r(img);
    auto t = make(
        img->gameObject(), duration,
        [r, from] {
            if (r) *from = r->color();
        },
        [r, from, to](float e) {
            if (r) r->setColor(lerp(*from, to, e));
        });
    const Color c = img->color();
    // At speed, the channel with the furthest to go sets the time: changes of 1 and 0.5 at speed 2
    // take 0.5 s.
    t->distance =
        std::max({std::fabs(to.r - c.r), std::fabs(to.g - c.g), std::fabs(to.b - c.b), std::fabs(to.a - c.a)});
    return t;
}
// The start value comes from the caller, so there is no starter. `set` must hold a function, as it
// is called without a test.
TweenPtr DOValue(Object* owner, float from, float to, float duration, std::function<void(float)> set) {
    auto t = make(owner, duration, nullptr, [from, to, set = std::move(set)](float e) { set(lerp(from, to, e)); });
    t->distance = std::fabs(to - from);
    return t;
}
TweenPtr DOBlank(Object* owner, float duration) { return make(owner, duration, nullptr, nullptr); }

int DOKill(Object* target, bool complete) {
    // Null stops nothing, rather than matching the ownerless tweens filed under id 0.
    if (!target) return 0;
    return TweenSystem::instance().Kill(target->id(), complete);
}
bool IsTweening(Object* target) { return target && TweenSystem::instance().Has(target->id()); }

// ---------------------------------------------------------------- system ------------

TweenSystem& TweenSystem::instance() {
    static TweenSystem s;
    return s;
}
void TweenSystem::Add(TweenPtr t) {
    Scene* sc = Scene::currentOrNull();
    t->addedFrame_ = sc ? sc->frameCount() : -1;
    tweens_.push_back(std::move(t));
}
void TweenSystem::Remove(const TweenPtr& t) {
    if (!inTick_) {
        tweens_.erase(std::remove(tweens_.begin(), tweens_.end(), t), tweens_.end());
        return;
    }
    // Moving the pointer out empties the entry without shifting the list, and `removed_` keeps the
    // tween alive for the plain pointers in `ticking_`.
    for (auto& e : tweens_)
        if (e && e == t) removed_.push_back(std::move(e));
}

void TweenSystem::Clear() {
    if (!inTick_) {
        tweens_.clear();
        return;
    }
    for (auto& e : tweens_)
        if (e) removed_.push_back(std::move(e));
}

size_t TweenSystem::count() const {
    return static_cast<size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const TweenPtr& t) { return t != nullptr; }));
}

void TweenSystem::Tick(Scene& s) {
    // Callbacks may add, kill or remove tweens: the ones held at the start are stepped
    // (those added meanwhile wait for the next frame), and none is freed before the end.
    ticking_.clear();
    // Entries are not empty here, since each tick ends by erasing the emptied ones. Callbacks may
    // grow `tweens_` and move its storage, so the loop below walks this separate list.
    for (const auto& t : tweens_) ticking_.push_back(t.get());
    inTick_ = true;
    for (Tween* t : ticking_) {
        // A callback earlier in this tick may have killed it.
        if (!t->active()) continue;
        // Mended: a tween made earlier in this frame took this frame's time as well and
        // ended one frame early (a cleared cell read as empty 29 frames after it emptied,
        // not 30). Its time starts now; the first step is the next frame's.
        if (t->addedFrame_ == s.frameCount()) continue;
        t->Advance(t->unscaled_ ? s.unscaledDeltaTime() : s.deltaTime());
    }
    inTick_ = false;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t || !t->active(); }),
                  tweens_.end());
    removed_.clear();
}

// Tweens still in their delay and endless ones count as activity too.
double TweenSystem::idleFor(const Scene&) const {
    for (const auto& t : tweens_)
        if (t && t->active()) return 0;
    return std::numeric_limits<double>::infinity();
}

int TweenSystem::Kill(ObjectId target, bool complete) {
    int n = 0;
    // Completion callbacks may add or remove tweens, so the walk goes over a copy that also keeps
    // them alive. Children of a sequence are not in this list and are reached through the
    // sequence's own target.
    auto snapshot = tweens_;
    for (auto& t : snapshot)
        if (t && t->target() == target && t->active()) {
            t->Kill(complete);
            ++n;
        }
    return n;
}
bool TweenSystem::Has(ObjectId target) const {
    // Ended tweens stay listed until a tick erases them, hence the test for active.
    for (auto& t : tweens_)
        if (t && t->target() == target && t->active()) return true;
    return false;
}

}  // namespace eng
