// What the next finished rewarded video grants. Every asker of a video writes it into
// AdmobController::_plusskill before asking.
// Depends on: nothing.
#pragma once

enum class plusSkill { exchange = 0, time = 1, rota = 2, bomb = 3, rive = 4, Q1, Q2, Q3, Q4, Q5, Q6, Q7, Q8 };

// The kind's name as the code spells it ("exchange", "rive", "Q3", ...).
inline const char* PlusSkillName(plusSkill k) {
    static const char* const kNames[] = {"exchange", "time", "rota", "bomb", "rive", "Q1", "Q2",
                                         "Q3",       "Q4",   "Q5",   "Q6",   "Q7",   "Q8"};
    const int i = static_cast<int>(k);
    return i >= 0 && i <= static_cast<int>(plusSkill::Q8) ? kNames[i] : "?";
}
// The four skills, which the skills bar and its shop deal in.
inline bool IsSkillKind(plusSkill k) { return static_cast<int>(k) >= 0 && static_cast<int>(k) <= 3; }
