// The game as a process: the data folder and store, the art, the scene data, the main
// scene and the shell's screens; start-up ends on the mode selection, or, with a mode
// given, goes on as that mode's button does. Depends on the engine, game/scene, the shell.
#include "app/GameApp.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/PrefsText.hpp"
#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/net.hpp"
#include "engine/res.hpp"
#include "engine/synth.hpp"
#include "engine/sdl/Renderer.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/lang/Localization.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/online/HttpController.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/SelectMode.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/shell/stack/StackManager.hpp"

namespace fs = std::filesystem;

std::string GameApp::DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/blockpuzzle";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/blockpuzzle";
    return ".blockpuzzle";
}

namespace {
// --mode: what the selection screen's button of that mode does.
void StartOnMode(GameMode mode) {
    SelectMode* sel = nullptr;
    if (StackManager* sm = StackManager::instance)
        for (auto it = sm->WindowStack.rbegin(); it != sm->WindowStack.rend() && !sel; ++it)
            if (*it) sel = (*it)->Get<SelectMode>();
    if (!sel) {
        SelectMode::StartMode(mode);
        return;
    }
    switch (mode) {
        case GameMode::TIMED: sel->OnTimedButtonPressed(); break;
        case GameMode::BLAST: sel->OnBlastButtonPressed(); break;
        default: sel->OnClassicButtonPressed(); break;
    }
}
}  // namespace

bool GameApp::Init(const Options& o, std::string& error) {
    std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the data folder " + dir + ": " + ec.message();
        return false;
    }
    eng::files::setPersistentDataPath(dir);
    // Sounds made once are kept here for the next start (made only when a device plays
    // them: a headless run writes nothing).
    eng::synth::SetCacheFolder(dir + "/sounds");
    prefs_ = std::make_unique<eng::PrefStore>(dir + "/prefs.sqlite");
    eng::PrefStore::setCurrent(prefs_.get());
    // --set-prefs: in the store and on disk before anything reads the profile.
    if (!o.prefEdits.empty() && !prefstext::Apply(*prefs_, o.prefEdits)) {
        error = "--set-prefs: the store did not take the changes (" + prefs_->lastError() + ")";
        return false;
    }
    if (o.seed) {
        GameRandom::seed(*o.seed);
        eng::ParticleEffect::seedCosmetic(*o.seed);
    }

    // The leaderboard settings: the data folder's file, then the command line.
    OnlineSettings online;
    if (!online.LoadFile(dir + "/" + HttpController::kSettingsFile, error)) return false;
    if (o.leaderboardBase) online.leaderboardBase = *o.leaderboardBase;
    if (o.timeBase) online.timeBase = *o.timeBase;
    if (o.token) online.token = *o.token;
    if (!online.Check(error)) return false;
    HttpController::settings = online;
    HttpController::Reset();

    auto& data = SceneData::current();
    if (!data.Load(SceneData::defaultAssetsDir())) {
        error = data.error;
        return false;
    }
    if (!Localization::Load(SceneData::defaultAssetsDir() + "/lang", error)) return false;
    scene_ = std::make_unique<eng::Scene>();
    eng::Scene::setCurrent(scene_.get());
    scene_->AddSystem(&eng::TweenSystem::instance());
    // Requests of an earlier game in this process die with its scene.
    eng::net::Http::instance().Clear();
    eng::net::Http::instance().setFrameWait(o.headless ? 0.1 : 0);
    scene_->AddSystem(&eng::net::Http::instance());
    eng::InputSystem::instance().Reset();
    eng::InputSystem::instance().Attach(*scene_);
    eng::host::setScreen({o.width, o.height});
    // The desktop has no reachability probe: the game counts as online unless told it is
    // not (to try the rating and advert paths without a network).
    const char* offline = std::getenv("BLOCKPUZZLE_OFFLINE");
    std::string off = offline ? offline : "";
    if (!off.empty() && off != "0" && off != "1")
        eng::log::Error("BLOCKPUZZLE_OFFLINE: expected 0 or 1, got \"" + off + "\"; keeping the default (online)");
    eng::host::setReachability(off == "1" ? eng::host::Reachability::NotReachable
                                          : eng::host::Reachability::ViaLocalAreaNetwork);

    static bool artDrawn = false;  // the art is drawn once a process
    if (!artDrawn) {
        RegisterGameArt();
        for (auto& s : ArtNineSlices()) eng::sdl::Renderer::SetDefaultNineSlice(s.path, s.border);
        artDrawn = true;
    }
    {
        // The pictures of the first screens are painted together, once they are built.
        eng::res::PaintBatch paint;
        RegisterTemplates();
        RegisterShellScreens();
        BuildMainScene();  // ends on the mode selection
        if (o.mode) StartOnMode(*o.mode);
    }
    tracedScreens_.clear();
    tracedPopups_.clear();
    traceScreens();
    return true;
}

void GameApp::Tick(const eng::FrameInput& in) {
    // What the frame saves goes to the disk in one commit, as the frame ends.
    eng::PrefStore::FrameHold hold(prefs_.get());
    // The background and foreground notices reach the game before the frame's input.
    if (in.appState != 0) scene_->SendApplicationPause(in.appState < 0);
    {
        // Pictures first shown by this frame's screens are painted together, while the
        // frame ends; the drawing waits for them.
        eng::res::PaintBatch paint;
        scene_->Tick(1.f / 60.f, in);
    }
    ++frames_;
    traceScreens();
    // Every kStateTraceFrames frames the whole state, as one hash: two runs that should
    // play alike can be told apart at the first such frame where they do not.
    if (frames_ % kStateTraceFrames == 0 && eng::trace::Enabled())
        eng::trace::Event("state", std::to_string(frames_) + " " + StateHash(*this));
}

namespace {
// What left `before` and what came into `now` (both bottom first), name by name: one
// `closing` line per screen gone (the top one first), then one `opening` line per screen
// come (the bottom one first).
void traceChanges(std::vector<std::string>& before, const std::vector<std::string>& now, const char* opening,
                  const char* closing) {
    std::vector<std::string> left = now;  // each name of `now` not matched yet
    std::vector<std::string> gone;
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        auto m = std::find(left.begin(), left.end(), *it);
        if (m != left.end()) left.erase(m);
        else gone.push_back(*it);
    }
    for (const auto& n : gone) eng::trace::Event(closing, n);
    for (const auto& n : left) eng::trace::Event(opening, n);
    before = now;
}
}  // namespace

// The trace's `open` / `close` (screens on the stack) and `popup` / `hide` (the popups
// shown) lines, from what the frame changed.
void GameApp::traceScreens() {
    if (!eng::trace::Enabled()) return;
    std::vector<std::string> screens;
    if (StackManager* sm = StackManager::instance) screens = sm->ScreenNames();
    std::reverse(screens.begin(), screens.end());
    std::vector<std::string> popups = ShownPopups();
    std::reverse(popups.begin(), popups.end());
    traceChanges(tracedScreens_, screens, "open", "close");
    traceChanges(tracedPopups_, popups, "popup", "hide");
}

bool GameApp::quitRequested() const { return eng::host::quitRequested(); }

void GameApp::Shutdown() {
    if (shut_ || !scene_) return;
    shut_ = true;
    scene_->SendApplicationQuit();
    if (prefs_) prefs_->Save();
}
