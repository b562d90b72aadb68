// The "Settings" screen.
#include <algorithm>

#include "engine/strings.hpp"
#include "game/shell/SettingsScreen.hpp"

#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

// Fills the settings screen from the profile and the stored best scores, and switches the
// accessibility options. OnToggle changes an option through AccessOptions and then redraws the
// rows, which read their state back from there, so the screen keeps no copy of its own. The
// remaining buttons leave for a web page or another screen through the stack.
void Settings::OnEnable() {
    using K = GameControllerContent;
    // The profile may be missing: the level then shows 1 and the stars 0, and the best scores come
    // from the preferences either way.
    const GlobalVariables* gv = GlobalVariables::_globalVariables;
    // A new profile has not started its first level yet: it is at level 1, not 0.
    if (_txtLevel) _txtLevel->setText(std::to_string(std::max(1, gv ? gv->_txtlevel : 0)));
    if (_txtBestTime)
        _txtBestTime->setText(eng::strings::Score(eng::PlayerPrefs::GetInt(K::BEST_SCORE_SURVIVAL_PREF, 0)));
    if (_txtBestBlast)
        _txtBestBlast->setText(eng::strings::Score(eng::PlayerPrefs::GetInt(K::BEST_SCORE_BOMB_PREF, 0)));
    if (_txtStars) _txtStars->setText(std::to_string(gv ? gv->_Star : 0));
    showToggles();
}

namespace {
bool optionOn(Settings::Option o) {
    switch (o) {
        case Settings::Option::Patterns: return AccessOptions::patterns;
        case Settings::Option::ReducedMotion: return AccessOptions::ReducedMotion();
        case Settings::Option::LargeText: return AccessOptions::largeText;
    }
    // Reached only by a value outside the three options, which reads as off.
    return false;
}
}  // namespace

// Safe to call at any time after the rows are set up, since it derives both text tag and chip
// colour from the current option; a row may lack either part.
void Settings::showToggles() {
    for (ToggleRow& r : _toggles) {
        const bool on = optionOn(r.option);
        if (r.state) r.state->setTag(on ? "options.on" : "options.off");
        if (r.chip) r.chip->setColor(on ? _chipOn : _chipOff);
    }
}

void Settings::OnToggle(Option option) {
    if (!GateInput()) return;
    PlayClick();
    // The new value is the opposite of what is in effect now, so it has to be read before any
    // setter or flag changes it.
    const bool on = !optionOn(option);
    switch (option) {
        case Option::Patterns: AccessOptions::SetPatterns(on); break;
        case Option::ReducedMotion:
            // Off also ends this run's --reduced-motion: the player asked for movement.
            if (!on) AccessOptions::reducedMotionByFlag = false;
            AccessOptions::SetReducedMotion(on);
            break;
        case Option::LargeText: AccessOptions::SetLargeText(on); break;
    }
    showToggles();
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
    // The top screen leaves the stack before the language screen opens, so closing that one does
    // not lead back here. Popping does not destroy the object, hence the separate Destroy, which
    // comes last.
    eng::Object* top = sm->PopWindow();
    sm->SpawnUIScreen("SelectLanguage", true);
    if (top) scene().Destroy(top);
}

void Settings::OnStatisticsButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    // Unlike the language button, this keeps the settings screen on the stack beneath the new one;
    // without the template the tap only clicks.
    if (StackManager* sm = StackManager::instance; sm && eng::res::HasTemplate("Prefabs/UIScreens/Statistics"))
        sm->SpawnUIScreen("Statistics", true);
}
