// The game as a process: sets up the store, the art, the scene data and the main scene,
// and ticks one frame at a time. The backends (window or headless) drive it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Options.hpp"
#include "engine/prefs.hpp"
#include "engine/scene.hpp"

class GameApp {
public:
    // Returns false with a message in `error` when the game cannot start.
    bool Init(const Options& o, std::string& error);
    void Tick(const eng::FrameInput& in);
    // Unscaled seconds before a tick can change anything (see Scene::idleFor).
    double idleFor() const { return scene_->idleFor(); }
    void Shutdown();  // app quit notices, final flush
    bool quitRequested() const;
    eng::Scene& scene() { return *scene_; }
    eng::PrefStore& prefs() { return *prefs_; }
    long framesTicked() const { return frames_; }
    static std::string DefaultDataDir();

private:
    std::unique_ptr<eng::PrefStore> prefs_;  // outlives the scene: OnDestroy may still write
    std::unique_ptr<eng::Scene> scene_;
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
