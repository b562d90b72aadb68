// Small helpers shared by the end-of-game screens: the current mode, the profile, the
// click sound, and opening or closing screens through the stack (or straight under the
// main scene's screens when the stack is absent, as in tests of the play core alone).
// Depends on the stack, the audio service, the profile and the main scene.
#pragma once
#include <string>

#include "engine/scene.hpp"
#include "game/core/mode/GameMode.hpp"

class GlobalVariables;

namespace gameover {
inline GameMode mode() { return GameController::gameMode; }
GlobalVariables* profile();
void click();
// Opens "Prefabs/UIScreens/<name>" and adds it to the stack.
eng::Object* openScreen(const std::string& name);
// The stack's play-screen operations, with a plain fallback without the stack.
void closeGameplay();    // CloseGameplay
void closeGameplay88();  // CloseGameplay88
void reopenGameplay();   // LoadGamePlayFromModeSelection(88) by mode
void closeTopWindow();   // OnCloseButtonPressed
}  // namespace gameover
