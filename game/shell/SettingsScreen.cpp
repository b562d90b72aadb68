// The "Settings" screen.
#include <algorithm>

#include "engine/strings.hpp"
#include "game/shell/SettingsScreen.hpp"

#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/StackManager.hpp"

void Settings::OnEnable() {
    using K = GameControllerContent;
    const GlobalVariables* gv = GlobalVariables::_globalVariables;
    // A new profile has not started its first level yet: it is at level 1, not 0.
    if (_txtLevel) _txtLevel->setText(std::to_string(std::max(1, gv ? gv->_txtlevel : 0)));
    if (_txtBestTime) _txtBestTime->setText(eng::strings::Score(eng::PlayerPrefs::GetInt(K::BEST_SCORE_SURVIVAL_PREF, 0)));
    if (_txtBestBlast) _txtBestBlast->setText(eng::strings::Score(eng::PlayerPrefs::GetInt(K::BEST_SCORE_BOMB_PREF, 0)));
    if (_txtStars) _txtStars->setText(std::to_string(gv ? gv->_Star : 0));
}

void Settings::OnRateButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    ShellSettings::OpenWebPage(ShellSettings::StoreURL());
}

void Settings::OnCloseButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnBackButtonPressed();
}

void Settings::OnSelectLanguageButtonPressed() {
    if (!GateInput()) return;
    StackManager* sm = StackManager::instance;
    if (!sm) return;
    // Without the language screen's template this screen stays.
    if (!eng::res::HasTemplate("Prefabs/UIScreens/SelectLanguage")) return;
    eng::Object* top = sm->PopWindow();
    sm->SpawnUIScreen("SelectLanguage", true);
    if (top) scene().Destroy(top);
}
