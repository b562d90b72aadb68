/*
 * Keeps per-mode counts and bests straight in the preference store, with no copy in memory: an
 * update reads the stored number, works out the new one and writes it back. Updates take the mode
 * from `GameController::gameMode` at the moment of the call, so they must run before the mode
 * changes. Calls that touch several numbers write them unflushed, then save once.
 */
#include "game/persist/profile/Statistics.hpp"

#include <algorithm>

#include "engine/math.hpp"
#include "engine/prefs.hpp"

namespace stats {

namespace {
std::string key(const char* what, GameMode m) { return std::string("stat_") + what + "_" + ModeKey(m); }

std::int32_t get(const char* what, GameMode m) { return eng::PlayerPrefs::GetInt(key(what, m), 0); }

// Adds to a count (stopping at the top of the range) or raises a best; writes only a
// change.
void add(const char* what, std::int32_t v, bool flush = true) {
    const GameMode m = GameController::gameMode;
    if (ModeKey(m).empty() || v == 0) return;
    // A negative stored count is taken as 0 first: a stored -5 plus 1 gives 1.
    eng::PlayerPrefs::SetInt(key(what, m), eng::SaturatedAdd(std::max<std::int32_t>(0, get(what, m)), v));
    if (flush) eng::PlayerPrefs::Save();
}
void raise(const char* what, std::int32_t v, bool flush = true) {
    const GameMode m = GameController::gameMode;
    if (ModeKey(m).empty() || v <= get(what, m)) return;
    eng::PlayerPrefs::SetInt(key(what, m), v);
    if (flush) eng::PlayerPrefs::Save();
}
}  // namespace

std::string ModeKey(GameMode m) {
    // These strings are part of the stored keys, so renaming one would lose that mode's saved
    // numbers.
    switch (m) {
        case GameMode::CLASSIC: return "level";
        case GameMode::TIMED: return "time";
        case GameMode::BLAST: return "blast";
        default: return "";
    }
}

ModeStats Read(GameMode m) {
    ModeStats s;
    if (ModeKey(m).empty()) return s;
    s.games = get("games", m);
    s.best = get("best", m);
    s.total = get("total", m);
    s.lines = get("lines", m);
    s.mostLines = get("mostlines", m);
    s.stars = get("stars", m);
    s.levels = get("levels", m);
    return s;
}

void GameEnded(std::int32_t score) {
    add("games", 1, false);
    add("total", std::max<std::int32_t>(0, score), false);
    raise("best", score, false);
    eng::PlayerPrefs::Save();
}

void LinesCleared(int lines) {
    add("lines", lines, false);
    raise("mostlines", lines, false);
    eng::PlayerPrefs::Save();
}

void StarEarned() { add("stars", 1); }

void LevelPassed() { add("levels", 1); }

}  // namespace stats
