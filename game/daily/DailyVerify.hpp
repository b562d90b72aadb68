// The check of a daily game's log: its header against the day (date, seed, rules), then
// the game itself played again from the log's input in a world of its own, headless,
// within a bound of frames and of CPU time. A log passes only when the replay reaches
// the game-over screen on the frame the log says, with exactly the score it claims.
// Limits: one check at a time in a process (they share the game's controllers); calls
// from several threads wait for each other.
// Depends on: game/daily (World, the log).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/online/DailyRules.hpp"

namespace daily {

struct Bounds {
    long maxFrames = kMaxFrames;
    double maxCpuSeconds = 2.0;  // CPU time of the replay itself
};

struct Verdict {
    bool ok = false;
    std::string error;  // one line, why the log was refused
    long score = 0;     // the replay's score (when it ran)
    long frames = 0;    // frames replayed
    double cpuSeconds = 0;
    // The board the replay ends on: each cell's kind, row by row ("" for an empty cell).
    std::vector<std::string> board;
};

// Checks `log` as a game of `day` whose seed is `seed`; `scratch` is a folder the replay
// may use (emptied, then removed).
Verdict Verify(const Log& log, const std::string& day, std::uint32_t seed, const Bounds& bounds,
               const std::string& scratch);

// Replays `log` to its end (or `maxFrames`) and returns the world's score, frame and
// board; for the client's own check of a finished game and for tests. Unwatched, it
// skips what only a watcher sees, as the server's check does.
Verdict Replay(const Log& log, long maxFrames, const std::string& scratch, bool watched = true);

}  // namespace daily
