// The server's check of a daily game's log, on one core: the whole check (a new world,
// the log played again headless to its game-over screen, the score compared) of a
// typical game (a minute: the planning bot drops for 50 s, then the clock runs out), of
// the planning bot's whole game (it collects clocks: minutes of play), of a ten-minute
// log (a minute's play around nine minutes on the pause screen), and the cost of
// building the world alone. The goal: a ten-minute game checked in under 0.1 s of CPU.
// Counters: `checks_per_core_s` (checks a core does in a second of CPU), `frames` (per
// check), `cpu_us_per_frame`, `log_bytes`, `score`. Run it on a Release build.
// Depends on: game/daily (World, Verify), app/Drive (the drop's pointer events), Google
// Benchmark.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <time.h>
#include <deque>
#include <filesystem>
#include <string>

#include "app/BotPlan.hpp"
#include "app/Drive.hpp"
#include "engine/components.hpp"
#include "game/core/Block.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/ShapeInfo.hpp"
#include "game/daily/DailyVerify.hpp"
#include "game/daily/DailyWorld.hpp"

namespace {

const std::string kDay = "2027-01-02";
const std::uint32_t kSeed = 1472347369u;

double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string scratch() {
    char tmpl[] = "/tmp/blockpuzzle-daily-bench-XXXXXX";
    const char* p = ::mkdtemp(tmpl);
    return p ? std::string(p) : std::string("/tmp/blockpuzzle-daily-bench");
}

// The planning bot's drop for the board and tray on screen (it collects clocks, so its
// Time games last).
std::vector<eng::PointerInput> nextDrop() {
    GamePlay* gp = GamePlay::_gameplay;
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    if (!gp || !sp || gp->_checkNoTouch2Block) return {};
    botplan::Board board(8, 8);
    for (Block* b : gp->blockGrid)
        if (b->isFilled) board.Set(b->rowID, b->columnID, b->hasClock() ? botplan::Cell::Clock : botplan::Cell::Plain);
    std::vector<botplan::Shape> shapes(sp->ShapeContainers.size());
    std::vector<const botplan::Shape*> tray(shapes.size(), nullptr);
    for (size_t i = 0; i < sp->ShapeContainers.size(); ++i) {
        ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
        if (!s || !s->firstBlock.block) continue;
        if (auto* img = s->object().Get<eng::Image>(); img && !img->raycastTarget) continue;
        for (auto& q : s->ShapeBlocks)
            shapes[i].squares.push_back({q.rowID - s->firstBlock.rowID, q.columnID - s->firstBlock.columnID});
        tray[i] = &shapes[i];
    }
    botplan::Result plan = botplan::Plan(board, tray, botplan::Goal{false, true});
    if (plan.steps.empty()) return {};
    std::string err;
    const botplan::Placement& p = plan.steps.front();
    return drive::DropEvents(p.slot, p.row, p.column, err);
}

// A game played to its end with its log: the planning bot drops until `dropUntil` (a
// frame; then the clock runs out); with `pauseFrames`, the pause screen is opened after
// 20 s and closed that many frames later.
daily::Log play(long dropUntil, long pauseFrames) {
    daily::Log log;
    log.day = kDay;
    log.seed = kSeed;
    daily::World w;
    std::string err;
    if (!w.Build(kSeed, scratch(), {}, err)) return log;
    std::deque<eng::PointerInput> pending;
    int idle = 0;
    long pausedAt = -1;
    while (!w.over() && w.frame() < daily::kMaxFrames) {
        eng::FrameInput in;
        const long f = w.frame();
        if (pending.empty() && pauseFrames > 0 && pausedAt < 0 && f >= 1200) {
            for (auto& e : drive::TapEvents("btnPause", err)) pending.push_back(e);
            pausedAt = f;
        } else if (pending.empty() && pausedAt >= 0 && f == pausedAt + pauseFrames) {
            for (auto& e : drive::TapEvents("BtnPauseClose", err)) pending.push_back(e);
        } else if (pending.empty() && (pausedAt < 0 || f > pausedAt + pauseFrames) && f < dropUntil && ++idle >= 40) {
            idle = 0;
            for (auto& e : nextDrop()) pending.push_back(e);
        }
        if (!pending.empty()) {
            in.pointer.push_back(pending.front());
            pending.pop_front();
        }
        for (auto& e : daily::World::EventsOf(in, f)) log.events.push_back(e);
        w.Tick(in);
    }
    log.ended = w.over();
    log.endFrame = w.overFrame();
    log.score = w.score();
    return log;
}

void check(benchmark::State& state, const daily::Log& log) {
    if (!log.ended) {
        state.SkipWithError("the game to check did not end");
        return;
    }
    const std::string dir = scratch();
    daily::Bounds bounds;
    bounds.maxCpuSeconds = 60;
    double cpu = 0;
    long n = 0;
    for (auto _ : state) {
        const double c0 = cpuNow();
        daily::Verdict v = daily::Verify(log, kDay, kSeed, bounds, dir + "/v");
        cpu += cpuNow() - c0;
        ++n;
        if (!v.ok) {
            state.SkipWithError(v.error.c_str());
            break;
        }
    }
    state.counters["frames"] = static_cast<double>(log.endFrame);
    state.counters["score"] = static_cast<double>(log.score);
    state.counters["log_bytes"] = static_cast<double>(log.Text().size());
    state.counters["checks_per_core_s"] = cpu > 0 ? static_cast<double>(n) / cpu : 0;
    state.counters["cpu_us_per_frame"] =
        n > 0 && log.endFrame > 0 ? cpu / static_cast<double>(n) / static_cast<double>(log.endFrame) * 1e6 : 0;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A minute's game: drops for 50 s, then the clock runs out.
void BM_DailyCheckTypicalGame(benchmark::State& state) {
    static const daily::Log log = play(50 * 60, 0);
    check(state, log);
}
BENCHMARK(BM_DailyCheckTypicalGame)->Unit(benchmark::kMillisecond);

// The planning bot's whole game: it collects clocks and plays for minutes.
void BM_DailyCheckLongGame(benchmark::State& state) {
    static const daily::Log log = play(daily::kMaxFrames, 0);
    check(state, log);
}
BENCHMARK(BM_DailyCheckLongGame)->Unit(benchmark::kMillisecond);

// A minute's play around nine minutes on the pause screen: ten minutes of frames.
void BM_DailyCheckTenMinuteLog(benchmark::State& state) {
    static const daily::Log log = play(10L * 60 * 60, 9L * 60 * 60);
    check(state, log);
}
BENCHMARK(BM_DailyCheckTenMinuteLog)->Unit(benchmark::kMillisecond);

// The part of every check that does not depend on the log: the world and its play screen.
void BM_DailyWorldBuild(benchmark::State& state) {
    const std::string dir = scratch();
    for (auto _ : state) {
        daily::World w;
        std::string err;
        if (!w.Build(kSeed, dir + "/w", {}, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        w.Tick({});
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_DailyWorldBuild)->Unit(benchmark::kMillisecond);

}  // namespace
