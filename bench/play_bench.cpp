// Benchmarks of play on a whole headless game (fresh data folder, fixed seed, 1/60 s
// frames): the move check on an empty, a half-full and a nearly full board (targets
// under 5 us each), an idle frame with the board shown (under 50 us), and the frames of
// a five-line clear and of a rocket chain over a full board (the heaviest under 0.5 ms
// each), and the per-drop item step of Blast mode on a board full of bombs (under
// 0.5 ms), and the frames of two skills: the bomb's blast over a full 3x3 of items and
// the exchange of the tray (the heaviest under 0.5 ms each); a frame at rest in Level and
// Blast mode, and the bot's drops per second in each mode. Run them on a Release build.
// Depends on: app (GameApp, drive), game/core, Google Benchmark.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Bot.hpp"
#include "app/Drive.hpp"
#include "app/GameApp.hpp"
#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "game/core/Block.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/shell/audio/Sfx.hpp"

namespace {

namespace shape {
constexpr int DominoH = 2, I3V = 5, Square2 = 10, I5H = 13, I5V = 14, Square3 = 28;
}

// A returning player's game in a temporary data folder, past its first deal.
class BenchGame {
public:
    explicit BenchGame(GameMode mode, std::uint32_t seed = 7,
                       const std::vector<std::pair<std::string, int>>& keys = {}) {
        char tmpl[] = "/tmp/blockpuzzle-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        dir_ = tmpl;
        {
            eng::PrefStore pre(dir_ + "/prefs.sqlite");
            pre.SetInt("leveltut", 1);
            pre.SetInt("timetut", 1);
            pre.SetInt("bombtut", 1);
            for (const auto& [k, v] : keys) pre.SetInt(k, v);
            pre.Save();
        }
        Sfx::clearHistory();
        app_ = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir_;
        o.seed = seed;
        o.mode = mode;
        if (!app_->Init(o, error_)) {
            app_.reset();
            return;
        }
        Frames(72);  // 1.2 s: the board is laid and the tray dealt
    }
    ~BenchGame() {
        if (app_) app_->Shutdown();
        app_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return app_ != nullptr; }
    const std::string& error() const { return error_; }
    GameApp& app() { return *app_; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_->Tick({});
    }
    GamePlay& gp() { return *GamePlay::_gameplay; }
    BlockShapeSpawner& spawner() { return *BlockShapeSpawner::_blockShape; }
    void Fill(int r, int c) { gp().cellAt(r, c)->SetBlockImage(eng::res::LoadSprite("Sprites/1"), 99); }

    // The tray holds exactly these shapes (0: the container stays empty).
    void SetTray(std::vector<int> ids) {
        auto& sp = spawner();
        for (eng::Object* c : sp.ShapeContainers)
            if (ShapeInfo* s = BlockShapeSpawner::ShapeIn(c)) eng::Scene::current().Destroy(s->gameObject());
        Frames(1);
        for (size_t i = 0; i < ids.size() && i < sp.ShapeContainers.size(); ++i)
            if (ids[i] > 0) sp.CreateShapeWithID(sp.ShapeContainers[i], ids[i]);
        Frames(1);
    }
    std::vector<eng::Ref<ShapeInfo>> Tray() {
        std::vector<eng::Ref<ShapeInfo>> out;
        for (eng::Object* c : spawner().ShapeContainers)
            if (ShapeInfo* s = BlockShapeSpawner::ShapeIn(c)) out.push_back(s);
        return out;
    }
    // Drops through real pointer events, one a frame; returns false if it could not.
    bool Drop(int slot, int row, int col) {
        std::string err;
        auto ev = drive::DropEvents(slot, row, col, err);
        for (auto& e : ev) {
            eng::FrameInput in;
            in.pointer.push_back(e);
            app_->Tick(in);
        }
        return !ev.empty();
    }

private:
    std::string dir_, error_;
    std::unique_ptr<GameApp> app_;
};

// ---------------------------------------------------------------- the move check ----

enum Board { Empty, HalfFull, NearlyFull, NearlyFullNoFit };

void BM_CanExistingBlocksPlaced(benchmark::State& state) {
    const Board board = static_cast<Board>(state.range(0));
    BenchGame g(GameMode::CLASSIC);
    if (!g.ok()) {
        state.SkipWithError(g.error().c_str());
        return;
    }
    bool expected = true;
    switch (board) {
        case Empty: g.SetTray({shape::I5H, shape::I5V, shape::Square3}); break;
        case HalfFull:
            // A checkerboard: 32 holes, none with an empty neighbour, so no tray shape
            // fits and every hole is tried with every shape.
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if ((r + c) % 2 == 0) g.Fill(r, c);
            g.SetTray({shape::DominoH, shape::I3V, shape::Square2});
            expected = false;
            break;
        case NearlyFull:
        case NearlyFullNoFit:
            // Full but for six lone holes and a 2x2 hole in the last corner: only the
            // square fits, and only there, at the end of the scan.
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) g.Fill(r, c);
            for (auto [r, c] :
                 {std::pair{0, 0}, {1, 3}, {2, 6}, {3, 1}, {4, 4}, {5, 2}, {6, 6}, {6, 7}, {7, 6}, {7, 7}})
                g.gp().cellAt(r, c)->isFilled = false;
            if (board == NearlyFull) {
                g.SetTray({shape::I5H, shape::I5V, shape::Square2});
            } else {
                g.SetTray({shape::I5H, shape::I5V, shape::Square3});
                expected = false;
            }
            break;
    }
    std::vector<eng::Ref<ShapeInfo>> tray = g.Tray();
    if (tray.size() != 3 || g.gp().CanExistingBlocksPlaced(tray) != expected) {
        state.SkipWithError("the board was not set up as meant");
        return;
    }
    if (board == NearlyFull && g.gp().CanExistingBlocksPlaced({tray[0], tray[1]})) {
        state.SkipWithError("the long lines must not fit anywhere");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(g.gp().CanExistingBlocksPlaced(tray));
}
BENCHMARK(BM_CanExistingBlocksPlaced)
    ->ArgName("board")
    ->Arg(Empty)
    ->Arg(HalfFull)
    ->Arg(NearlyFull)
    ->Arg(NearlyFullNoFit)
    ->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------- frames ------------

// The play screen with the board and a full tray, nothing moving.
void BM_IdleFrame(benchmark::State& state) {
    BenchGame g(GameMode::CLASSIC);
    if (!g.ok()) {
        state.SkipWithError(g.error().c_str());
        return;
    }
    g.Frames(120);  // let every slide and fade settle
    if (g.gp().blockGrid.size() != 64 || g.Tray().size() != 3) {
        state.SkipWithError("the board or the tray is not shown");
        return;
    }
    for (auto _ : state) g.app().Tick({});
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// A frame with the board at rest, in Level and in Blast mode (the target: at most
// 0.3 us): nothing moves, nothing is due, the frame only has to find that out.
void BM_FrameAtRest(benchmark::State& state) {
    BenchGame g(static_cast<GameMode>(state.range(0)));
    if (!g.ok()) {
        state.SkipWithError(g.error().c_str());
        return;
    }
    g.Frames(300);  // every slide, fade and first flicker over
    for (auto _ : state) g.app().Tick({});
}
BENCHMARK(BM_FrameAtRest)
    ->ArgName("mode")
    ->Arg(static_cast<int>(GameMode::CLASSIC))
    ->Arg(static_cast<int>(GameMode::BLAST))
    ->Unit(benchmark::kNanosecond);

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The bot as `--bot 200 --seed 1 --mode M` plays it (fresh data folder, the same ad
// settings), in one mode per run: drops per second of wall time (the target: at least
// 20000 in each mode). The drop and game counts show it played the same games.
void BM_BotDrops(benchmark::State& state) {
    const auto mode = static_cast<GameMode>(state.range(0));
    const int games = static_cast<int>(state.range(1));
    setenv("BLOCKPUZZLE_ADS_LOAD_DELAY", "0", 0);
    setenv("BLOCKPUZZLE_ADS_VIDEO_SECONDS", "1", 0);
    setenv("BLOCKPUZZLE_ADS_INTERSTITIAL_SECONDS", "0.5", 0);
    long drops = 0, ticks = 0;
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        char tmpl[] = "/tmp/blockpuzzle-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const std::string dir = tmpl;
        {
            Sfx::clearHistory();
            GameApp app;
            Options o;
            o.headless = true;
            o.dataDir = dir;
            o.seed = 1;
            o.mode = mode;
            std::string error;
            if (!app.Init(o, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            Bot bot(1, games, /*pickFirstMode=*/true, BotSkill::Greedy);
            const double cpu0 = threadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            for (long frames = 0; frames < 50'000'000; ++frames) {
                eng::FrameInput in;
                if (!bot.Next(in)) break;
                app.Tick(in);
                ++ticks;
            }
            const auto t1 = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            seconds += std::chrono::duration<double>(t1 - t0).count();
            cpuSeconds += threadCpuSeconds() - cpu0;
            drops += bot.drops();
            state.counters["games"] = bot.games();
            state.counters["drops"] = static_cast<double>(bot.drops());
            app.Shutdown();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    state.counters["drops_per_s"] = seconds > 0 ? static_cast<double>(drops) / seconds : 0;
    state.counters["frames_per_drop"] = drops > 0 ? static_cast<double>(ticks) / static_cast<double>(drops) : 0;
    // The same over the CPU time of the thread that plays (a shared machine's load aside).
    state.counters["drops_per_cpu_s"] = cpuSeconds > 0 ? static_cast<double>(drops) / cpuSeconds : 0;
}
BENCHMARK(BM_BotDrops)
    ->ArgNames({"mode", "games"})
    ->Args({static_cast<int>(GameMode::CLASSIC), 200})
    ->Args({static_cast<int>(GameMode::TIMED), 200})
    ->Args({static_cast<int>(GameMode::BLAST), 200})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Times the next byFrame.size() frames one by one, each into its own list; returns their
// sum in microseconds, or -1 when `firstFrameOk` says the first frame was not the one meant.
double TimeFrames(BenchGame& g, std::vector<std::vector<double>>& byFrame,
                  const std::function<bool()>& firstFrameOk = {}) {
    double total = 0;
    for (size_t i = 0; i < byFrame.size(); ++i) {
        auto t0 = std::chrono::steady_clock::now();
        g.app().Tick({});
        auto t1 = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        byFrame[i].push_back(us);
        total += us;
        if (i == 0 && firstFrameOk && !firstFrameOk()) return -1;
    }
    return total;
}

// One drop completes five rows: the frame on which all five start clearing and the 40
// after it, timed one by one. Time is the sum of those frames. Counters: the heaviest
// frame (the frame of the clear whose median over the runs is highest), the median of all
// frames, and the single slowest frame seen (that one includes the machine's jitter).
void BM_FiveLineClearFrames(benchmark::State& state) {
    constexpr int kTimed = 41;
    std::vector<std::vector<double>> byFrame(kTimed);
    for (auto _ : state) {
        BenchGame g(GameMode::CLASSIC);
        if (!g.ok()) {
            state.SkipWithError(g.error().c_str());
            return;
        }
        g.SetTray({shape::I5V, 0, 0});
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c) g.Fill(r, c);
        if (!g.Drop(0, 0, 7)) {
            state.SkipWithError("the drop could not be scripted");
            return;
        }
        g.Frames(5);  // the after-drop step comes 0.1 s after the release
        // The first timed frame starts the five lines.
        double total = TimeFrames(g, byFrame, [&] { return g.gp().TotalBreakingLines == 5; });
        if (total < 0) {
            state.SkipWithError("the drop did not start five lines on the expected frame");
            return;
        }
        state.SetIterationTime(total * 1e-6);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::vector<double> all;
    double heaviest = 0;
    int heaviestAt = 0;
    for (int i = 0; i < kTimed; ++i) {
        auto& v = byFrame[static_cast<size_t>(i)];
        all.insert(all.end(), v.begin(), v.end());
        double m = median(v);
        if (m > heaviest) {
            heaviest = m;
            heaviestAt = i;
        }
    }
    if (all.empty()) return;
    state.counters["heaviest_frame_us"] = heaviest;
    state.counters["heaviest_frame_index"] = heaviestAt;
    state.counters["median_frame_us"] = median(all);
    state.counters["slowest_seen_us"] = *std::max_element(all.begin(), all.end());
}
BENCHMARK(BM_FiveLineClearFrames)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// The per-drop item step of Blast mode on a half-full board with a bomb on every other
// occupied cell: every bomb counts down, the schedule runs. The counters go back to 9
// between steps (outside the timing), so no bomb ends the game.
void BM_BlastItemStep(benchmark::State& state) {
    BenchGame g(GameMode::BLAST);
    if (!g.ok()) {
        state.SkipWithError(g.error().c_str());
        return;
    }
    std::vector<Block*> bombs;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            g.Fill(r, c);
            if ((r + c) % 2 == 0) {
                rules::ConvertToBomb(*g.gp().cellAt(r, c), 9);
                bombs.push_back(g.gp().cellAt(r, c));
            }
        }
    g.Frames(1);
    for (auto _ : state) {
        rules::UpdateBlockCount(g.gp());
        state.PauseTiming();
        for (Block* b : bombs) b->bombCounter = 9;
        state.ResumeTiming();
    }
    state.counters["bombs"] = static_cast<double>(bombs.size());
}
BENCHMARK(BM_BlastItemStep)->Unit(benchmark::kMicrosecond);

// A rocket chain over a full board: every cell filled, a rocket on every cell of the
// diagonal, and one drop completes the top row, whose rocket sets off the rest. The frame
// of the drop's clear and the 90 after it are timed one by one; the counter is the
// heaviest frame (by its median over the runs).
void BM_RocketChainFrames(benchmark::State& state) {
    constexpr int kTimed = 91;
    std::vector<std::vector<double>> byFrame(kTimed);
    for (auto _ : state) {
        BenchGame g(GameMode::CLASSIC);
        if (!g.ok()) {
            state.SkipWithError(g.error().c_str());
            return;
        }
        g.SetTray({shape::DominoH, 0, 0});
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (!(r == 0 && c >= 6)) g.Fill(r, c);
        for (int k = 0; k < 8; ++k) rules::ConvertToItemRocket(*g.gp().cellAt(k, k));
        if (!g.Drop(0, 0, 6)) {
            state.SkipWithError("the drop could not be scripted");
            return;
        }
        g.Frames(5);
        state.SetIterationTime(TimeFrames(g, byFrame) * 1e-6);
        int empty = 0;
        for (Block* b : g.gp().blockGrid) empty += b->isFilled ? 0 : 1;
        state.counters["cells_cleared"] = empty;
    }
    double heaviest = 0;
    for (auto& v : byFrame) {
        std::sort(v.begin(), v.end());
        if (!v.empty()) heaviest = std::max(heaviest, v[v.size() / 2]);
    }
    state.counters["heaviest_frame_us"] = heaviest;
}
BENCHMARK(BM_RocketChainFrames)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- skills ------------

// Taps the shown object `name` through the pointer path: the press now, the release on
// the frame the caller times. Returns the release, or nothing when there is no object.
std::optional<eng::PointerInput> PressOn(BenchGame& g, const std::string& name) {
    std::string err;
    auto ev = drive::TapEvents(name, err);
    if (ev.size() != 2) return std::nullopt;
    eng::FrameInput in;
    in.pointer.push_back(ev[0]);
    g.app().Tick(in);
    return ev[1];
}

// The frame of `release` and the ones after it, timed one by one (as TimeFrames).
double TimeFramesFrom(BenchGame& g, const eng::PointerInput& release, std::vector<std::vector<double>>& byFrame) {
    double total = 0;
    for (size_t i = 0; i < byFrame.size(); ++i) {
        eng::FrameInput in;
        if (i == 0) in.pointer.push_back(release);
        auto t0 = std::chrono::steady_clock::now();
        g.app().Tick(in);
        auto t1 = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        byFrame[i].push_back(us);
        total += us;
    }
    return total;
}

double HeaviestMedian(std::vector<std::vector<double>>& byFrame) {
    double heaviest = 0;
    for (auto& v : byFrame) {
        std::sort(v.begin(), v.end());
        if (!v.empty()) heaviest = std::max(heaviest, v[v.size() / 2]);
    }
    return heaviest;
}

// The bomb skill on a full board: armed through its button, then a tap on a cell whose
// 3x3 holds only items (three stars, three barriers, three bombs). The tap's frame and
// the 40 after it are timed; the counter is the heaviest frame (its median over runs).
void BM_BombSkillBlastFrames(benchmark::State& state) {
    constexpr int kTimed = 41;
    std::vector<std::vector<double>> byFrame(kTimed);
    for (auto _ : state) {
        BenchGame g(GameMode::CLASSIC, 7, {{"_skillbomb", 5}, {"_Firstbomb", 1}, {"_unlockSkill2", 3}});
        if (!g.ok()) {
            state.SkipWithError(g.error().c_str());
            return;
        }
        g.Frames(30);  // the bar's unlocks (1.5 s after it shows)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) g.Fill(r, c);
        for (int r = 2; r <= 4; ++r)
            for (int c = 2; c <= 4; ++c) {
                Block* b = g.gp().cellAt(r, c);
                if (r == 2) b->SetBlockImage(eng::res::LoadSprite("Sprites/3star"), 99);
                else if (r == 3) b->ConvertToItemchan();
                else rules::ConvertToBomb(*b, 9);
            }
        auto arm = PressOn(g, "BtnSkillBomb");
        if (!arm) {
            state.SkipWithError("no bomb button");
            return;
        }
        eng::FrameInput up;
        up.pointer.push_back(*arm);
        g.app().Tick(up);
        auto blast = g.gp()._sdBomb ? PressOn(g, "Block-3-3") : std::nullopt;
        if (!blast) {
            state.SkipWithError("the bomb did not arm");
            return;
        }
        state.SetIterationTime(TimeFramesFrom(g, *blast, byFrame) * 1e-6);
        int empty = 0;
        for (Block* b : g.gp().blockGrid) empty += b->isFilled ? 0 : 1;
        state.counters["cells_cleared"] = empty;
    }
    state.counters["heaviest_frame_us"] = HeaviestMedian(byFrame);
}
BENCHMARK(BM_BombSkillBlastFrames)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// The exchange skill: the tray's three shapes go and three single squares slide in; the
// tap's frame and the 30 after it (the slide and the move check) are timed.
void BM_ExchangeSkillFrames(benchmark::State& state) {
    constexpr int kTimed = 31;
    std::vector<std::vector<double>> byFrame(kTimed);
    for (auto _ : state) {
        BenchGame g(GameMode::CLASSIC, 7, {{"_raplace", 5}, {"_Firstraplace", 1}, {"_unlockSkill", 2}});
        if (!g.ok()) {
            state.SkipWithError(g.error().c_str());
            return;
        }
        g.Frames(30);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if ((r + c) % 3 != 0) g.Fill(r, c);  // a busy board for the move check
        auto tap = PressOn(g, "BtnSkillExchange");
        if (!tap) {
            state.SkipWithError("no exchange button");
            return;
        }
        state.SetIterationTime(TimeFramesFrom(g, *tap, byFrame) * 1e-6);
    }
    state.counters["heaviest_frame_us"] = HeaviestMedian(byFrame);
}
BENCHMARK(BM_ExchangeSkillFrames)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
