// The game as a process: sets up the store, the art, the scene data and the main scene,
// and ticks one frame at a time. The backends (window or headless) drive it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.hpp"
#include "engine/prefs.hpp"
#include "engine/scene.hpp"
#include "game/daily/DailyWorld.hpp"

class GameApp {
public:
    // Returns false with a message in `error` when the game cannot start.
    bool Init(const Options& o, std::string& error);
    void Tick(const eng::FrameInput& in);
    // Unscaled seconds before a tick can change anything (see Scene::idleFor).
    double idleFor() const {
        if (pending_.what != Pending::None || (session_ == Session::Replay && !paused_)) return 0;
        return world_ ? world_->scene().idleFor() : scene_->idleFor();
    }
    void Shutdown();  // app quit notices, final flush
    bool quitRequested() const;
    // The scene on view: the day's game or a replay while one runs (each a world of its
    // own, game/daily), the game's main scene otherwise.
    eng::Scene& scene() { return world_ ? world_->scene() : *scene_; }

    // The day's game and the replay viewer.
    enum class Session { Normal, Daily, Replay };
    Session session() const { return session_; }
    const daily::World* dailyWorld() const { return world_.get(); }
    const daily::Log& dailyLog() const { return log_; }
    bool dailyCounts() const { return counts_; }
    int replaySpeed() const { return speed_; }
    bool replayPaused() const { return paused_; }
    double replayProgress() const;
    eng::PrefStore& prefs() { return *prefs_; }
    long framesTicked() const { return frames_; }
    static std::string DefaultDataDir();

private:
    std::unique_ptr<eng::PrefStore> prefs_;  // outlives the scene: OnDestroy may still write
    std::unique_ptr<eng::Scene> scene_;
    Options opts_;
    std::string dir_;

    // What a button asked for, done at the start of the next frame (a world cannot be
    // torn down from inside its own frame).
    struct Pending {
        enum What { None, Start, Resume, Watch } what = None;
        std::string day;
        std::uint32_t seed = 0;
        bool counts = false;
        std::string text;
    } pending_;
    Session session_ = Session::Normal;
    GameMode modeBefore_ = GameMode::CLASSIC;  // the main scene's mode, back after the day's game
    std::unique_ptr<daily::World> world_;
    daily::Log log_;       // the log being written (the day's game) or watched
    bool counts_ = false;  // the day's first game: its log is kept and sent
    std::FILE* logFile_ = nullptr;
    bool ended_ = false;                                   // the day's game is over (its end is written)
    std::size_t restEvents_ = 0;                           // events before the latest press (or back key)
    std::size_t pauseCut_ = static_cast<std::size_t>(-1);  // events kept if the game is left from its pause
    std::size_t replayNext_ = 0;
    int speed_ = 1;
    bool paused_ = false;
    eng::Ref<eng::Object> replayBar_;

    bool buildScene(bool startMode, std::string& error);
    void hookDaily();
    void leaveNormal();
    void backToNormal();
    void doPending();
    bool beginDaily(const std::string& day, std::uint32_t seed, bool counts, std::string& error);
    bool resumeDaily(std::string& error);
    bool beginReplay(const std::string& text, std::string& error);
    void tickDaily(const eng::FrameInput& in);
    void tickReplay(const eng::FrameInput& in);
    void writeLog(const std::string& text);
    void closeLog();
    void buildReplayBar();
    void showReplayBar();
    daily::World::Keys looks() const;
    long frames_ = 0;
    bool shut_ = false;
    // The screens and popups as last traced, bottom first.
    std::vector<std::string> tracedScreens_, tracedPopups_;
    void traceScreens();
};

// Writes the documented JSON state of the running game.
std::string DumpState(const GameApp& app);
// The state as one hash (FNV-1a of DumpState, 16 hex digits).
std::string StateHash(const GameApp& app);
// How often the trace gets a `state FRAME HASH` line.
inline constexpr long kStateTraceFrames = 600;
