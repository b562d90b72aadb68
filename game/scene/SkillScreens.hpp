// The skills bar and its popups built in code: the bar under the tray (the exchange or
// time button by mode, the rotate and bomb buttons, each with its count and the lock
// overlays of exchange and bomb), the shop, the first-use, locked and skill-received
// popups on the play screen, the used-up popup of UIMain, and the purchase effects.
// Layout units of the 1080x1920 canvas, origin at the centre, y up.
// Depends on the ui helpers of the templates, the skills bar and its popups.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"

class GamePlay;
class GamePlayUI;
class Slskill;

// The bar in `bottom` and its popups on `screen`; the star counter and the time target
// of the heads-up bar are where stars and time tokens end.
Slskill* BuildSkillsBar(eng::Object* screen, eng::Object* bottom, GamePlay& gp, GamePlayUI& gui,
                        eng::Object* starCounter, eng::Text* starLabel);
// The used-up popup, among the long-lived popups of UIMain.
void BuildSkillShellPopups(eng::Object* layer);
// The skill popups shown on the play screen, front first.
std::vector<std::string> ShownSkillPopups();
// The purchase effects' templates ("Prefabs/SkillFly/exchange", ...).
void RegisterSkillTemplates();
