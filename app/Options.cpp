#include "app/Options.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/files.hpp"
#include "game/online/HttpController.hpp"

namespace {
// A whole number in 64 bits on every build: a `long` has 32 bits in the browser's, which
// would refuse seeds and times past 2^31.
bool parseLong(const char* s, long long& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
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

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    bool skillGiven = false, boundGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A flag's value: present, not empty, and not the next flag (a forgotten value
        // must not turn "--headless" into a folder name).
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc || !*argv[i + 1] || std::strncmp(argv[i + 1], "--", 2) == 0) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        long long n = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--reduced-motion") o.reducedMotion = true;
        else if (a == "--frames") {
            const char* v = value("a number of frames");
            if (!v) return std::nullopt;
            if (!parseLong(v, n) || n < 0 || n > std::numeric_limits<long>::max()) {
                error = "--frames: not a frame count: " + std::string(v);
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--data-dir") {
            const char* v = value("a folder");
            if (!v) return std::nullopt;
            if (!*v) {
                error = "--data-dir: empty folder name";
                return std::nullopt;
            }
            o.dataDir = v;
        } else if (a == "--now") {
            const char* v = value("epoch seconds");
            if (!v) return std::nullopt;
            if (!parseLong(v, n) || n < 0 || n > 253402300799LL) {
                error = "--now: not a time in epoch seconds: " + std::string(v);
                return std::nullopt;
            }
            o.now = n;
        } else if (a == "--seed") {
            const char* v = value("a number");
            if (!v) return std::nullopt;
            if (!parseLong(v, n) || n < 0 || n > 4294967295LL) {
                error = "--seed: not a seed: " + std::string(v);
                return std::nullopt;
            }
            o.seed = static_cast<std::uint32_t>(n);
        } else if (a == "--screenshot") {
            const char* v = value("a file");
            if (!v) return std::nullopt;
            o.screenshot = v;
        } else if (a == "--print-prefs") o.printPrefs = true;
        else if (a == "--stats") o.stats = true;
        else if (a == "--script") {
            const char* v = value("a file");
            if (!v) return std::nullopt;
            o.script = v;
        } else if (a == "--dump-state") {
            const char* v = value("a file");
            if (!v) return std::nullopt;
            o.dumpState = v;
        } else if (a == "--trace") {
            const char* v = value("a file");
            if (!v) return std::nullopt;
            o.trace = v;
        } else if (a == "--set-prefs") {
            const char* v = value("a file");
            if (!v) return std::nullopt;
            o.setPrefs = v;
        } else if (a == "--mode") {
            const char* v = value("level, time or blast");
            if (!v) return std::nullopt;
            std::string m = v;
            if (m == "level") o.mode = GameMode::CLASSIC;
            else if (m == "time") o.mode = GameMode::TIMED;
            else if (m == "blast") o.mode = GameMode::BLAST;
            else {
                error = "--mode: expected level, time or blast, got " + m;
                return std::nullopt;
            }
        } else if (a == "--bot") {
            const char* v = value("a number of games");
            if (!v) return std::nullopt;
            if (!parseLong(v, n) || n < 1 || n > 1000000) {
                error = "--bot: not a number of games: " + std::string(v);
                return std::nullopt;
            }
            o.botGames = static_cast<int>(n);
        } else if (a == "--bot-skill") {
            const char* v = value("greedy, plan or person");
            if (!v) return std::nullopt;
            std::string k = v;
            o.botPerson = k == "person";
            if (k == "greedy") o.botPlans = false;
            else if (k == "plan") o.botPlans = true;
            else if (k != "person") {
                error = "--bot-skill: expected greedy, plan or person, got " + k;
                return std::nullopt;
            }
            skillGiven = true;
        } else if (a == "--bot-game-seconds") {
            const char* v = value("seconds");
            if (!v) return std::nullopt;
            if (!parseLong(v, n) || n < 1 || n > 1000000000L) {
                error = "--bot-game-seconds: not a number of seconds: " + std::string(v);
                return std::nullopt;
            }
            o.botGameSeconds = n;
            boundGiven = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--size") {
            const char* v = value("WIDTHxHEIGHT");
            if (!v) return std::nullopt;
            int w = 0, h = 0, used = 0;
            char x = 0;
            // Digits, an x, digits: no blanks or signs, which the number reader would let by.
            const char* sep = std::strchr(v, 'x');
            if (!std::isdigit(static_cast<unsigned char>(v[0])) || !sep ||
                !std::isdigit(static_cast<unsigned char>(sep[1])) ||
                std::sscanf(v, "%d%c%d%n", &w, &x, &h, &used) != 3 || x != 'x' || v[used] != '\0' || w < 90 ||
                h < 160 || w > 8000 || h > 8000) {
                error = "--size: expected WIDTHxHEIGHT, got " + std::string(v);
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--leaderboard-base" || a == "--time-base" || a == "--token") {
            const char* v = value(a == "--token" ? "a token" : "an address");
            if (!v) return std::nullopt;
            OnlineSettings probe;
            (a == "--token" ? probe.token : a == "--time-base" ? probe.timeBase : probe.leaderboardBase) = v;
            std::string why;
            if (!probe.Check(why)) {
                error = a + ": " + why;
                return std::nullopt;
            }
            (a == "--token" ? o.token : a == "--time-base" ? o.timeBase : o.leaderboardBase) = std::string(v);
        } else if (a == "--token-file") {
            const char* v = value("a file");
            if (!v) return std::nullopt;
            // A regular file only, of at most a settings file's size: a pipe or a device
            // is refused before it is read.
            std::string token, why;
            if (eng::files::ReadFileBounded(v, OnlineSettings::kMaxSettingsFile, token, why) !=
                eng::files::ReadFault::None) {
                error = "--token-file: cannot read " + std::string(v) + ": " + why;
                return std::nullopt;
            }
            token = token.substr(0, token.find('\n'));
            if (!token.empty() && token.back() == '\r') token.pop_back();
            OnlineSettings probe;
            probe.token = token;
            why.clear();
            if (token.empty() || !probe.Check(why)) {
                error = "--token-file: " + std::string(v) + ": " + (why.empty() ? "no token on the first line" : why);
                return std::nullopt;
            }
            o.token = token;
        } else if (a == "--help" || a == "-h") o.help = true;
        else {
            error = "unknown option: " + a + " (see --help)";
            return std::nullopt;
        }
    }
    if (skillGiven && o.botGames == 0) {
        error = "--bot-skill goes with --bot";
        return std::nullopt;
    }
    if (boundGiven && o.botGames == 0) {
        error = "--bot-game-seconds goes with --bot";
        return std::nullopt;
    }
    if (o.watch && o.botGames == 0) {
        error = "--watch goes with --bot";
        return std::nullopt;
    }
    return o;
}
