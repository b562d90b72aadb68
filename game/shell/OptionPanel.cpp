// The options panel of the selection screen.
#include "game/shell/OptionPanel.hpp"

#include "engine/host.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

// Each handler answers one button of the panel: it plays the click and then, where the button
// leads somewhere, asks the stack for a screen or the host for a web page, and a missing stack
// leaves just the click.
void OptionPanel::OnSettingsButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->SpawnUIScreen("Settings", true);
}

void OptionPanel::OnMessagesButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
}

void OptionPanel::OnRateButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    // The review page opens only if the game controller exists and reports a connection; otherwise
    // the tap ends with the click sound.
    if (GameController::instance && GameController::instance->isInternetAvailable())
        ShellSettings::OpenWebPage(GameInfo::ReviewURL);
}

void OptionPanel::OnShopButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->SpawnUIScreen("Shop", true);
}

void OptionPanel::OnSelectLanguageButtonPressed() {
    PlayClick();
    if (StackManager::instance) StackManager::instance->SpawnUIScreen("SelectLanguage", true);
}

void OptionPanel::OnShareButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
}
