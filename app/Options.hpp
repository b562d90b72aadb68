// The command line: how tests, tools and players start the game.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/PrefsText.hpp"
#include "game/core/mode/GameMode.hpp"

struct Options {
    bool headless = false;
    long frames = -1;  // run this many frames, then quit; -1 = until the player quits
    std::string dataDir;
    std::optional<std::uint32_t> seed;
    std::string screenshot;
    bool printPrefs = false;
    bool stats = false;
    std::string script;
    std::string dumpState;
    std::string trace;     // --trace: the event trace
    std::string setPrefs;  // --set-prefs: preferences applied before the profile loads
    std::optional<GameMode> mode;
    int botGames = 0;
    bool botPlans = false;    // --bot-skill plan: the planning bot in place of the greedy one
    bool botPerson = false;   // --bot-skill person: the person bot in place of the greedy one
    bool watch = false;       // with --bot: play in a window, the first mode picked by hand
    long botGameSeconds = 0;  // --bot-game-seconds: each bot game bounded in game time; 0 = none
    int width = 540, height = 960;
    bool help = false;
    bool reducedMotion = false;  // --reduced-motion: fades in place of movement for this run
    // The edits of the --set-prefs file (main reads it), applied and flushed by
    // GameApp::Init before the profile loads.
    std::vector<prefstext::Edit> prefEdits;
    // The leaderboard settings over those of the data folder's settings file.
    std::optional<std::string> leaderboardBase, timeBase, token;
    // --now EPOCH: the clock the daily game reads (its day), in place of the system's.
    std::optional<long long> now;
};

// Parses argv. On a bad flag or value returns nullopt and sets `error` to a one-line
// message (the caller prints it and exits with code 2).
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();
