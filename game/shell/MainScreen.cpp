// The home screen opens the selection at once and removes itself.
#include "game/shell/MainScreen.hpp"

#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

void MainScreen::OnEnable() {
    if (StackManager::instance) StackManager::instance->SpawnUIScreen("SelectMode", true);
    // Goes at the next delayed-call step: outside a frame (at start-up) a plain destroy
    // would free the screen while it is still being shown.
    scene().Destroy(gameObject(), 0);
}

void MainScreen::OnPlayButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->SpawnUIScreen("SelectMode", true);
}
