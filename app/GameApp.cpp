// The game as a process: the data folder and store, the art, the scene data, the main
// scene and the shell's screens; start-up ends on the mode selection, or, with a mode
// given, goes on as that mode's button does. Depends on the engine, game/scene, the shell.
#include "app/GameApp.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/PrefsText.hpp"
#include "engine/components.hpp"
#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/net.hpp"
#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "engine/sdl/Renderer.hpp"
#include "engine/synth.hpp"
#include "engine/textlayout.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/lang/Localization.hpp"
#include "game/online/DailyClient.hpp"
#include "game/online/DailyRules.hpp"
#include "game/online/HttpController.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/SelectMode.hpp"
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
    // So are the pictures the first screens show (written when a start painted them).
    eng::res::UsePictureCache(dir + "/pictures.cache");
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

    opts_ = o;
    dir_ = dir;
    hookDaily();
    if (!buildScene(true, error)) return false;
    // A day's game left mid-way by a kill or a quit: resumed on its day, dropped after.
    if (!o.mode && !resumeDaily(error)) return false;
    return true;
}

bool GameApp::buildScene(bool startMode, std::string& error) {
    const Options& o = opts_;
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

    // Before the profile loads, which applies the options.
    AccessOptions::reducedMotionByFlag = o.reducedMotion;
    // The buttons make room for their labels (large text) by the font's own measures.
    if (!eng::GetTextMetrics()) eng::SetTextMetrics(eng::sdl::Renderer::FontMetrics());
    static bool slicesSet = false;  // the art is drawn once a process
    if (RegisterGameArtOnce() || !slicesSet) {
        for (auto& s : ArtNineSlices()) eng::sdl::Renderer::SetDefaultNineSlice(s.path, s.border);
        slicesSet = true;
    }
    {
        // The pictures of the first screens are painted together, once they are built.
        eng::res::PaintBatch paint;
        RegisterTemplates();
        RegisterShellScreens();
        BuildMainScene();  // ends on the mode selection
        if (startMode && o.mode) StartOnMode(*o.mode);
    }
    tracedScreens_.clear();
    tracedPopups_.clear();
    traceScreens();
    return true;
}

void GameApp::Tick(const eng::FrameInput& in) {
    // What the frame saves goes to the disk in one commit, as the frame ends.
    eng::PrefStore::FrameHold hold(prefs_.get());
    if (pending_.what != Pending::None) doPending();
    if (session_ == Session::Daily) return tickDaily(in);
    if (session_ == Session::Replay) return tickReplay(in);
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
    if (shut_ || (!scene_ && !world_)) return;
    shut_ = true;
    if (world_) {
        world_->scene().SendApplicationQuit();
        closeLog();
        world_.reset();
    } else {
        scene_->SendApplicationQuit();
    }
    if (prefs_) prefs_->Save();
    eng::res::SavePictureCache();
}

// ------------------------------------------------------------ the day's game -------
//
// The day's game is played in a world of its own (game/daily/DailyWorld), the one the
// server replays a log in: the main scene goes while it runs and comes back after. Every
// input event of a counted game is written to "daily/DAY.log" in the data folder as it
// is played (one line an event, flushed each frame), and its end line once the
// game-over screen opens; the log stays until the server has answered it.

namespace {
namespace P = eng::PlayerPrefs;
std::string readAll(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}
std::string topScreen() {
    StackManager* sm = StackManager::instance;
    if (!sm) return {};
    auto names = sm->ScreenNames();
    return names.empty() ? std::string() : names.front();
}
}  // namespace

void GameApp::hookDaily() {
    // A seeded run replays exactly: its daily clock (the status line's countdown) stands
    // still too, at --now or at the start of 2027-01-01 UTC.
    if (opts_.now || opts_.seed) {
        long long t = opts_.now ? *opts_.now : 1798761600LL;
        DailyClient::now = [t] { return t; };
    } else {
        DailyClient::now = nullptr;
    }
    DailyClient::startGame = [this](const std::string& day, std::uint32_t seed, bool counts) {
        pending_ = {Pending::Start, day, seed, counts, {}};
    };
    DailyClient::resumeGame = [this] { pending_ = {Pending::Resume, {}, 0, false, {}}; };
    DailyClient::watchReplay = [this](const std::string& text) { pending_ = {Pending::Watch, {}, 0, false, text}; };
}

daily::World::Keys GameApp::looks() const {
    daily::World::Keys k;
    for (const std::string& key : prefs_->Keys()) {
        if (key != "_language" && key.find("ound") == std::string::npos && key.find("usic") == std::string::npos)
            continue;
        if (auto kind = prefs_->KindOf(key)) {
            if (*kind == eng::PrefStore::Kind::Int) k.push_back({key, prefs_->GetInt(key)});
            else if (*kind == eng::PrefStore::Kind::Float) k.push_back({key, prefs_->GetFloat(key)});
            else k.push_back({key, prefs_->GetString(key)});
        }
    }
    return k;
}

void GameApp::doPending() {
    Pending p = std::move(pending_);
    pending_ = {};
    std::string error;
    bool ok = true;
    if (p.what == Pending::Start) ok = beginDaily(p.day, p.seed, p.counts, error);
    else if (p.what == Pending::Resume) ok = resumeDaily(error);
    else if (p.what == Pending::Watch) ok = beginReplay(p.text, error);
    if (!ok) {
        eng::log::Error("daily: " + error);
        eng::trace::Event("daily", "failed " + error);
        if (session_ != Session::Normal || !scene_) backToNormal();
    }
}

void GameApp::leaveNormal() {
    if (!scene_) return;
    modeBefore_ = GameController::gameMode;
    prefs_->Save();
    eng::net::Http::instance().Clear();
    scene_.reset();
    eng::Scene::setCurrent(nullptr);
}

void GameApp::backToNormal() {
    closeLog();
    world_.reset();
    session_ = Session::Normal;
    GameController::gameMode = modeBefore_;
    eng::files::setPersistentDataPath(dir_);
    eng::PrefStore::setCurrent(prefs_.get());
    std::string error;
    if (!scene_ && !buildScene(false, error)) eng::log::Error("cannot build the main scene again: " + error);
}

void GameApp::writeLog(const std::string& text) {
    if (!logFile_) return;
    if (std::fputs(text.c_str(), logFile_) < 0 || std::fflush(logFile_) != 0)
        eng::log::Error("daily: the log cannot be written: " + std::string(std::strerror(errno)));
}

void GameApp::closeLog() {
    if (logFile_) std::fclose(logFile_);
    logFile_ = nullptr;
}

bool GameApp::beginDaily(const std::string& day, std::uint32_t seed, bool counts, std::string& error) {
    if (!daily::ParseDay(day)) {
        error = "not a day: " + day;
        return false;
    }
    leaveNormal();
    log_ = daily::Log{};
    log_.day = day;
    log_.seed = seed;
    counts_ = counts;
    ended_ = false;
    restEvents_ = 0;
    pauseCut_ = static_cast<std::size_t>(-1);
    if (counts) {
        std::error_code ec;
        std::filesystem::create_directories(dir_ + "/daily", ec);
        const std::string path = dir_ + "/daily/" + day + ".log";
        logFile_ = std::fopen(path.c_str(), "wb");
        if (!logFile_) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        writeLog(log_.HeaderText());
        prefs_->SetString("daily_open", day);
        prefs_->Save();
    }
    world_ = std::make_unique<daily::World>();
    if (!world_->Build(seed, dir_ + "/daily/world", looks(), error)) return false;
    session_ = Session::Daily;
    eng::trace::Event("daily", std::string(counts ? "start " : "practice ") + day);
    return true;
}

bool GameApp::resumeDaily(std::string& error) {
    const std::string day = prefs_->GetString("daily_open");
    if (day.empty() || !daily::ParseDay(day)) return true;
    const std::string path = dir_ + "/daily/" + day + ".log";
    std::string why;
    auto log = daily::Log::Parse(readAll(path), why);
    if (day != DailyClient::Today() || !log || log->ended || log->day != day) {
        // Another day's game (or one that cannot be read) is over for good.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        prefs_->DeleteKey("daily_open");
        prefs_->Save();
        eng::trace::Event("daily", "discard " + day);
        return true;
    }
    // The game goes on from its last moment at rest: a press that had not ended, and the
    // pause it was left from, are not replayed.
    std::size_t keep = log->events.size();
    while (keep > 0 && log->events[keep - 1].kind != daily::Event::Up &&
           (log->events[keep - 1].kind == daily::Event::Down || log->events[keep - 1].kind == daily::Event::Move))
        --keep;
    const std::size_t cut = static_cast<std::size_t>(prefs_->GetInt("daily_cut", -1));
    if (prefs_->HasKey("daily_cut") && cut < keep) keep = cut;
    long resumeAt = keep == 0 ? 0 : log->events[keep - 1].frame + 1;
    if (keep < log->events.size()) resumeAt = std::max(resumeAt, 0L), resumeAt = log->events[keep].frame;
    log->events.resize(keep);
    if (!beginDaily(day, log->seed, true, error)) return false;
    log_.events = log->events;
    for (const auto& e : log_.events) writeLog(daily::Log::EventLine(e));
    prefs_->DeleteKey("daily_cut");
    prefs_->Save();
    std::size_t next = 0;
    while (world_->frame() < resumeAt) world_->Tick(daily::World::InputAt(log_, next, world_->frame()));
    restEvents_ = log_.events.size();
    eng::trace::Event("daily", "resume " + day + " " + std::to_string(resumeAt));
    return true;
}

void GameApp::tickDaily(const eng::FrameInput& in) {
    const long frame = world_->frame();
    if (!ended_) {
        auto events = daily::World::EventsOf(in, frame);
        std::string lines;
        for (const auto& e : events) {
            if (e.kind == daily::Event::Down || e.kind == daily::Event::Back) restEvents_ = log_.events.size();
            log_.events.push_back(e);
            lines += daily::Log::EventLine(e);
        }
        if (counts_ && !lines.empty()) writeLog(lines);
    }
    world_->Tick(in);
    ++frames_;
    const std::string top = topScreen();
    if (!ended_ && top == "Paused" && pauseCut_ == static_cast<std::size_t>(-1)) pauseCut_ = restEvents_;
    if (top == "GamePlay") pauseCut_ = static_cast<std::size_t>(-1);
    if (!ended_ && world_->over()) {
        ended_ = true;
        log_.ended = true;
        log_.endFrame = world_->overFrame();
        log_.score = world_->score();
        eng::trace::Event("daily", "end " + std::to_string(log_.score) + " frame " + std::to_string(log_.endFrame));
        if (counts_) {
            writeLog(daily::Log::EndLine(log_.endFrame, log_.score));
            closeLog();
            const long today = *daily::ParseDay(log_.day);
            const auto last = daily::ParseDay(prefs_->GetString("daily_day"));
            const int streak = daily::NextStreak(last ? *last : -10, prefs_->GetInt("daily_streak", 0), today);
            prefs_->SetString("daily_day", log_.day);
            prefs_->SetInt("daily_score", static_cast<std::int32_t>(log_.score));
            prefs_->SetInt("daily_streak", streak);
            prefs_->SetInt("daily_rank", 0);
            prefs_->SetString("daily_unsent", log_.day);
            prefs_->DeleteKey("daily_open");
            prefs_->Save();
        }
    }
    // Leaving the game (its game-over screen by any button, or Home on its pause screen)
    // goes back to the main scene. A game left from its pause waits for the same day.
    const bool left = top == "SelectMode" || top == "MainScreen" || (ended_ && top != "GameOver");
    if (left) {
        if (!ended_ && counts_ && pauseCut_ != static_cast<std::size_t>(-1)) {
            prefs_->SetInt("daily_cut", static_cast<std::int32_t>(pauseCut_));
            prefs_->Save();
        }
        eng::trace::Event("daily", ended_ ? "leave" : "left");
        backToNormal();
    }
}

// ------------------------------------------------------------ the replay viewer ----

double GameApp::replayProgress() const {
    if (!world_ || session_ != Session::Replay || log_.endFrame <= 0) return 0;
    return std::min(1.0, static_cast<double>(world_->frame()) / static_cast<double>(log_.endFrame));
}

bool GameApp::beginReplay(const std::string& text, std::string& error) {
    std::string why;
    auto log = daily::Log::Parse(text, why);
    if (!log || !log->ended) {
        error = "the replay cannot be read: " + (log ? std::string("it has no end") : why);
        return false;
    }
    leaveNormal();
    log_ = *log;
    counts_ = false;
    ended_ = false;
    replayNext_ = 0;
    speed_ = 1;
    paused_ = false;
    world_ = std::make_unique<daily::World>();
    if (!world_->Build(log_.seed, dir_ + "/daily/world", looks(), error)) return false;
    session_ = Session::Replay;
    buildReplayBar();
    eng::trace::Event("daily", "watch " + log_.day + " " + std::to_string(log_.score));
    return true;
}

// The viewer's bar over the top of the game: the progress, pause, speed and close. Its
// buttons are pressed by the player's own input, which the game never sees: the game
// gets the log's.
void GameApp::buildReplayBar() {
    eng::Object* canvas = world_->scene().Find("Canvas");
    if (!canvas) return;
    // Its images take no touches: the player's input never reaches the game.
    eng::Object* bar = ui::image(canvas, {.name = "ReplayBar",
                                          .sprite = "UI/button",
                                          .size = {1080, 150},
                                          .pos = {0, 885},
                                          .color = {0.05f, 0.05f, 0.15f, 0.92f}});
    const eng::Vec2 track{600, 24}, trackAt{-150, -45};
    ui::image(bar,
              {.name = "ReplayTrack", .sprite = "UI/button", .size = track, .pos = trackAt, .color = {1, 1, 1, 0.25f}});
    eng::Object* fill = ui::image(
        bar,
        {.name = "ReplayProgress", .sprite = "UI/button", .size = track, .pos = trackAt, .color = {1, 0.8f, 0.2f, 1}});
    if (auto* img = fill->Get<eng::Image>()) {
        img->fillMethod = eng::Image::Fill::Horizontal;
        img->setFillAmount(0);
    }
    const eng::Color gold{1, 0.8f, 0.2f, 1};
    ui::text(bar, {.name = "ReplayScore", .fontSize = 40, .size = {600, 60}, .pos = {-150, 20}});
    ui::text(bar, {.name = "BtnReplayPause", .value = "II", .fontSize = 56, .size = {130, 120}, .pos = {250, 0}});
    ui::text(
        bar,
        {.name = "BtnReplaySpeed", .value = "1x", .fontSize = 56, .size = {130, 120}, .pos = {380, 0}, .color = gold});
    ui::text(bar, {.name = "BtnReplayClose", .value = "X", .fontSize = 56, .size = {130, 120}, .pos = {490, 0}});
    replayBar_ = bar;
    showReplayBar();
}

void GameApp::showReplayBar() {
    eng::Object* bar = replayBar_.get();
    if (!bar) return;
    bar->SetAsLastSibling();
    if (eng::Object* f = bar->Find("ReplayProgress"))
        if (auto* img = f->Get<eng::Image>()) img->setFillAmount(static_cast<float>(replayProgress()));
    auto set = [bar](const char* name, const std::string& t) {
        if (eng::Object* o = bar->Find(name))
            if (auto* tx = o->Get<eng::Text>()) tx->setText(t);
    };
    set("ReplayScore", log_.day + "  " + std::to_string(world_->score()) + " / " + std::to_string(log_.score));
    set("BtnReplayPause", paused_ ? ">" : "II");
    set("BtnReplaySpeed", std::to_string(speed_) + "x");
}

void GameApp::tickReplay(const eng::FrameInput& in) {
    // The bar's buttons, by where the press lands on the canvas (the bar spans the top
    // 150 pixels: pause at x 745-875, speed 875-985, close 985-1080).
    bool close = in.backKey;
    for (const auto& p : in.pointer) {
        if (p.kind != eng::PointerInput::Down || p.position.y > 150) continue;
        if (p.position.x >= 985) close = true;
        else if (p.position.x >= 875) speed_ = speed_ == 1 ? 2 : speed_ == 2 ? 4 : 1;
        else if (p.position.x >= 745) paused_ = !paused_;
    }
    if (close) {
        eng::trace::Event("daily", "watch end");
        backToNormal();
        return;
    }
    if (!paused_)
        for (int i = 0; i < speed_ && !world_->over() && world_->frame() <= log_.endFrame; ++i)
            world_->Tick(daily::World::InputAt(log_, replayNext_, world_->frame()));
    ++frames_;
    showReplayBar();
}
