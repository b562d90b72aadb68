// The optional opening and removal animation of a screen: the panel pops in ("Open") and
// out ("Close") and the dark layer behind it fades ("FadeIn" / "FadeOut"), through the
// animators of the panel and of the layer. Also ExtentionMethods, the stack's entry
// points to it. The animation states run on real time, so popups animate while the game
// time stands still. Depends on the engine's scene, components and tweens.
#pragma once
#include "engine/components.hpp"

class PopupAnimation : public eng::Component {
public:
    bool AnimateOnLoad = true, AnimateOnDestroy = true, DestroyOnRemove = true, UseBackgroundFadeEffect = true;
    eng::Ref<eng::Image> BlackLayImage;
    eng::Ref<eng::Object> WindowContent;
    eng::Ref<eng::Animator> PopupAnimator;
    eng::Ref<eng::Animator> BlackLayFadeAnimator;

    // What the component does when it is created; the screen builder calls it once it has
    // set WindowContent, BlackLayImage and BlackLayFadeAnimator.
    void Configure();

    void OnWindowAdded();
    void ShowStartAnimation();
    void OnWindowRemove();
    void OnRemoveTransitionComplete();
};

namespace ExtentionMethods {
bool OnWindowLoad(eng::Object* target);
bool OnWindowRemove(eng::Object* target);
}  // namespace ExtentionMethods

namespace popupfx {
// Gives `panel` an animator with the states "Open" (pops in from 0.6 with a little
// overshoot), "Close" (shrinks and fades out), "Idle", and the triggers of the same names.
eng::Animator* AddPanelAnimator(eng::Object* panel);
// Gives the dark layer an animator with "FadeIn" / "FadeOut" (to `alpha` and back to 0).
eng::Animator* AddFadeAnimator(eng::Object* layer, float alpha);
// Plays a state of one of the animators above from its start.
void Play(eng::Animator* a, const std::string& stateOrTrigger, bool trigger);
}  // namespace popupfx
