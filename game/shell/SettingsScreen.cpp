// The "Settings" screen.
#include "game/shell/SettingsScreen.hpp"

#include "engine/res.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/StackManager.hpp"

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
    // No language screen yet: without its template this screen stays.
    if (!eng::res::HasTemplate("Prefabs/UIScreens/SelectLanguage")) return;
    eng::Object* top = sm->PopWindow();
    sm->SpawnUIScreen("SelectLanguage", true);
    if (top) scene().Destroy(top);
}
