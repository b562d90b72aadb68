// The game's executable: parses the flags, picks the window or the headless backend and
// runs the main loop at 60 ticks a second, drawing only frames in which something
// visible changed.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/Bot.hpp"
#include "app/Drive.hpp"
#include "app/GameApp.hpp"
#include "app/Options.hpp"
#include "app/PrefsText.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/res.hpp"
#include "engine/sdl/DesktopHost.hpp"
#include "engine/sdl/MixerAudio.hpp"
#include "engine/sdl/Renderer.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "engine/synth.hpp"
#include "engine/trace.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/scene/Art.hpp"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Milliseconds since the process was started (exec), from the kernel's start time.
double msSinceExec() {
    std::ifstream f("/proc/self/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos || close + 2 > s.size()) return -1;
    const char* p = s.c_str() + close + 2;
    // The start time is the 22nd field; the text after the name starts at the 3rd.
    for (int field = 3; field < 22 && *p; ++field) {
        p = std::strchr(p, ' ');
        if (!p) return -1;
        ++p;
    }
    double start = std::strtod(p, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9 - start) * 1e3;
}

struct Stats {
    long ticked = 0, drawn = 0;
    double firstFrameMs = -1;  // exec to the first presented frame
    double cpuAtFirst = 0;     // process CPU seconds then
    long tickedAtFirst = 0;
    std::chrono::steady_clock::time_point wallAtFirst;
    double drawnCpu = 0, worstDrawnCpu = 0;  // CPU of the frames that were drawn (tick and draw)
    long tickedAtHalf = -1;                  // the tick that starts the run's second half, once reached
    std::uint64_t drawCalls = 0;             // of the drawn frames (a window's run)
    double redrawnShare = 0;                 // of the window, summed over the drawn frames
    double cpuAtHalf = 0;                    // process CPU seconds then

    // Called every tick of a run of `frames` ticks (negative: no end).
    void tick(long frames) {
        if (frames > 0 && ticked == frames / 2 && tickedAtHalf < 0) {
            tickedAtHalf = ticked;
            cpuAtHalf = cpuNow();
        }
    }

    void frame(double cpu, bool drew) {
        if (!drew) return;
        drawnCpu += cpu;
        worstDrawnCpu = std::max(worstDrawnCpu, cpu);
        if (firstFrameMs < 0) {
            firstFrameMs = msSinceExec();
            cpuAtFirst = cpuNow();
            tickedAtFirst = ticked;
            wallAtFirst = std::chrono::steady_clock::now();
        }
    }
};

void printStats(const Stats& s) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    double cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::printf("frames ticked: %ld\nframes drawn: %ld\ncpu seconds: %.3f\npeak memory: %ld KiB\n", s.ticked, s.drawn,
                cpu, static_cast<long>(ru.ru_maxrss));
    // Resident now, at the end of the run (after the game's shutdown): what a long run holds.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            std::printf("resident memory: %ld KiB\n", std::strtol(line.c_str() + 6, nullptr, 10));
#if defined(__GLIBC__)
    // What the game's own blocks hold at the end: the resident figure also counts what the
    // allocator keeps of earlier peaks (some megabytes either way from one run to the next).
    const struct mallinfo2 heap = mallinfo2();
    std::printf("heap in use: %zu KiB\n", heap.uordblks / 1024);
#endif
    const eng::synth::CacheCounts sounds = eng::synth::Counts();
    std::printf("sounds made: %d\nsounds read from the cache: %d\n", sounds.made, sounds.loaded);
    const eng::res::PictureCounts pictures = eng::res::PictureCacheCounts();
    std::printf("pictures painted: %d\npictures read from the cache: %d\npicture cache: %s\n", pictures.painted,
                pictures.read, pictures.fault.c_str());
    if (s.firstFrameMs < 0) return;  // nothing was presented (headless)
    long after = s.ticked - s.tickedAtFirst;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.wallAtFirst).count();
    std::printf("first frame ms: %.1f\n", s.firstFrameMs);
    std::printf("cpu per drawn frame ms: mean %.3f worst %.3f\n", s.drawn ? s.drawnCpu / s.drawn * 1e3 : 0.0,
                s.worstDrawnCpu * 1e3);
    // What a floor drawing as much must draw: the calls a drawn frame made, over how much
    // of the window, and the process's CPU (start-up included) over its drawn frames.
    std::printf("draw calls per drawn frame: %.1f\n", s.drawn ? static_cast<double>(s.drawCalls) / s.drawn : 0.0);
    std::printf("redrawn share of the window per drawn frame: %.3f\n", s.drawn ? s.redrawnShare / s.drawn : 0.0);
    std::printf("cpu per drawn frame from exec ms: %.3f\n", s.drawn ? cpu / s.drawn * 1e3 : 0.0);
    std::printf("cpu per tick after first frame ms: %.3f\n", after > 0 ? (cpuNow() - s.cpuAtFirst) / after * 1e3 : 0.0);
    std::printf("ticks per second after first frame: %.1f\n", wall > 0 ? after / wall : 0.0);
    // A screen at rest: what its second half costs, once the start and the first screen's
    // entrance (a popup's tween, say) are over.
    if (s.tickedAtHalf >= 0 && s.ticked > s.tickedAtHalf)
        std::printf("cpu per tick in the second half ms: %.3f\n",
                    (cpuNow() - s.cpuAtHalf) / (s.ticked - s.tickedAtHalf) * 1e3);
}

// Whether the game would take `dir` as its data folder, decided without making it: it
// is a folder, or it is missing and its nearest existing parent is a folder the game
// could make it in. The message is the game's own for a folder it cannot use.
bool usableDataDir(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    auto refuse = [&](const std::string& why) {
        error = "--data-dir: cannot use " + dir + " as a folder" + (why.empty() ? "" : ": " + why);
        return false;
    };
    if (ec) return refuse(ec.message());
    if (fs::exists(p, ec)) return fs::is_directory(p, ec) ? true : refuse("Not a directory");
    fs::path up = p.parent_path();
    while (!up.empty() && !fs::exists(up, ec) && up != up.parent_path()) up = up.parent_path();
    if (!fs::is_directory(up, ec)) return refuse("Not a directory");
    if (::access(up.c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
    return true;
}

// Reads the store without touching it: no file is made, and a damaged one stays where it is.
int printPrefs(const Options& o) {
    std::string dir = o.dataDir.empty() ? GameApp::DefaultDataDir() : o.dataDir;
    std::string error;
    if (!o.dataDir.empty() && !usableDataDir(o.dataDir, error)) {
        std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        return 2;
    }
    auto store = eng::PrefStore::ReadOnly(dir + "/prefs.sqlite", error);
    if (!store) {
        std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        return 1;
    }
    std::fputs(prefstext::Listing(*store).c_str(), stdout);
    return 0;
}

// A data folder given on the command line is a value like any other: one that cannot be
// used is a bad value. The bot's runs are headless unless watched, with short adverts.
bool prepareOptions(Options& o) {
    if (!o.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.dataDir, ec);
        if (ec || !std::filesystem::is_directory(o.dataDir)) {
            std::fprintf(stderr, "blockpuzzle: --data-dir: cannot use %s as a folder%s%s\n", o.dataDir.c_str(),
                         ec ? ": " : "", ec ? ec.message().c_str() : "");
            return false;
        }
    }
    if (o.botGames > 0 && !o.watch) {
        o.headless = true;
        // The bot plays every mode through to its game overs; unless told otherwise it
        // plays the countdown mode, as the soak and figures recorded so far assume.
        if (!o.mode) o.mode = GameMode::TIMED;
        // The stand-in ad network takes wall-clock time to load; the bot's frames take
        // next to none, so its adverts load at once unless the caller says otherwise.
        setenv("BLOCKPUZZLE_ADS_LOAD_DELAY", "0", 0);
        // Short adverts: the bot watches every revive video to its end, and the minutes
        // of game time in adverts are of no interest to a run of a thousand games.
        setenv("BLOCKPUZZLE_ADS_VIDEO_SECONDS", "1", 0);
        setenv("BLOCKPUZZLE_ADS_INTERSTITIAL_SECONDS", "0.5", 0);
    }
    return true;
}

// One run of the game: its options, the game, where its input comes from (a script, the
// bot) and the figures of its frames.
struct Run {
    Options o;
    GameApp app;
    std::unique_ptr<eng::AudioDevice> audio;  // the window build's sound device, for the whole run
    drive::Script script;
    bool haveScript = false;
    std::unique_ptr<Bot> bot;
    Stats st;
    int rc = 0;
    std::string error;

    // One frame's input from the script or the bot; false once they have ended.
    bool feed(eng::FrameInput& in) {
        if (bot) {
            // Beside the bot the script only waits and writes; its end ends nothing.
            if (haveScript && !script.done()) {
                eng::FrameInput ignored;
                std::string unused;
                script.Next(ignored, unused);
            }
            return bot->Next(in);
        }
        if (haveScript) {
            if (!script.Next(in, error)) {
                if (!error.empty()) {
                    std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
                    rc = 2;
                }
                return false;
            }
        }
        return true;
    }
    bool finished() { return g_stop || app.quitRequested() || (o.frames >= 0 && st.ticked >= o.frames); }

    // A script's `dump FILE` and `prefs FILE` lines: the state, or what --print-prefs
    // would print, at that frame. A file that cannot be written is reported and the run
    // goes on, to end with code 1.
    void scriptOutput(const std::string& op, const std::string& path) {
        std::string why, text;
        if (op == "dump") {
            text = DumpState(app);
        } else {
            auto store = eng::PrefStore::ReadOnly(app.prefs().path(), why);
            if (!store) {
                std::fprintf(stderr, "blockpuzzle: script prefs %s: %s\n", path.c_str(), why.c_str());
                rc = 1;
                return;
            }
            text = prefstext::Listing(*store);
        }
        if (!eng::files::WriteOutput(path, text, why)) {
            std::fprintf(stderr, "blockpuzzle: script %s %s: %s\n", op.c_str(), path.c_str(), why.c_str());
            rc = 1;
        }
    }
};

// The script, the preference edits and the trace file, before the game starts: the exit
// code of a bad one, or 0.
int openInputs(Run& r) {
    const Options& o = r.o;
    r.haveScript = !o.script.empty();
    if (r.haveScript && !r.script.Load(o.script, r.error)) {
        std::fprintf(stderr, "blockpuzzle: %s\n", r.error.c_str());
        return 2;
    }
    if (r.haveScript && o.botGames > 0)
        if (int line = r.script.firstInputLine()) {
            std::fprintf(stderr, "blockpuzzle: script line %d: beside --bot a script may only wait, dump and prefs\n",
                         line);
            return 2;
        }
    if (!o.setPrefs.empty() && !prefstext::LoadEdits(o.setPrefs, r.o.prefEdits, r.error)) {
        std::fprintf(stderr, "blockpuzzle: --set-prefs: %s\n", r.error.c_str());
        return 2;
    }
    if (!o.trace.empty() && !eng::trace::Open(o.trace, r.error)) {
        std::fprintf(stderr, "blockpuzzle: %s\n", r.error.c_str());
        return 1;
    }
    return 0;
}

void saveScreenshot(Run& r, bool saved) {
    if (saved) return;
    std::fprintf(stderr, "blockpuzzle: cannot write the screenshot %s\n", r.o.screenshot.c_str());
    r.rc = 1;
}

// Headless: every frame is ticked at once, one after the other; the screenshot, if asked
// for, is drawn off screen at the end.
void runHeadless(Run& r) {
    while (!r.finished()) {
        eng::FrameInput in;
        if (!r.feed(in)) break;
        r.app.Tick(in);
        ++r.st.ticked;
    }
    if (!r.o.screenshot.empty()) {
        auto canvas = std::make_unique<eng::sdl::OffscreenCanvas>(r.o.width, r.o.height);
        canvas->Draw(r.app.scene());
        ++r.st.drawn;
        saveScreenshot(r, canvas->SavePNG(r.o.screenshot));
    }
}

// What the first frame does not wait for, once it is on the screen: the window's icon
// and the sound device (opening it probes the sound system, and nothing sounds before
// the music starts a second in). The sounds are made when first played, on the sound
// device's own thread. What the silent stand-in was asked to play meanwhile (the music, a
// level's start sound) goes on on the device.
void afterFirstPresent(Run& r, eng::sdl::SdlWindow& window) {
    r.audio = eng::sdl::OpenMixerAudio();
    eng::SilentAudio& before = eng::Audio::builtinSilent();
    eng::AudioDevice& dev = *r.audio;
    dev.SetSfxMuted(before.sfxMuted());
    dev.SetMusicMuted(before.musicMuted());
    dev.SetSfxVolume(before.sfxVolume());
    dev.SetMusicVolume(before.musicVolume());
    if (!before.musicName().empty()) {
        dev.PlayMusic(eng::synth::Get(before.musicName()), before.musicLooping());
        if (before.musicPaused()) dev.PauseMusic();
    }
    // A sound of the first frame (a level's start) comes that frame late, not never.
    for (const std::string& name : before.played())
        if (eng::synth::Has(name)) dev.PlayOneShot(eng::synth::Get(name));
    before.clear();
    eng::Audio::setCurrent(r.audio.get());
    int side = 0;
    const std::vector<std::uint8_t> icon = WindowIcon(side);
    window.SetIcon(icon, side, side);
}

// In a window: 60 ticks a second on the wall clock, a frame drawn only when something
// visible changed, and idle stretches slept through. False when no window could be opened.
bool runWindow(Run& r) {
    const Options& o = r.o;
    GameApp& app = r.app;
    Stats& st = r.st;
    eng::sdl::SdlWindow window("Block Puzzle", o.width, o.height);
    if (!window.ok()) {
        std::fprintf(stderr, "blockpuzzle: cannot open a window: %s (try --headless)\n",
                     window.error().empty() ? "no display" : window.error().c_str());
        return false;
    }
    eng::sdl::InstallDesktopHostActions();
    using clock = std::chrono::steady_clock;
    const auto tick = std::chrono::microseconds(16667);
    auto next = clock::now();
    bool scriptDone = false;
    bool drew = false;
    // A signal ends a sleep no later than this (seconds).
    constexpr double kLongestSleep = 0.5;
    while (!r.finished()) {
        eng::FrameInput in;
        if (!window.Poll(in)) break;
        // The app's background and foreground notices go with the frame's input (the day's
        // game writes them to its log).
        if (int change = window.appStateChange()) in.appState = change;
        if (!scriptDone && !r.feed(in)) {
            scriptDone = true;
            if (r.haveScript || r.bot) break;
        }
        double cpu0 = o.stats ? cpuNow() : 0;
        app.Tick(in);
        ++st.ticked;
        if (o.stats) st.tick(o.frames);
        drew = window.PresentIfChanged(app.scene());
        if (drew) ++st.drawn;
        if (o.stats) st.frame(cpuNow() - cpu0, drew);
        if (drew && !r.audio) afterFirstPresent(r, window);
        next += tick;
        auto now = clock::now();
        // Idle (nothing drawn, no update, tween, routine or advert event due for a
        // while): sleep until the next event or the tick before the next due thing,
        // then make up the ticks slept through, so that game time keeps pace with the
        // clock exactly as when ticking all along. Scripts and the bot tick each frame.
        const double idle = (!drew && !r.haveScript && !r.bot) ? app.idleFor() : 0;
        if (idle > 2.0 / 60 && next > now && !r.finished()) {
            auto wake = next + std::chrono::duration_cast<clock::duration>(
                                   std::chrono::duration<double>(std::min(idle, kLongestSleep) - 1.0 / 60));
            if (wake > next && window.WaitEvent(std::chrono::duration<double>(wake - now).count())) {
                now = clock::now();
                while (next + tick <= now && !r.finished()) {  // the ticks slept through
                    app.Tick(eng::FrameInput{});
                    ++st.ticked;
                    if (o.stats) st.tick(o.frames);
                    next += tick;
                }
            }
            now = clock::now();
        }
        if (next > now) std::this_thread::sleep_for(next - now);
        else if (now - next > std::chrono::milliseconds(250)) next = now;  // we fell behind: don't sprint
    }
    if (!o.screenshot.empty()) {
        window.Present(app.scene());
        saveScreenshot(r, window.SavePNG(o.screenshot));
    }
    st.drawCalls = window.drawCalls();
    st.redrawnShare = window.redrawnShare();
    eng::host::setActions({});  // the clipboard and the opener go with the window
    return true;
}

// The bot's figures of the run.
void printBotSummary(const Bot& bot, double secs) {
    std::printf("mode: %s\n", GameModeName(GameController::gameMode));
    std::printf("games: %d\ndrops: %ld\ndrops per second: %.0f\nmean score: %.1f\n", bot.games(), bot.drops(),
                secs > 0 ? bot.drops() / secs : 0.0, bot.meanScore());
    if (GameController::gameMode == GameMode::CLASSIC)
        if (GlobalVariables* gv = GlobalVariables::_globalVariables) std::printf("level reached: %d\n", gv->_txtlevel);
    std::printf("skills used: %d\nskills bought with stars: %d\nskill videos: %d\n", bot.skillsUsed(),
                bot.skillsBought(), bot.skillVideos());
    if (bot.gameSecondsLimit() > 0) std::printf("games played to their end past the bound: %d\n", bot.gamesCut());
    if (bot.pointsPerDrop() > 0) std::printf("points a drop: %.2f\n", bot.pointsPerDrop());
    if (const eng::Scene* sc = eng::Scene::currentOrNull()) {
        const double t = sc->unscaledTime();
        std::printf("game time: %.1f s\ndrops per game second: %.2f\n", t, t > 0 ? bot.drops() / t : 0.0);
    }
}

// The end of a run: the state dump, the game's shutdown, the trace file and the store.
void finish(Run& r) {
    if (!r.o.dumpState.empty() && !eng::files::WriteOutput(r.o.dumpState, DumpState(r.app), r.error)) {
        std::fprintf(stderr, "blockpuzzle: --dump-state: %s\n", r.error.c_str());
        r.rc = 1;
    }
    r.app.Shutdown();
    if (!r.o.trace.empty()) {
        eng::trace::Close();
        if (!eng::trace::Ok()) {
            std::fprintf(stderr, "blockpuzzle: --trace: cannot write %s in full\n", r.o.trace.c_str());
            r.rc = 1;
        }
    }
    // A file of the data folder that could not be written (a saved game's position file)
    // was reported when it happened: said once more at exit, and not a success.
    if (int n = eng::files::FailedWrites()) {
        std::fprintf(stderr, "blockpuzzle: %d write%s to the data folder failed (the last: %s)\n", n, n == 1 ? "" : "s",
                     eng::files::LastWriteError().c_str());
        if (r.rc == 0) r.rc = 1;
    }
    // Changes the store could not take are lost: said once more at exit, and not a success.
    if (r.app.prefs().unsaved()) {
        std::fprintf(stderr, "blockpuzzle: this run's changes to the profile were not saved (%s)\n",
                     r.app.prefs().lastError().c_str());
        if (r.rc == 0) r.rc = 1;
    }
    eng::Audio::setCurrent(nullptr);
    r.audio.reset();
    if (r.o.stats) printStats(r.st);
}

// What the game was asked to print must reach its reader: a standard output that cannot
// be written (a full disk, a closed file) fails the run like any other output.
int finishStdout(int rc) {
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed) return rc;
    std::fprintf(stderr, "blockpuzzle: cannot write the standard output%s%s\n", errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    return rc == 0 ? 1 : rc;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    // One malloc arena for every thread: the start-up painters and the advert worker
    // would each keep an arena of their own, whose freed blocks stay resident and add up
    // over thousands of games (a headless run grew by megabytes). The caller's
    // MALLOC_ARENA_MAX still wins.
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 1);
#endif
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    // Pictures of 64 KiB and more get pages of their own, given back the moment they go.
    // Left to itself the allocator raises this bound to the largest block freed so far
    // (a window-sized picture), and from then on pictures of a screen gone leave holes in
    // its heap that stay resident. The caller's MALLOC_MMAP_THRESHOLD_ still wins.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    std::string error;
    auto parsed = ParseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        return 2;
    }
    if (parsed->help) {
        std::fputs(UsageText(), stdout);
        return finishStdout(0);
    }
    if (parsed->printPrefs) return finishStdout(printPrefs(*parsed));
    if (!prepareOptions(*parsed)) return 2;
    // Read while the store and the scenes are: the text needs it first at the scenes' end.
    eng::sdl::Renderer::LookUpFontsAhead();

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    Run r;
    r.o = *parsed;
    if (int code = openInputs(r)) return code;
    if (!r.app.Init(r.o, r.error)) {
        std::fprintf(stderr, "blockpuzzle: %s\n", r.error.c_str());
        eng::trace::Close();
        return 1;
    }
    if (r.o.botGames > 0) {
        r.bot = std::make_unique<Bot>(r.o.seed.value_or(1), r.o.botGames, /*pickFirstMode=*/!r.o.watch || r.o.mode,
                                      r.o.botPerson  ? BotSkill::Person
                                      : r.o.botPlans ? BotSkill::Plan
                                                     : BotSkill::Greedy);
        r.bot->setGameSecondsLimit(r.o.botGameSeconds);
    }
    const auto wallStart = std::chrono::steady_clock::now();
    r.script.onOutput = [&r](const std::string& op, const std::string& path) { r.scriptOutput(op, path); };

    if (r.o.headless) runHeadless(r);
    else if (!runWindow(r)) return 1;

    if (r.bot)
        printBotSummary(*r.bot, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
    finish(r);
    return finishStdout(r.rc);
}
