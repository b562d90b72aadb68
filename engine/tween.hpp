// Value animations: move, scale and fade over a time or at a speed, with easing, loops,
// sequences and completion callbacks. A tween belongs to its target object and does
// nothing once the target is gone. Runs on game time unless marked unscaled.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene.hpp"

namespace eng {

class Image;
class Text;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    OutCubic,
    InCubic,
    OutBack,
    InBack,
    OutBounce,
    OutSine,
    InOutSine
};
float Evaluate(Ease e, float t);

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    // Configuration, chainable.
    Tween& SetEase(Ease e) {
        ease_ = e;
        return *this;
    }
    Tween& SetEase(std::function<float(float)> curve) {
        curve_ = std::move(curve);
        return *this;
    }
    Tween& SetDelay(float d) {
        delay_ = d;
        return *this;
    }
    Tween& SetLoops(int loops, bool yoyo = false) {
        loops_ = loops;
        yoyo_ = yoyo;
        return *this;
    }
    Tween& SetUpdate(bool unscaled) {
        unscaled_ = unscaled;
        return *this;
    }
    // Speed-based: the duration given was a speed in units per second.
    Tween& SetSpeedBased();
    Tween& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }
    Tween& OnUpdate(std::function<void()> fn) {
        onUpdate_ = std::move(fn);
        return *this;
    }

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    bool active() const { return !killed_ && !finished_; }
    float duration() const { return duration_; }
    ObjectId target() const { return target_; }

    // Internals used by the builders and by sequences.
    using Setter = std::function<void(float eased)>;
    using Starter = std::function<void()>;  // reads start values when the tween begins
    Tween(ObjectId target, float duration, Starter start, Setter set);
    // Advances by dt; returns true while it still runs.
    bool Advance(float dt);
    float distance = 0;                                // for speed-based tweens
    std::vector<std::pair<float, TweenPtr>> children;  // sequences: start time, tween
    bool isSequence = false;

private:
    void apply(float raw);
    ObjectId target_;
    float duration_;
    Starter start_;
    Setter set_;
    Ease ease_ = Ease::OutQuad;
    std::function<float(float)> curve_;
    float delay_ = 0;
    int loops_ = 1;
    bool yoyo_ = false;
    bool unscaled_ = false;
    bool started_ = false;
    bool killed_ = false;
    bool finished_ = false;
    float elapsed_ = 0;
    long addedFrame_ = -1;  // the scene frame in which the tween was made
    std::function<void()> onComplete_, onUpdate_;
    friend class TweenSystem;
    friend class Sequence;
};

// A sequence plays tweens one after another (Append) or at fixed times (Insert).
class Sequence {
public:
    explicit Sequence(ObjectId target);
    Sequence& Append(TweenPtr t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& Insert(float at, TweenPtr t);
    Sequence& Join(TweenPtr t);  // starts with the previous appended tween
    TweenPtr tween() const { return tween_; }
    Tween* operator->() const { return tween_.get(); }

private:
    TweenPtr tween_;
    float end_ = 0, lastStart_ = 0;
};
Sequence DOTweenSequence(Object* target);

// Builders. A tween starts on the frame after the one it was made in: its time counts
// from the moment it was made, so one of 0.5 s made in frame N ends in frame N + 30.
TweenPtr DOLocalMove(Object* o, Vec2 to, float duration);
TweenPtr DOMove(Object* o, Vec2 worldTo, float duration);
// In place of a move, for players who asked for less motion: the same time (and, speed
// based, the same distance) as DOMove to `worldTo`, spent fading the object's images and
// labels out where it is over the first half and in at `worldTo` over the second, so its
// end and its callbacks come when the move's would.
TweenPtr DOMoveAsFade(Object* o, Vec2 worldTo, float duration);
TweenPtr DOScale(Object* o, Vec2 to, float duration);
TweenPtr DOScale(Object* o, float to, float duration);
TweenPtr DOFade(Image* img, float alpha, float duration);
TweenPtr DOFade(Text* txt, float alpha, float duration);
TweenPtr DOColor(Image* img, Color to, float duration);
TweenPtr DOValue(Object* owner, float from, float to, float duration, std::function<void(float)> set);
TweenPtr DOBlank(Object* owner, float duration);  // a pure wait, for sequences

// Stops every tween on the target; with complete, each jumps to its end first.
int DOKill(Object* target, bool complete = false);
bool IsTweening(Object* target);

class TweenSystem : public FrameSystem {
public:
    static TweenSystem& instance();
    void Add(TweenPtr t);
    void Remove(const TweenPtr& t);  // a sequence takes over its children
    void Tick(Scene& s) override;
    void Clear() override;
    double idleFor(const Scene&) const override;
    int Kill(ObjectId target, bool complete);
    bool Has(ObjectId target) const;
    size_t count() const;

private:
    // While a tick runs, a tween taken out of the list leaves an empty entry and waits in
    // `removed_` until the tick is over: the tick walks plain pointers to the tweens it
    // started with, not shared copies of them.
    std::vector<TweenPtr> tweens_;
    std::vector<Tween*> ticking_;
    std::vector<TweenPtr> removed_;
    bool inTick_ = false;
};

}  // namespace eng
