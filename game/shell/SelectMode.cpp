// The mode selection.
#include "game/shell/SelectMode.hpp"

#include "engine/host.hpp"
#include "engine/log.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

// Runs the mode selection: it shows the offered modes, starts the chosen one and opens the popups
// through UIMain. Start collects the objects tagged "MainScene", and a mode button destroys those
// before StartMode sets the mode and has the stack load the play screen. StartMode is static and
// uses no member of the screen, so it also works without one.
eng::Ref<SelectMode> SelectMode::_instance;

// Only modes listed in GameInfo are touched; a button whose mode is not in the list keeps the
// state it already had.
void SelectMode::SetUpModeSelection() {
    if (!GameInfo::instance || !mainContent) return;
    for (const auto& m : GameInfo::instance->gameModesInfo) {
        const char* child = m.gameMode == GameMode::CLASSIC ? "btn-classic"
                            : m.gameMode == GameMode::TIMED ? "btn-timed"
                            : m.gameMode == GameMode::BLAST ? "btn-blast"
                                                            : nullptr;
        if (!child) continue;
        if (eng::Object* b = mainContent->Find(child)) b->SetActive(m.isActive);
    }
}

void SelectMode::Start() {
    _instance = this;
    _MainScene.clear();
    for (eng::Object* o : scene().FindAllWithTag("MainScene")) _MainScene.emplace_back(o);
}

void SelectMode::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void SelectMode::resetReviveOffers() {
    if (GlobalVariables* gv = GlobalVariables::_globalVariables) {
        gv->Add_ViewWhatvideoRive(0);
        gv->Add_ViewWhatvideoRiveTime(0);
        gv->Add_ViewWhatvideoRiveBomd(0);
    }
}

// Going to the background resets the three values just as quitting does; coming back changes
// nothing.
void SelectMode::OnApplicationPause(bool paused) {
    if (paused) resetReviveOffers();
}
void SelectMode::OnApplicationQuit() { resetReviveOffers(); }

void SelectMode::StartMode(GameMode mode) {
    PlayClick();
    // Set before the stack loads the play screen, so that whatever runs during the load already
    // reads the new mode.
    GameController::gameMode = mode;
    if (StackManager* sm = StackManager::instance) {
        if (mode == GameMode::CLASSIC) sm->LoadGamePlayFromModeSelection();
        else sm->LoadGamePlayFromModeSelection88();
    }
    if (mode != GameMode::CLASSIC)
        if (GlobalVariables* gv = GlobalVariables::_globalVariables) gv->Add_CoinPlayTimeBlomb(1);
    if (UIMain::_UImain) UIMain::_UImain->ResetSkillCounters();
}

void SelectMode::OnClassicButtonPressed() {
    OnClosSelectMode();
    StartMode(GameMode::CLASSIC);
}
void SelectMode::OnTimedButtonPressed() {
    OnClosSelectMode();
    StartMode(GameMode::TIMED);
}
void SelectMode::OnBlastButtonPressed() {
    OnClosSelectMode();
    StartMode(GameMode::BLAST);
}

void SelectMode::OnClosSelectMode() {
    // The list was filled in Start, so an entry may have been destroyed since; the test skips
    // those.
    for (auto& r : _MainScene)
        if (r) scene().Destroy(r.get());
}

void SelectMode::ShowSetting() {
    PlayClick();
    if (UIMain::_UImain) UIMain::_UImain->ShowSettings(false);
}

void SelectMode::ShowPoupQuest() {
    PlayClick();
    if (UIMain::_UImain && UIMain::_UImain->_Quest) UIMain::_UImain->_Quest->SetActive(true);
}

void SelectMode::ShowPoupRate() {
    PlayClick();
    if (UIMain::_UImain) UIMain::_UImain->ShowRate();
}

// Exactly one branch runs: without a connection the notice is raised above its siblings and the
// ranks are hidden, with one the notice is hidden and UIMain shows the ranks.
void SelectMode::ShowPoupRanks() {
    PlayClick();
    eng::Object* ranks = UIMain::_UImain ? UIMain::_UImain->_Ranks : nullptr;
    if (eng::host::internetReachability() == eng::host::Reachability::NotReachable) {
        eng::log::Info("Error. Check internet connection!");
        if (_poupNotConnect) {
            _poupNotConnect->SetActive(true);
            _poupNotConnect->SetAsLastSibling();
        }
        if (ranks) ranks->SetActive(false);
    } else {
        if (_poupNotConnect) _poupNotConnect->SetActive(false);
        if (UIMain::_UImain) UIMain::_UImain->ShowRanks();
    }
}

void SelectMode::Share() { ShareScore(); }

// The back key asks before it ends the app (the question's Quit does; its Stay, or the
// back key again, keeps the selection screen).
void SelectMode::OnBackKey() {
    // While the flag is set the key does nothing here. Without a stack there is nothing to show
    // the question, so the app quits directly.
    if (_checkQuitHome) return;
    if (StackManager* sm = StackManager::instance) sm->SpawnUIScreen("Quit-Confirm-Game", true);
    else eng::host::Quit();
}
