// The revive offer. The watch button asks for a rewarded video of kind rive; a video
// watched to the end grants the revive through the ad controller, one closed early
// counts as a declined offer a second later. The close button declines.
// Limits: one listener object serves every popup: it forwards the ad service's calls to
// the popup that is alive, so the service never holds a dead popup.
// Depends on AdManager / AdmobController, GamePlayUI, the profile and the resets.
#include "game/persist/PopupRive.hpp"

#include "engine/log.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/ads/RewardedVideo.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/GameOverSupport.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/PlayRules.hpp"

using gameover::mode;

void PopupRive::stopClock(Block& cell) {
    if (SaveTime* st = cell._saveTime) st->_checkTimeOff = true;
    rules::ClearClock(cell);
}

void (*PopupRive::showPlayEffects)(bool) = nullptr;

bool PopupRive::shown() const { return object().activeInHierarchy(); }

void PopupRive::OnDisable() {
    if (showPlayEffects) showPlayEffects(true);
}

void PopupRive::OnDestroy() {
    if (showPlayEffects && shown()) showPlayEffects(true);
}

void PopupRive::OnEnable() {
    if (_anim) _anim->Play("Open");
    if (showPlayEffects) showPlayEffects(false);
    if (mode() != GameMode::TIMED || !_Clock) return;
    // The clocks on the board stop while the offer is up.
    if (GamePlay* gp = GamePlay::_gameplay)
        for (Block* b : gp->blockGrid)
            // The clock sits on the overlay image; the main image is looked at too.
            if (b->hasClock() || (b->blockImage && b->blockImage->sprite() == _Clock)) stopClock(*b);
}

void PopupRive::ShoWVideoPopupRive() {
    scene().setTimeScale(1);
    if (AdmobController* ac = AdmobController::_ad) ac->_plusskill = plusSkill::rive;
    AskRewardedVideo(*this, &watchedVideoDone);
}

// The two notices may come in either order; the controller grants a finished video once.
void PopupRive::onRewardedVideo() {
    eng::log::Info("xxxx onRewardedVideo");
    if (AdmobController* ac = AdmobController::_ad) ac->RewardEarned(watchedVideoDone);
    else watchedVideoDone = true;
}

void PopupRive::onAdClosed() {
    eng::log::Info("xxxx onAdClosed");
    if (AdmobController* ac = AdmobController::_ad) ac->VideoClosed(watchedVideoDone);
    else watchedVideoDone = false;
}

void PopupRive::ClosepoupRive() {
    gameover::click();
    scene().setTimeScale(1);
    object().SetActive(false);
    if (GamePlayUI* ui = GamePlayUI::_gameplayui) ui->SDShowGameOver(GameOverReason::BOMB_COUNTER_ZERO);
    if (mode() == GameMode::TIMED)
        if (auto* gv = gameover::profile()) gv->Add_Timesur60(60);
}

void PopupRive::discardOnLeave() {
    eng::log::Info("OnApplicationQuit");
    AdmobController* ac = AdmobController::_ad;
    if (!ac || ac->_plusskill != plusSkill::rive) {
        SavedGame::ResetSaveBackGameover();
        // The game is gone, so the offer made for it is gone too: the next game of the
        // mode may offer the revive again.
        if (auto* gv = gameover::profile()) {
            if (mode() == GameMode::CLASSIC) gv->Add_ViewWhatvideoRive(0);
            else if (mode() == GameMode::TIMED) gv->Add_ViewWhatvideoRiveTime(0);
            else if (mode() == GameMode::BLAST) gv->Add_ViewWhatvideoRiveBomd(0);
        }
    }
    SavedGame::ResetSaveAds();
    if (mode() == GameMode::TIMED)
        if (auto* gv = gameover::profile()) gv->Add_Timesur60(60);
}

void PopupRive::OnApplicationPause(bool paused) {
    if (!shown()) return;
    if (paused) discardOnLeave();
    else ClosepoupRive();
}

void PopupRive::OnApplicationQuit() {
    if (shown()) discardOnLeave();
}
