/*
 * Turns the command line into an Options value, or into a message for the first fault met.
 * ParseOptions walks the arguments once: a switch sets its bool at once, while for other flags
 * valueOf both tells whether the flag is known and gives the words for a missing value. The value
 * then goes by way of the file table, the number table or readOther into a local Options, which
 * reaches the caller only if everything passed. Rules that tie one flag to another wait until the
 * walk is over. The help text is kept apart from the tables, so a new flag needs its line there
 * too.
 */
#include "app/Options.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/files.hpp"
#include "game/online/HttpController.hpp"

namespace {
// A whole number in 64 bits on every build: a `long` has 32 bits in the browser's, which
// would refuse seeds and times past 2^31.
bool parseLong(const char* s, long long& out) {
    // Null and empty text are refused here because strtoll would give 0 for empty text without
    // reporting an error. `out` keeps its old value on every failure.
    if (!s || !*s) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover error from an
    // earlier call would refuse a good number.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // `end` stops at the first character that is not part of the number: "12x" stops at the x and
    // "abc" at its start, so both are refused. Leading blanks and a sign do get by.
    if (errno || *end) return false;
    out = v;
    return true;
}
}  // namespace

const char* UsageText() {
    return "usage: blockpuzzle [options]\n"
           "  --headless          run without a window (1/60 s of virtual time per frame)\n"
           "  --frames N          run N frames, then quit\n"
           "  --data-dir DIR      where the preference store and the position files live\n"
           "  --seed N            seed the gameplay randomness (same seed, same game)\n"
           "  --now EPOCH         the clock of the daily game (its UTC day), in epoch seconds\n"
           "  --mode M            open the play screen of level, time or blast at start\n"
           "  --script FILE       play a file of input and time steps (see README)\n"
           "  --dump-state FILE   write the game's state as JSON at exit\n"
           "  --trace FILE        write one line per game event (see README)\n"
           "  --set-prefs FILE    set preference keys from a file before the profile loads\n"
           "  --screenshot FILE   write a PNG of the last frame at exit\n"
           "  --bot GAMES         play GAMES whole games by itself (headless), then report\n"
           "  --watch             with --bot: play in a window; pick the first mode by hand\n"
           "  --bot-skill S       with --bot: greedy (the default), plan (looks through the whole tray)\n"
           "                      or person (one shape at a time, a person's pace and mistakes)\n"
           "  --bot-game-seconds N  with --bot: past N seconds of game time a game is played to its end\n"
           "  --print-prefs       print every key of the preference store and exit\n"
           "  --stats             at exit print frames ticked and drawn, CPU time, peak memory\n"
           "  --size WxH          window size in pixels (default 540x960)\n"
           "  --leaderboard-base URL  the leaderboard server (http:// or https://)\n"
           "  --time-base URL     the time server (http:// or https://)\n"
           "  --token TOKEN       the services' access token (letters and digits)\n"
           "  --token-file FILE   the access token from the first line of FILE (off the process list)\n"
           "  --reduced-motion    short fades in place of movement, for this run\n"
           "  --help              this text\n";
}

namespace {

// The flags that take no value, and those that name a file.
const std::pair<const char*, bool Options::*> kSwitches[] = {{"--headless", &Options::headless},
                                                             {"--reduced-motion", &Options::reducedMotion},
                                                             {"--print-prefs", &Options::printPrefs},
                                                             {"--stats", &Options::stats},
                                                             {"--watch", &Options::watch},
                                                             {"--help", &Options::help},
                                                             {"-h", &Options::help}};
// Both valueOf and ParseOptions search this table, so a row is enough to have a new file flag
// parsed. The name is stored as given; nothing here opens the file.
const std::pair<const char*, std::string Options::*> kFiles[] = {{"--screenshot", &Options::screenshot},
                                                                 {"--script", &Options::script},
                                                                 {"--dump-state", &Options::dumpState},
                                                                 {"--trace", &Options::trace},
                                                                 {"--set-prefs", &Options::setPrefs}};

// The flags that take a whole number: what the value is, its bounds, the fault's words and
// where it goes.
struct Count {
    const char* flag;
    const char* what;
    // Both ends are allowed values. They are checked before `set` runs, so they must stay within
    // the type that `set` casts to: the seed's top, 4294967295, is the largest value a uint32_t
    // holds.
    long long lo, hi;
    const char* fault;
    void (*set)(Options&, long long);
};
// The lower bound of 1 for --bot matters beyond this table: ParseOptions takes botGames == 0 to
// mean that --bot was not given.
const Count kCounts[] = {
    {"--frames", "a number of frames", 0, std::numeric_limits<long>::max(), "not a frame count",
     [](Options& o, long long n) { o.frames = static_cast<long>(n); }},
    {"--now", "epoch seconds", 0, 253402300799LL, "not a time in epoch seconds",
     [](Options& o, long long n) { o.now = n; }},
    {"--seed", "a number", 0, 4294967295LL, "not a seed",
     [](Options& o, long long n) { o.seed = static_cast<std::uint32_t>(n); }},
    {"--bot", "a number of games", 1, 1000000, "not a number of games",
     [](Options& o, long long n) { o.botGames = static_cast<int>(n); }},
    {"--bot-game-seconds", "seconds", 1, 1000000000L, "not a number of seconds",
     [](Options& o, long long n) { o.botGameSeconds = static_cast<long>(n); }},
};

// --size: digits, an x, digits, within the bounds of a window; no blanks or signs, which
// the number reader would let by.
bool readSize(const char* v, Options& o) {
    int w = 0, h = 0, used = 0;
    char x = 0;
    const char* sep = std::strchr(v, 'x');
    // sscanf's %d skips blanks and takes signs, hence the digit tests at the start and after the
    // x. %n stores how many characters were read and is not counted in the result, so 3 is a full
    // match. With "540x960" `used` is 7 and v[7] ends the text; with "540x960p" v[7] is the p and
    // the size is refused. `used` is looked at only after the count of 3, since it is not set
    // otherwise.
    if (!std::isdigit(static_cast<unsigned char>(v[0])) || !sep || !std::isdigit(static_cast<unsigned char>(sep[1])) ||
        std::sscanf(v, "%d%c%d%n", &w, &x, &h, &used) != 3 || x != 'x' || v[used] != '\0' || w < 90 || h < 160 ||
        w > 8000 || h > 8000)
        return false;
    o.width = w;
    o.height = h;
    return true;
}

// --token-file: a regular file only, of at most a settings file's size (a pipe or a
// device is refused before it is read), holding a valid token on its first line.
bool readTokenFile(const char* v, Options& o, std::string& error) {
    std::string token, why;
    if (eng::files::ReadFileBounded(v, OnlineSettings::kMaxSettingsFile, token, why) != eng::files::ReadFault::None) {
        error = "--token-file: cannot read " + std::string(v) + ": " + why;
        return false;
    }
    // Without a line break find gives npos, and substr then keeps the whole text, so a file with
    // no final newline works. The next line drops the carriage return of a CRLF ending.
    token = token.substr(0, token.find('\n'));
    if (!token.empty() && token.back() == '\r') token.pop_back();
    // The token is tried in a settings object of its own, so `o` stays as it was when Check
    // refuses it.
    OnlineSettings probe;
    probe.token = token;
    why.clear();
    // An empty token skips Check, which leaves `why` empty, and that picks the "no token" message.
    // This is why `why` is cleared after the file is read.
    if (token.empty() || !probe.Check(why)) {
        error = "--token-file: " + std::string(v) + ": " + (why.empty() ? "no token on the first line" : why);
        return false;
    }
    o.token = token;
    return true;
}

// The flags whose value is checked in a way of their own; false with `error` on a bad
// value, or (with `error` empty) for a flag that is none of them.
bool readOther(const std::string& a, const char* v, Options& o, std::string& error) {
    // `error` must come in empty: the branches report a fault by filling it, and the return value
    // at the end is read from it.
    const std::string value = v;
    if (a == "--data-dir") {
        if (value.empty()) error = "--data-dir: empty folder name";
        else o.dataDir = value;
    } else if (a == "--mode") {
        if (value == "level") o.mode = GameMode::CLASSIC;
        else if (value == "time") o.mode = GameMode::TIMED;
        else if (value == "blast") o.mode = GameMode::BLAST;
        else error = "--mode: expected level, time or blast, got " + value;
    } else if (a == "--bot-skill") {
        // Each --bot-skill sets botPerson anew, so a later greedy or plan takes back an earlier
        // person. The value person leaves botPlans as it stood.
        o.botPerson = value == "person";
        if (value == "greedy") o.botPlans = false;
        else if (value == "plan") o.botPlans = true;
        else if (value != "person") error = "--bot-skill: expected greedy, plan or person, got " + value;
    } else if (a == "--size") {
        if (!readSize(v, o)) error = "--size: expected WIDTHxHEIGHT, got " + value;
    } else if (a == "--leaderboard-base" || a == "--time-base" || a == "--token") {
        // The same choice of field is made twice, first in the probe and then in `o`, and the two
        // must stay in step. The value is copied to `o` only once Check accepts it.
        OnlineSettings probe;
        (a == "--token" ? probe.token : a == "--time-base" ? probe.timeBase : probe.leaderboardBase) = value;
        std::string why;
        if (!probe.Check(why)) error = a + ": " + why;
        else (a == "--token" ? o.token : a == "--time-base" ? o.timeBase : o.leaderboardBase) = value;
    } else if (a == "--token-file") {
        return readTokenFile(v, o, error);
    }
    // A flag that matches no branch also ends here with true; ParseOptions has by then turned away
    // the flags valueOf does not know.
    return error.empty();
}

// What the value of a flag that takes one is, for "FLAG needs ..."; null for a flag that
// takes none or that is unknown.
const char* valueOf(const std::string& a) {
    for (const auto& [flag, _] : kFiles)
        if (a == flag) return "a file";
    for (const Count& c : kCounts)
        if (a == c.flag) return c.what;
    // A flag handled in readOther needs a row here as well: without one valueOf returns null and
    // ParseOptions calls the flag unknown before readOther is reached.
    static const std::pair<const char*, const char*> kOthers[] = {{"--data-dir", "a folder"},
                                                                  {"--mode", "level, time or blast"},
                                                                  {"--bot-skill", "greedy, plan or person"},
                                                                  {"--size", "WIDTHxHEIGHT"},
                                                                  {"--leaderboard-base", "an address"},
                                                                  {"--time-base", "an address"},
                                                                  {"--token", "a token"},
                                                                  {"--token-file", "a file"}};
    for (const auto& [flag, what] : kOthers)
        if (a == flag) return what;
    return nullptr;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // Kept apart from the options because a value may leave no mark there: "--bot-skill greedy"
    // just sets both skill flags to false.
    bool skillGiven = false, boundGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (auto s = std::find_if(std::begin(kSwitches), std::end(kSwitches), [&](auto& k) { return a == k.first; });
            s != std::end(kSwitches)) {
            // A switch takes no value, so the next argument is read as a flag. --help does not end
            // the walk either: a bad argument after it still fails the parse.
            o.*(s->second) = true;
            continue;
        }
        const char* what = valueOf(a);
        if (!what) {
            error = "unknown option: " + a + " (see --help)";
            return std::nullopt;
        }
        // A flag's value: present, not empty, and not the next flag (a forgotten value
        // must not turn "--headless" into a folder name).
        if (i + 1 >= argc || !*argv[i + 1] || std::strncmp(argv[i + 1], "--", 2) == 0) {
            error = a + " needs " + what;
            return std::nullopt;
        }
        // Moving `i` on here keeps the loop from reading the value as a flag. Only a leading "--"
        // was refused above, so "-5" gets this far. When a flag is repeated, the later value
        // overwrites the earlier one.
        const char* v = argv[++i];
        skillGiven = skillGiven || a == "--bot-skill";
        boundGiven = boundGiven || a == "--bot-game-seconds";
        if (auto f = std::find_if(std::begin(kFiles), std::end(kFiles), [&](auto& k) { return a == k.first; });
            f != std::end(kFiles)) {
            o.*(f->second) = v;
        } else if (auto c = std::find_if(std::begin(kCounts), std::end(kCounts), [&](auto& k) { return a == k.flag; });
                   c != std::end(kCounts)) {
            long long n = 0;
            // The range test catches what parses but does not fit: "--seed -5" is below 0 and
            // "--seed 4294967296" is one past the top, and both give "not a seed".
            if (!parseLong(v, n) || n < c->lo || n > c->hi) {
                error = a + ": " + c->fault + ": " + std::string(v);
                return std::nullopt;
            }
            c->set(o, n);
        } else if (!readOther(a, v, o, error)) {
            return std::nullopt;
        }
    }
    // Done after the loop so that the order of flags does not matter: "--watch --bot 3" passes,
    // while "--watch" alone is refused. If several lack --bot, the message names the first in this
    // list.
    for (const auto& [given, flag] : {std::pair{skillGiven, "--bot-skill"}, std::pair{boundGiven, "--bot-game-seconds"},
                                      std::pair{o.watch, "--watch"}})
        if (given && o.botGames == 0) {
            error = std::string(flag) + " goes with --bot";
            return std::nullopt;
        }
    return o;
}
