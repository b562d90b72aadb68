// The revive offer: a popup on the play screen asking whether to watch a rewarded video
// for a new board with the score kept. Listens to the ad service under "rewarded_vd".
// Depends on the ad service (AdManager, AdmobController) and GamePlayUI.
#pragma once
#include "engine/components.hpp"

class Block;

class PopupRive : public eng::Component {
public:
    eng::Ref<eng::Animator> _anim;
    eng::SpritePtr _Clock;  // the clock item's sprite
    eng::Ref<eng::Text> _txtpoupRevie;
    bool watchedVideoDone = false;

    // Stops the clock of a cell showing `_Clock` and clears its clock item.
    static void stopClock(Block& cell);
    // Shows or hides what play leaves floating (the "+N", praise, flying stars): it is
    // drawn above the play screen, so it would float frozen over the offer.
    static void (*showPlayEffects)(bool shown);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void ShoWVideoPopupRive();  // watch button
    void ClosepoupRive();       // close (decline) button
    void onRewardedVideo();
    void onAdClosed();

    bool shown() const;

private:
    void discardOnLeave();
};
