// The end-of-game screen parts built in code: the "GameOver" screen template, the
// explosion over the board, and the play screen's banner, revive popup and pause / quit
// buttons. Depends on the ui helpers of the templates and the components they carry.
#pragma once
#include "engine/components.hpp"

class GamePlayUI;

// Registers "Prefabs/UIScreens/GameOver" and "Prefabs/ExplosionBombBlash".
void RegisterGameOverTemplates();
// Adds GamePlayUI to the play screen root with its banner, its hidden revive popup and
// the pause and quit buttons in the heads-up bar.
GamePlayUI* AddGamePlayUI(eng::Object* screen, eng::Object* hud);
