// The server's check of a daily log.
#include "game/daily/DailyVerify.hpp"

#include <time.h>

#include <mutex>
#include <optional>

#include "engine/components.hpp"
#include "game/core/Block.hpp"
#include "game/core/GamePlay.hpp"
#include "game/daily/DailyWorld.hpp"

namespace daily {

namespace {
std::mutex g_one;  // one world at a time

// Counts the CPU time of the calling thread only, so time spent asleep or in other threads does
// not use up the bound.
double threadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Plays the log in a new world until its game-over screen, the frame after the log's
// end, `maxFrames` or the CPU bound.
// No one watches a check: the particles of clears and blasts, which only the renderer
// reads, are not made while it runs.
struct NoParticles {
    // The setting found on entry, put back on every way out of the replay, early returns included.
    bool was = eng::ParticleEffect::shown();
    NoParticles() { eng::ParticleEffect::setShown(false); }
    ~NoParticles() { eng::ParticleEffect::setShown(was); }
    NoParticles(const NoParticles&) = delete;
    NoParticles& operator=(const NoParticles&) = delete;
};

Verdict play(const Log& log, long maxFrames, double maxCpu, const std::string& scratch, bool watched) {
    // Taken before the world is declared, so the world is torn down while the lock is still held
    // and the next replay cannot start building in the middle of it.
    std::lock_guard<std::mutex> one(g_one);
    std::optional<NoParticles> unseen;
    if (!watched) unseen.emplace();
    Verdict v;
    const double start = threadCpu();
    World w;
    std::string error;
    if (!w.Build(log.seed, scratch, {}, error)) {
        v.error = "the server cannot replay games: " + error;
        return v;
    }
    // A log without an end runs to its last event; with no events either, last is 0 and a single
    // frame is played.
    const long last = log.ended ? log.endFrame : (log.events.empty() ? 0 : log.events.back().frame);
    std::size_t next = 0;
    // The frame count before a tick is the index of the input it takes, and the tick raises it by
    // one. A log ending on 100 should see the game end in the tick of index 99; index 100 is still
    // played, which shows a late end as frame 101.
    while (!w.over() && w.frame() <= last) {
        if (w.frame() >= maxFrames) {
            v.error = "the replay exceeds the bound of " + std::to_string(maxFrames) + " frames";
            break;
        }
        w.Tick(World::InputAt(log, next, w.frame()));
        // The clock is read once in 256 frames to keep the check cheap, so a replay can pass the
        // bound by up to that many frames before it stops.
        if ((w.frame() & 255) == 0 && threadCpu() - start > maxCpu) {
            v.error = "the replay exceeds the bound of " + std::to_string(maxCpu) + " s of CPU";
            break;
        }
    }
    v.frames = w.frame();
    v.score = w.score();
    // Read while the world still exists, since the cells go with it; with no play controller the
    // board stays empty.
    if (GamePlay* gp = GamePlay::_gameplay)
        for (Block* b : gp->blockGrid) v.board.push_back(b->isFilled ? b->kind() : std::string());
    v.cpuSeconds = threadCpu() - start;
    // InputAt moves next past whatever it feeds, so anything left here lies after the last frame
    // played.
    if (v.error.empty() && w.over() && next < log.events.size())
        v.error = "the log has input after its game ended (frame " + std::to_string(log.events[next].frame) + ")";
    v.ok = v.error.empty() && w.over();
    // Set only when nothing was reported before, so the first reason is the one that is kept.
    if (v.error.empty() && !w.over()) v.error = "the replay is not over at the log's end";
    if (v.ok && log.ended && w.overFrame() != log.endFrame) {
        v.ok = false;
        v.error = "the replay ends on frame " + std::to_string(w.overFrame()) + ", not on " +
                  std::to_string(log.endFrame) + " as the log says";
    }
    return v;
}
}  // namespace

// The header is compared first, as these tests cost nothing next to building a world, and the
// replay runs only for a log that passes them all. Each refusal returns at once with its own error
// and leaves the verdict's score and frames at 0.
Verdict Verify(const Log& log, const std::string& day, std::uint32_t seed, const Bounds& bounds,
               const std::string& scratch) {
    Verdict v;
    if (log.rules != kRulesVersion) {
        v.error = "the log was made under rules " + std::to_string(log.rules) + "; this server plays rules " +
                  std::to_string(kRulesVersion);
        return v;
    }
    if (log.day != day) {
        v.error = "the log is of another day (" + log.day + "; today is " + day + ")";
        return v;
    }
    if (log.seed != seed) {
        v.error = "the log's seed is not the seed of " + day;
        return v;
    }
    if (!log.ended) {
        v.error = "the log has no end: the game is not over";
        return v;
    }
    // An end exactly on the bound is allowed: the world is over by then, so the loop in play stops
    // before its own frame test.
    if (log.endFrame > bounds.maxFrames) {
        v.error = "the replay exceeds the bound of " + std::to_string(bounds.maxFrames) + " frames";
        return v;
    }
    v = play(log, bounds.maxFrames, bounds.maxCpuSeconds, scratch, /*watched=*/false);
    if (v.ok && v.score != log.score) {
        v.ok = false;
        v.error = "the replay scores " + std::to_string(v.score) + ", not the " + std::to_string(log.score) +
                  " the log claims";
    }
    return v;
}

// Skips the header tests and the score comparison of Verify, so callers compare the returned score
// themselves. The CPU bound of 1e9 seconds amounts to none, which leaves maxFrames as the working
// limit.
Verdict Replay(const Log& log, long maxFrames, const std::string& scratch, bool watched) {
    return play(log, maxFrames, 1e9, scratch, watched);
}

}  // namespace daily
