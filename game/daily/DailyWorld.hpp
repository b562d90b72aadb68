// The daily game as a world of its own: a profile in memory that every player shares (a
// returning player's, with no skills, no quest shapes, no revive left and the helps
// seen), the day's seed, the main scene built as at start and Time mode's play screen
// opened by its button, with the daily rules on. The player's client, the replay viewer
// and the server's check all build it here, so they play the same game from the same
// input. Frames are 1/60 s, input is pointer events, the back key and the app's
// background and foreground notices; typed text is not part of a daily game.
// Limits: one world at a time in a process (the game's controllers are process-wide);
// no network inside it (its requests are never sent on).
// Depends on: the whole of game/ (the main scene), engine (scene, store, input, tweens).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/prefs.hpp"
#include "engine/scene.hpp"
#include "game/online/DailyRules.hpp"

namespace daily {

class World {
public:
    World() = default;
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Keys of the player's profile that change only looks and sound (language, sound and
    // music switches), copied into the shared profile.
    using Keys = std::vector<std::pair<std::string, eng::PrefStore::Value>>;
    // Builds the world in `scratch` (a folder of its own, emptied first: the play
    // screen's position files live there). False with `error` when it cannot.
    bool Build(std::uint32_t seed, const std::string& scratch, const Keys& looks, std::string& error);
    // One frame with this input (only what a log holds is used).
    void Tick(const eng::FrameInput& in);
    // The input of frame `frame` of a log, from its events starting at `next` (moved on).
    static eng::FrameInput InputAt(const Log& log, std::size_t& next, long frame);
    // The events of one frame's input (pointer, back key, background, foreground).
    static std::vector<Event> EventsOf(const eng::FrameInput& in, long frame);

    long frame() const { return frame_; }  // frames ticked
    bool over() const { return overFrame_ >= 0; }
    long overFrame() const { return overFrame_; }  // the frame the game-over screen opened
    long score() const;                            // the game's score (final once over)
    eng::Scene& scene() { return *scene_; }
    const eng::Scene& scene() const { return *scene_; }
    eng::PrefStore& prefs() { return *prefs_; }

private:
    std::unique_ptr<eng::PrefStore> prefs_;
    std::unique_ptr<eng::Scene> scene_;
    std::string scratch_;
    long frame_ = 0;
    long overFrame_ = -1;
    long finalScore_ = 0;
};

}  // namespace daily
