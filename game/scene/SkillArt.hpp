// The skills' pictures drawn in code: "Skills/exchange", "Skills/time", "Skills/rota",
// "Skills/lock" and the button face "Skills/face" (the bomb skill shows "Sprites/Bomb").
// Painted once per process on worker threads; later calls register them again.
// Depends on engine/paint.hpp and engine/res.hpp.
#pragma once

void RegisterSkillArt();
