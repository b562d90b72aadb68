// The settings popup.
#include "game/shell/Settingss.hpp"

#include "engine/host.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/PausedScreen.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/PopupAnimation.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

void Settingss::OnEnable() {
    popupfx::Play(_anim, "Open", false);
    _gameplay.clear();
    for (eng::Object* o : scene().FindAllWithTag("gameplay")) _gameplay.emplace_back(o);
}

void Settingss::OnCloseButtonPressed() {
    popupfx::Play(_anim, "Close", false);
    object().SetActive(false);
    PlayClick();
    // Closed, the popup no longer counts as opened from the game-over screen.
    if (UIMain::_UImain) UIMain::_UImain->_checkSettingIngameover = false;
}

void Settingss::QuitGame() {
    for (auto& r : _gameplay)
        if (r) scene().Destroy(r.get());
    bool fromGameOver = UIMain::_UImain && UIMain::_UImain->_checkSettingIngameover;
    if (!fromGameOver) {
        eng::host::Quit();
        return;
    }
    PlayClick();
    object().SetActive(false);  // the popup does not stay over the selection screen
    if (StackManager* sm = StackManager::instance) {
        sm->OnBackButtonPressed();  // "GameOver" on top: home, with the play screen gone
        // Mended: CloseGameplayPause would open a second main screen (and so a second
        // selection screen) over the one the back action just opened.
        sm->CloseGameplay();
    }
    if (GameController::gameMode == GameMode::TIMED)
        if (GlobalVariables* gv = GlobalVariables::_globalVariables) gv->Add_Timesur60(60);
    SavedGame::ResetSaveBackGameover();
    if (UIMain::_UImain) UIMain::_UImain->_checkSettingIngameover = false;
}

void Settingss::Polycy() { ShellSettings::OpenWebPage(ShellSettings::PrivacyURL()); }
