// The player's statistics per mode, kept in the profile: games played (a game ends on
// its game-over screen; a revive goes on with the same game), the best and the total of
// their scores (the mean is the total over the games), the lines cleared, the most lines
// cleared at once, the stars earned in play, and in Level mode the levels passed. Int
// keys "stat_" + what + "_" + mode ("level", "time", "blast"), each written and flushed
// when it changes and not before; counts stop at the top of the 32-bit range, and a best
// is never lowered. Depends on engine/prefs and the current mode.
#pragma once
#include <cstdint>
#include <string>

#include "game/core/mode/GameMode.hpp"

namespace stats {

struct ModeStats {
    std::int32_t games = 0, best = 0, total = 0, lines = 0, mostLines = 0, stars = 0, levels = 0;
    std::int32_t mean() const { return games > 0 ? total / games : 0; }
};

// "level", "time", "blast"; empty for a mode without statistics.
std::string ModeKey(GameMode m);
ModeStats Read(GameMode m);

// Each counts for the current mode (outside the three modes nothing is kept).
void GameEnded(std::int32_t score);
void LinesCleared(int lines);
void StarEarned();
void LevelPassed();

}  // namespace stats
