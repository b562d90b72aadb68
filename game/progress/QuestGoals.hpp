// The goals of the play quests (6 to 8), read off the profile: a game played in Level
// mode, and the points of Time and Blast mode. The quest screen and the quest
// timekeeper both ask.
// Depends on: the profile.
#pragma once

namespace quests {
inline constexpr int MaxScoreCounterQ7 = 10000;
inline constexpr int MaxScoreCounterQ8 = 15000;
// A play quest (6 to 8) has reached its goal; false for any other number.
bool PlayQuestReached(int k);
}  // namespace quests
