// The play screen's interface controller, its end of a game: the end-of-game sequence
// (0.5 s to the revive offer, or 0.5 s to the wipe of the board and the banner, 1.5 s
// more to the game-over screen), the play controller's game over with its interstitial
// and the banner. The heads-up bar (the tall layout, the mode icons, the pause and quit
// buttons) is in PlayScreenBar.cpp beside this file.
// Limits: one live instance per play screen; the Time-mode countdown is reached through
// the hooks of GamePlayUI.
// Depends on the play core, the profile, the stack, the input gate, audio and ads.
#include "game/persist/GamePlayUI.hpp"

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/Block.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/GameOverSupport.hpp"
#include "game/persist/PopupRive.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/rules/Timer.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/StackManager.hpp"

eng::Ref<GamePlayUI> GamePlayUI::_gameplayui;
void GamePlayUI::pauseCountdown() {
    if (Timer* t = Timer::_time) t->PauseTimer();
}
void GamePlayUI::showEndTimeLabel() {
    if (Timer* t = Timer::_time) t->ShowStillTime();
}
void GamePlayUI::stopWarningSound() {
    if (Timer* t = Timer::_time; t && t->_savetimeMode) t->_savetimeMode->StopAudio();
}

using gameover::mode;

namespace {

void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}

}  // namespace

void GamePlayUI::OnDestroy() {
    if (_gameplayui == this) _gameplayui = nullptr;
}

// ------------------------------------------------------------ end of a game ---------

void GamePlayUI::ShowRescue(GameOverReason reason) {
    currentGameOverReson = reason;
    // The game has ended: an earlier save of it must not come back at the next start
    // (a revive starts on an empty board too). The score stays until the game is left.
    SavedGame::ResetSaveAds();
    StartCoroutine(ShowRescueScreen(reason));
    if (GamePlay* gp = GamePlay::_gameplay) {
        gp->_endgame = true;
        gp->_checkNoTouch2Block = true;
    }
}

eng::Routine GamePlayUI::ShowRescueScreen(GameOverReason reason) {
    if (mode() == GameMode::TIMED || mode() == GameMode::CHALLENGE) pauseCountdown();
    co_await eng::Wait(0.5);
    if (_checkGameOverMode) co_return;
    _checkGameOverMode = true;
    auto* gv = gameover::profile();
    auto offer = [this] { show(_poupRive, true); };
    switch (mode()) {
        case GameMode::CLASSIC:
            if (!gv || gv->_ViewWhatvideoRive != 0) {
                SDShowGameOver(reason);
            } else {
                gv->Add_ViewWhatvideoRive(10);
                offer();
            }
            break;
        case GameMode::TIMED:
            showEndTimeLabel();
            if (!gv || gv->_ViewWhatvideoRiveTime != 0 || GameController::daily) {  // the day's game has no revive
                SDShowGameOver(reason);
            } else {
                if (GamePlay* gp = GamePlay::_gameplay) gp->_checkNoTouch2Block = true;
                gv->Add_ViewWhatvideoRiveTime(10);
                offer();
            }
            break;
        case GameMode::BLAST:
            if (!gv || gv->_ViewWhatvideoRiveBomb != 0) {
                SDShowGameOver(reason);
            } else {
                gv->Add_ViewWhatvideoRiveBomd(10);
                offer();
            }
            break;
        default: break;
    }
    // The banner and the revive question, by tag (the English texts "OUT OF MOVE",
    // "No more move!\n Do you want to revive ?", and so on, are in assets/lang/en.json).
    const char* banner = "end.banner.out_of_moves";
    const char* question = "revive.question.out_of_moves";
    if (reason == GameOverReason::TIME_OVER) {
        banner = "end.banner.time_up";
        question = "revive.question.time_up";
    } else if (reason == GameOverReason::BOMB_COUNTER_ZERO) {
        banner = "end.banner.bomb_blast";
        question = "revive.question.bomb_blast";
    }
    if (txtAlertText) txtAlertText->setTag(banner);
    if (_poupRive)
        if (auto* pr = _poupRive->Get<PopupRive>(); pr && pr->_txtpoupRevie) pr->_txtpoupRevie->setTag(question);
}

void GamePlayUI::SDShowGameOver(GameOverReason reason) {
    if (GamePlay* gp = GamePlay::_gameplay; gp && gp->_checkViewAds) return;
    StartCoroutine(ShowGameover(reason));
}

eng::Routine GamePlayUI::ShowGameover(GameOverReason reason) {
    co_await eng::Wait(0.5);
    show(alertWindow, true);
    if (GamePlay* gp = GamePlay::_gameplay) {
        for (Block* b : gp->blockGrid)
            if (b->isFilled) rules::ClearBlockWhenBombBlast(*b);
        if (reason == GameOverReason::BOMB_COUNTER_ZERO) rules::onSpawnBombBlashFX(*gp);
    }
    co_await eng::Wait(1.5);
    show(alertWindow, false);
    if (GamePlay* gp = GamePlay::_gameplay) EndOfGame::OnGameOver(*gp);
}

// ------------------------------------------------------------ buttons ---------------

void GamePlayUI::ShowAlert() {
    show(alertWindow, true);
    if (!IsInvoking("CloseAlert")) Invoke("CloseAlert", 2.f, [this] { CloseAlert(); });
}

void GamePlayUI::CloseAlert() { show(alertWindow, false); }

// ------------------------------------------------------------ play controller -------

namespace EndOfGame {

void OnGameOver(GamePlay& gp) {
    SavedGame::ResetSaveAds();  // the board of a lost game is not resumed
    gameover::openScreen("GameOver");
    gp.StartCoroutine(ShowInterstitialAd());
}

eng::Routine ShowInterstitialAd() {
    co_await eng::Wait(0.5);
    if (AdManager* ads = AdManager::_ads) ads->ShowFullAd();
}

}  // namespace EndOfGame
