// The quit question.
#include "game/shell/QuitconfirmGame.hpp"

#include "game/core/mode/GameMode.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

// Both answers to the quit question end in the stack manager's back step. Quit first asks the
// controller to end the app, and a press refused by the gate does nothing.
void QuitconfirmGame::OnStayButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnBackButtonPressed();
}

void QuitconfirmGame::OnQuitButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (GameController::instance) GameController::instance->QuitGame();
    if (StackManager::instance) StackManager::instance->OnBackButtonPressed();
}
