// The goals of the play quests.
#include "game/progress/QuestGoals.hpp"

#include "game/persist/profile/GlobalVariables.hpp"

namespace quests {

bool PlayQuestReached(int k) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return false;
    if (k == 6) return gv->_Q6 > 0;
    if (k == 7) return gv->_Q7 >= MaxScoreCounterQ7;
    return k == 8 && gv->_Q8 >= MaxScoreCounterQ8;
}

}  // namespace quests
