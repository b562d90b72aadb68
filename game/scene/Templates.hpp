// The game's scene set-up: templates of cells, shapes, the board panel, the praise
// overlays and the play screen, and the long-lived main scene. Built in code from the
// scene data; the same description serves the window and the headless backend.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/scene/Widgets.hpp"
#include "game/shell/stack/MainLayers.hpp"

// Registers every template (needs the art and the scene data loaded).
void RegisterTemplates();
// Builds the main scene's long-lived objects in the current scene.
MainScene& BuildMainScene();
// The end-of-game placeholder while it is shown, else null.
eng::Object* outOfMovesPopup();
