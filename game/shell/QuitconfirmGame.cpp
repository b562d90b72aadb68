// The quit question.
#include "game/shell/QuitconfirmGame.hpp"

#include "game/core/GameMode.hpp"
#include "game/shell/AudioManager.hpp"
#include "game/shell/InputManager.hpp"
#include "game/shell/StackManager.hpp"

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
