// Level mode's parts of the play screen built in code: the level controller with the
// level table, the intro's veil, the level popup, the check-point ribbon, the
// level-complete popup and the score bar. Depends on the ui helpers and the level rules.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"

class GamePlay;
class GamePlayUI;
class LevelMode;

// Adds the level controller to the play screen with the scene data's table; added before
// the screen's other controllers, so that its first frame (which may move the level to
// the check point) comes before theirs.
LevelMode* AddLevelMode(eng::Object* screen);
// The popups, the veil and the score bar, wired to the level controller, the play
// controller (which shows the bar) and the interface controller (the tall layout).
void BuildLevelParts(eng::Object* screen, LevelMode& lv, GamePlay& gp, GamePlayUI& gui);
// The level popups shown that hold the screen (the level-complete popup).
std::vector<std::string> ShownLevelPopups();
