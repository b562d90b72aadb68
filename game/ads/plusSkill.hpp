// What the next finished rewarded video grants. Every asker of a video writes it into
// AdmobController::_plusskill before asking.
// Depends on: nothing.
#pragma once

enum class plusSkill { exchange = 0, time = 1, rota = 2, bomb = 3, rive = 4, Q1, Q2, Q3, Q4, Q5, Q6, Q7, Q8 };
