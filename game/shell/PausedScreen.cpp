// The pause screen.
#include "game/shell/PausedScreen.hpp"

#include "engine/prefs.hpp"
#include "engine/tween.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGame.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/rules/Timer.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/PopupAnimation.hpp"
#include "game/shell/stack/StackManager.hpp"

eng::Ref<PausedScreen> PausedScreen::instance;
void PausedScreen::onCountdownResume() {
    if (Timer* t = Timer::_time) {
        t->_runTime = false;
        t->ResumeTimer();
    }
}

void PausedScreen::OnEnable() {
    instance = this;
    popupfx::Play(_animPopupPause, "Open", false);
    _gameplay.clear();
    for (eng::Object* o : scene().FindAllWithTag("gameplay")) _gameplay.emplace_back(o);
}

void PausedScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Mended: after Close the screen stays on view for its 0.2 s closing animation, and its
// buttons used to stay live. A HOME tapped then saw the play screen on top, opened a
// second pause screen and left it behind the selection screen; RESTART started the mode
// again over a game that had just resumed. Leaving makes the buttons untouchable (the
// click being handled still runs all its listeners, so HOME's save step follows) and the
// handlers do nothing afterwards.
void PausedScreen::leave() {
    leaving_ = true;
    std::vector<eng::Object*> all;
    object().collectTree(all);
    for (eng::Object* o : all)
        if (auto* b = o->Get<eng::Button>()) b->interactable = false;
}

void PausedScreen::OnHomeButtonPressed() {
    if (leaving_) return;
    leave();
    hasGameExit = true;
    PlayClick();
    StackManager* sm = StackManager::instance;
    if (!sm) return;
    sm->OnCloseButtonPressed();  // this screen goes
    // The game is saved while its play screen is still live: once asked to go, the play
    // screen and its controllers read as gone.
    SavedGame::SaveMode(GameController::gameMode);
    // CloseGameplayPause, step by step: the play screen goes and the main screen opens.
    sm->CloseGameplay();
    bool opened = !sm->WindowStack.empty();
    if (opened) sm->SpawnUIScreen("MainScreen", true);
    // Mended: the main screen is opened once. Opening it again here (as the home button
    // used to) spawned a second selection screen over the first.
    if (!opened) sm->SpawnUIScreen("MainScreen", true);
    sm->CloseGameplay88();
    for (auto& r : _gameplay)
        if (r) scene().Destroy(r.get());
}

void PausedScreen::OnResetButtonPressed() {
    if (leaving_) return;
    leave();
    PlayClick();
    StackManager* sm = StackManager::instance;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    switch (GameController::gameMode) {
        case GameMode::TIMED:
            if (sm) sm->CloseGameplay88(), sm->LoadGamePlayFromModeSelection88();
            if (gv) gv->Add_CoinResettime(0), gv->Add_Timesur60(60);
            break;
        case GameMode::BLAST:
            if (sm) sm->CloseGameplay88(), sm->LoadGamePlayFromModeSelection88();
            if (gv) gv->Add_CoinResetbomb(0);
            break;
        default:
            if (sm) sm->CloseGameplay88(), sm->LoadGamePlayFromModeSelection();
            if (gv) gv->Add_CoinReset(0);
            break;
    }
    SavedGame::ResetSaveBackGameover();
    if (gv) {
        gv->Add_ViewWhatvideoRive(0);
        gv->Add_ViewWhatvideoRiveTime(0);
        gv->Add_ViewWhatvideoRiveBomd(0);
    }
    for (auto& r : _gameplay)
        if (r) scene().Destroy(r.get());
}

void PausedScreen::OnHomeResetSaveBlock() {
    GameMode m = GameController::gameMode;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if ((m == GameMode::CLASSIC && gv && gv->_txtlevel >= 2) || m == GameMode::TIMED || m == GameMode::BLAST)
        scene().setTimeScale(1);
    if (m == GameMode::TIMED && gv) {
        eng::PrefStore::current().SetFloat("_timeSur", gv->_timeSur);
        eng::PrefStore::current().Save();
        scene().setTimeScale(1);
    }
    if (AudioManager::instance) AudioManager::instance->StartBGMusic();
}

void PausedScreen::OnCloseButtonPressed() {
    PlayClick();
    object().SetActive(false);
}

void PausedScreen::ClosepoupPause() {
    PlayClick();
    scene().setTimeScale(1);
    popupfx::Play(_animPopupPause, "Close", false);
    if (GameController::gameMode == GameMode::TIMED) onCountdownResume();
}

void PausedScreen::Close() {
    if (leaving_) return;
    leave();
    ClosepoupPause();
    if (StackManager* sm = StackManager::instance)
        if (sm->PeekWindow() == gameObject()) sm->PopWindow();
    if (auto* pa = object().Get<PopupAnimation>(); pa && pa->UseBackgroundFadeEffect)
        popupfx::Play(pa->BlackLayFadeAnimator, "FadeOut", true);
    // The screen goes at the end of its closing animation (real time, like the animation).
    eng::Ref<eng::Object> self = gameObject();
    eng::DOBlank(gameObject(), 0.2f)->SetUpdate(true).OnComplete([self] {
        if (self) eng::Scene::current().Destroy(self.get());
    });
}
