// The shell's screens and popups, drawn in code with the UI sprites: templates of
// "MainScreen", "SelectMode", "Paused", "Quit-Confirm-Game", "Settings", "Shop", "SelectLanguage",
// the help screens (game/scene/HelpScreens.cpp) and the long-lived settings and rating popups.
// Depends on the art (game/scene), the shell's components and the audio helper buttons.
#pragma once
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "game/scene/Templates.hpp"

void RegisterShellScreens();
// Builds the settings and rating popups (hidden) under `layer` and hands them to UIMain.
void BuildShellPopups(eng::Object* layer);
// The names of the popups being shown, front first (for the state dump).
std::vector<std::string> ShownPopups();
