// Popup animation: panel pop-in / pop-out and the dark layer's fade, on real time.
#include "game/shell/stack/PopupAnimation.hpp"

#include <algorithm>
#include <memory>

#include "engine/tween.hpp"
#include "game/persist/profile/AccessOptions.hpp"

namespace {
// A clip is told its local time in game time, which stands still under a popup. These
// clips keep their own start on the real clock: a state that starts playing (from Play,
// a trigger, or after not having been played in the last frame) restarts its clock.
struct RealClock {
    double start = 0;
    long lastFrame = -10;
};
bool g_arming = false;  // set while popupfx::Play runs

void setAlpha(eng::Object& o, float a) {
    if (auto* img = o.Get<eng::Image>()) {
        auto col = img->color();
        col.a = a;
        img->setColor(col);
    }
}

eng::Animator::Clip realClip(std::function<void(eng::Object&, float)> f) {
    auto clock = std::make_shared<RealClock>();
    return [clock, f](eng::Object& o, float t) {
        auto& sc = eng::Scene::current();
        long frame = sc.frameCount();
        if (g_arming || clock->lastFrame < frame - 1 || (t == 0 && sc.timeScale() > 0 && clock->lastFrame != frame))
            clock->start = sc.unscaledTime();
        clock->lastFrame = frame;
        f(o, static_cast<float>(sc.unscaledTime() - clock->start));
    };
}
}  // namespace

namespace popupfx {
constexpr float kOpen = 0.3f, kClose = 0.2f;

static void addState(eng::Animator* a, const std::string& name, std::function<void(eng::Object&, float)> f) {
    a->AddState(name, realClip(std::move(f)), 0, false);
    a->AddTrigger(name, name);
}

eng::Animator* AddPanelAnimator(eng::Object* panel) {
    auto* a = panel->Add<eng::Animator>();
    a->AddState("Idle", nullptr);
    addState(a, "Open", [](eng::Object& o, float t) {
        float k = std::min(1.f, t / kOpen);
        // With reduced motion the panel does not zoom: the shade's fade alone opens it.
        o.setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 0.6f + 0.4f * eng::Evaluate(eng::Ease::OutBack, k));
        if (t >= kOpen) o.setLocalScale(1.f);
    });
    addState(a, "Close", [](eng::Object& o, float t) {
        float k = std::min(1.f, t / kClose);
        o.setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 1.f - 0.25f * eng::Evaluate(eng::Ease::InBack, k));
    });
    a->Play("Idle");
    return a;
}

eng::Animator* AddFadeAnimator(eng::Object* layer, float alpha) {
    auto* a = layer->Add<eng::Animator>();
    a->AddState("Idle", nullptr);
    addState(a, "FadeIn", [alpha](eng::Object& o, float t) { setAlpha(o, alpha * std::min(1.f, t / kOpen)); });
    addState(a, "FadeOut",
             [alpha](eng::Object& o, float t) { setAlpha(o, alpha * (1.f - std::min(1.f, t / kClose))); });
    a->Play("Idle");
    return a;
}

void Play(eng::Animator* a, const std::string& name, bool trigger) {
    if (!a) return;
    g_arming = true;
    if (trigger) a->SetTrigger(name);
    else a->Play(name);
    g_arming = false;
}
}  // namespace popupfx

void PopupAnimation::Configure() {
    if (WindowContent) PopupAnimator = WindowContent->Get<eng::Animator>();
    if (!BlackLayImage || !BlackLayFadeAnimator) UseBackgroundFadeEffect = false;
    if (!PopupAnimator || !WindowContent) AnimateOnLoad = AnimateOnDestroy = false;
}

void PopupAnimation::OnWindowAdded() {
    Invoke("ShowStartAnimation", 0, [this] { ShowStartAnimation(); });
}

void PopupAnimation::ShowStartAnimation() {
    if (!AnimateOnLoad || !WindowContent) return;
    popupfx::Play(PopupAnimator, "Open", true);
    if (UseBackgroundFadeEffect) popupfx::Play(BlackLayFadeAnimator, "FadeIn", true);
}

void PopupAnimation::OnWindowRemove() {
    if (AnimateOnDestroy && WindowContent) {
        popupfx::Play(PopupAnimator, "Close", true);
        if (UseBackgroundFadeEffect) popupfx::Play(BlackLayFadeAnimator, "FadeOut", true);
    }
    // The 0.2 s to the end of the transition run on real time like the animation, so a
    // screen removed while the game time stands still still goes.
    if (DestroyOnRemove) {
        eng::Ref<eng::Object> self = gameObject();
        eng::DOBlank(gameObject(), 0.2f)->SetUpdate(true).OnComplete([self] {
            if (self)
                if (auto* pa = self->Get<PopupAnimation>()) pa->OnRemoveTransitionComplete();
        });
    } else object().SetActive(false);
}

void PopupAnimation::OnRemoveTransitionComplete() { scene().Destroy(gameObject()); }

namespace ExtentionMethods {
bool OnWindowLoad(eng::Object* target) {
    auto* pa = target ? target->Get<PopupAnimation>() : nullptr;
    if (!pa) return false;
    pa->OnWindowAdded();
    return true;
}
bool OnWindowRemove(eng::Object* target) {
    auto* pa = target ? target->Get<PopupAnimation>() : nullptr;
    if (!pa) return false;
    pa->OnWindowRemove();
    return true;
}
}  // namespace ExtentionMethods
