// The game in a browser: the same GameApp as the desktop's, driven by the browser's frame
// callback. The page (web/shell.html) mounts the saved data (IndexedDB) at /data before
// this runs and hands over the command line it made from the address (?seed=N,
// ?data=fresh) and the server's settings. Each frame ticks the game as many 60 Hz ticks
// as the clock asks for and draws only when something visible changed; while nothing is
// due for a while the frame callback stops until an event, a reply or the next due thing.
// After every flush of the store the data folder is written back to IndexedDB.
// The page's test interface (window.blockpuzzle) calls the functions at the end.
#include <emscripten.h>
#include <malloc.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Drive.hpp"
#include "app/GameApp.hpp"
#include "app/Options.hpp"
#include "app/PrefsText.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/sdl/MixerAudio.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "engine/trace.hpp"
#include "engine/web/WebHost.hpp"

namespace {

constexpr double kTick = 1.0 / 60;
constexpr const char* kTraceFile = "/tmp/trace.txt";

struct WebGame {
    GameApp app;
    std::unique_ptr<eng::sdl::SdlWindow> window;
    std::unique_ptr<eng::AudioDevice> audio;
    drive::Script script;
    bool scripted = false;  // a script from the page is running
    double next = 0;        // when the next tick is due (ms, the page's clock)
    bool paused = false;    // the frame callback is stopped while idle
    bool backKey = false;   // the browser's back button, for the next tick
    std::uint64_t flushed = 0;
    int scripts = 0;
    std::string dumped;
};
WebGame* g = nullptr;

// clang-format off
EM_JS(char*, bp_args, (), {
    const a = (Module.blockpuzzleArgs || []).join("\n");
    return stringToNewUTF8(a);
});
// clang-format on

// Writes the data folder back to IndexedDB; a write asked for while one runs follows it.
// clang-format off
EM_JS(void, bp_sync, (), {
    const s = Module.blockpuzzleSync || (Module.blockpuzzleSync = {running : false, again : false, waiters : []});
    if (s.running) { s.again = true; return; }
    s.running = true;
    FS.syncfs(false, (err) => {
        s.running = false;
        if (err) console.warn("blockpuzzle: saving to the browser's storage failed: " + err);
        if (s.again) { s.again = false; _blockpuzzle_sync_again(); return; }
        const w = s.waiters; s.waiters = [];
        for (const f of w) f();
    });
});
// clang-format on

// clang-format off
EM_JS(void, bp_wake_in, (double ms), {
    if (Module.blockpuzzleWakeTimer) clearTimeout(Module.blockpuzzleWakeTimer);
    Module.blockpuzzleWakeTimer = setTimeout(() => { Module.blockpuzzleWakeTimer = 0; _blockpuzzle_wake(); }, ms);
});
// clang-format on

// Frames drawn, when the first one was (ms on the page's clock) and the draw calls made
// so far, for the figures.
// clang-format off
EM_JS(void, bp_drawn, (double draws), {
    Module.blockpuzzleDraws = draws;
    Module.blockpuzzleDrawn = (Module.blockpuzzleDrawn || 0) + 1;
    if (Module.blockpuzzleDrawn === 1) Module.blockpuzzleFirstFrame = performance.now();
});
// clang-format on

// The game cannot start: the page says why (a bad ?seed=, say) instead of loading on.
// clang-format off
EM_JS(void, bp_failed, (const char* why), {
    if (Module.blockpuzzleFailed) Module.blockpuzzleFailed(UTF8ToString(why));
});
// clang-format on

// clang-format off
EM_JS(void, bp_ready, (), {
    if (Module.blockpuzzleReady) Module.blockpuzzleReady();
});
// clang-format on

void tickOnce(const eng::FrameInput& given) {
    eng::FrameInput in = given;
    if (g->scripted) {
        std::string error;
        eng::FrameInput scripted;
        if (!g->script.Next(scripted, error)) {
            g->scripted = false;
            if (!error.empty()) std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        } else {
            // The script's input comes first; what the player did this frame follows.
            scripted.pointer.insert(scripted.pointer.end(), in.pointer.begin(), in.pointer.end());
            scripted.keys.insert(scripted.keys.end(), in.keys.begin(), in.keys.end());
            scripted.backKey = scripted.backKey || in.backKey;
            if (in.wheel != 0) {
                scripted.wheel += in.wheel;
                scripted.wheelAt = in.wheelAt;
            }
            scripted.text += in.text;
            scripted.backspaces += in.backspaces;
            scripted.submit = scripted.submit || in.submit;
            if (!scripted.appState) scripted.appState = in.appState;
            in = std::move(scripted);
        }
    }
    g->app.Tick(in);
}

void afterTicks() {
    if (g->app.prefs().flushCount() != g->flushed) {
        g->flushed = g->app.prefs().flushCount();
        bp_sync();
    }
}

void frame() {
    const double now = emscripten_get_now();
    eng::FrameInput in;
    g->window->Poll(in);
    if (int change = g->window->appStateChange()) g->app.scene().SendApplicationPause(change < 0);
    if (g->backKey) {
        in.backKey = true;
        g->backKey = false;
    }
    // The ticks due by now: those slept through first, with no input, then this frame's.
    if (now - g->next > 250) g->next = now - kTick * 1000;  // fell far behind: no sprint
    int due = 0;
    while (g->next <= now && due < 16) {
        g->next += kTick * 1000;
        ++due;
    }
    const bool input = !in.pointer.empty() || !in.keys.empty() || in.backKey || in.wheel != 0 || !in.text.empty() ||
                       in.backspaces || in.submit || in.appState;
    if (due == 0 && input) {
        due = 1;  // input never waits for the next tick
        g->next += kTick * 1000;
    }
    for (int i = 0; i < due; ++i) tickOnce(i + 1 == due ? in : eng::FrameInput{});
    afterTicks();
    const bool drew = g->window->PresentIfChanged(g->app.scene());
    if (drew) bp_drawn(static_cast<double>(g->window->drawCalls()));
    // The sound device opens once the first whole frame is on the screen: making the
    // page's audio context takes a good part of a first frame's time, and nothing sounds
    // before the player's first touch anyway (the music starts a second after the start).
    if (drew && !g->audio && !g->window->renderer().picturesLeft()) {
        g->audio = eng::sdl::OpenMixerAudio();
        eng::Audio::setCurrent(g->audio.get());
    }
    // Idle: nothing drawn, nothing scripted and nothing due for a while. The callback
    // stops until the page has an event for it, a reply comes, or the due thing nears.
    const double idle = (!drew && !g->scripted && due > 0) ? g->app.idleFor() : 0;
    if (idle > 2.0 / 60) {
        g->paused = true;
        emscripten_pause_main_loop();
        bp_wake_in(std::min(idle, 0.5) * 1000 - 1000.0 / 60);
    }
}

std::vector<std::string> pageArgs() {
    char* raw = bp_args();
    std::vector<std::string> out{"blockpuzzle"};
    std::stringstream in(raw ? raw : "");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    free(raw);
    return out;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void blockpuzzle_wake() {
    if (!g || !g->paused) return;
    g->paused = false;
    emscripten_resume_main_loop();
}

EMSCRIPTEN_KEEPALIVE void blockpuzzle_sync_again() { bp_sync(); }

// The page's new size in device pixels (a resize, a rotation, another pixel ratio).
EMSCRIPTEN_KEEPALIVE void blockpuzzle_resize(int w, int h) {
    if (!g || !g->window || !g->window->window() || w < 1 || h < 1) return;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(g->window->window(), &cw, &ch);
    if (cw != w || ch != h) SDL_SetWindowSize(g->window->window(), w, h);
    blockpuzzle_wake();
}

EMSCRIPTEN_KEEPALIVE void blockpuzzle_back() {
    if (!g) return;
    g->backKey = true;
    blockpuzzle_wake();
}

// The page is hidden (0) or shown again (1): the game gets its pause notice at once (a
// hidden page gets no frames), and what it flushed then is written back.
EMSCRIPTEN_KEEPALIVE void blockpuzzle_visible(int shown) {
    if (!g) return;
    g->app.scene().SendApplicationPause(shown == 0);
    afterTicks();
    blockpuzzle_wake();
}

// The same JSON as --dump-state.
EMSCRIPTEN_KEEPALIVE const char* blockpuzzle_dump_state() {
    if (!g) return "";
    g->dumped = DumpState(g->app);
    return g->dumped.c_str();
}

// What --print-prefs prints, for the running store.
EMSCRIPTEN_KEEPALIVE const char* blockpuzzle_prefs() {
    if (!g) return "";
    std::string why;
    auto store = eng::PrefStore::ReadOnly(g->app.prefs().path(), why);
    g->dumped = store ? prefstext::Listing(*store) : "error: " + why;
    return g->dumped.c_str();
}

// Runs the lines of a --script from the next frame on. Returns "" or why it was refused.
EMSCRIPTEN_KEEPALIVE const char* blockpuzzle_script(const char* text) {
    if (!g) return "the game has not started";
    drive::Script s;
    std::string error;
    if (!s.Parse(text ? text : "", error)) {
        g->dumped = error;
        return g->dumped.c_str();
    }
    s.onOutput = [](const std::string& op, const std::string& path) {
        std::string why;
        std::string text = op == "dump" ? DumpState(g->app) : std::string(blockpuzzle_prefs());
        if (!eng::files::WriteOutput(path, text, why))
            std::fprintf(stderr, "blockpuzzle: script %s: %s\n", op.c_str(), why.c_str());
    };
    g->script = std::move(s);
    g->scripted = true;
    blockpuzzle_wake();
    g->dumped.clear();
    return "";
}

// The C heap in use (malloc's bytes handed out), for the memory figure: the WebAssembly
// memory's own size is mostly reserved up front.
EMSCRIPTEN_KEEPALIVE double blockpuzzle_heap_used() { return static_cast<double>(mallinfo().uordblks); }

EMSCRIPTEN_KEEPALIVE int blockpuzzle_script_running() { return g && g->scripted ? 1 : 0; }

// The trace lines since the start.
EMSCRIPTEN_KEEPALIVE const char* blockpuzzle_trace() {
    std::ifstream f(kTraceFile, std::ios::binary);
    if (!g) return "";
    g->dumped.assign(std::istreambuf_iterator<char>(f), {});
    return g->dumped.c_str();
}

}  // extern "C"

int main() {
    std::vector<std::string> args = pageArgs();
    args.push_back("--trace");
    args.push_back(kTraceFile);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string error;
    auto parsed = ParseOptions(static_cast<int>(args.size()), argv.data(), error);
    if (!parsed) {
        std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        bp_failed(error.c_str());
        return 2;
    }
    Options o = *parsed;
    if (!o.trace.empty() && !eng::trace::Open(o.trace, error)) {
        std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        bp_failed(error.c_str());
        return 1;
    }
    g = new WebGame;
    if (!g->app.Init(o, error)) {
        std::fprintf(stderr, "blockpuzzle: %s\n", error.c_str());
        bp_failed(error.c_str());
        return 1;
    }
    g->window = std::make_unique<eng::sdl::SdlWindow>("Block Puzzle", o.width, o.height);
    if (!g->window->ok()) {
        std::fprintf(stderr, "blockpuzzle: cannot draw in the page\n");
        bp_failed("cannot draw in the page");
        return 1;
    }
    // The canvas in device pixels from the start (SDL makes it the page's CSS size).
    blockpuzzle_resize(o.width, o.height);
    // The first frame shows the screen before its small pictures (icons, badges) are
    // painted: the next one, a frame later, paints and shows them.
    g->window->renderer().quickFirstDrawing = true;
    eng::web::InstallWebHostActions();
    g->flushed = g->app.prefs().flushCount();
    bp_sync();  // what Init wrote (a fresh profile, the settings)
    g->next = emscripten_get_now();
    bp_ready();
    emscripten_set_main_loop(frame, 0, 0);
    // The first frame now, not at the browser's next frame callback.
    frame();
    return 0;
}
