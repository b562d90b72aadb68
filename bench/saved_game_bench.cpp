// Benchmarks of the saved games on a whole headless game (fresh data folder, real
// store on disk): one save of a full board (capture, position file, every key and the
// store's flush) and one restore of it (position file, keys, laying it on the board).
// Target: under 2 ms each. Also the save that has to write its position file anew.
// Run them on a Release build.
// Depends on: app (GameApp), game/core, game/persist, Google Benchmark.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/GameApp.hpp"
#include "engine/files.hpp"
#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "game/core/Block.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/SavedGame.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/PlayRules.hpp"

namespace {

// A returning player's game of `mode` in a temporary data folder, its board full.
class SaveBench {
public:
    explicit SaveBench(GameMode mode) : mode_(mode) {
        char tmpl[] = "/tmp/blockpuzzle-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        dir_ = tmpl;
        {
            eng::PrefStore pre(dir_ + "/prefs.sqlite");
            for (const char* k : {"leveltut", "timetut", "bombtut", "isHelpShown_TIMED", "isHelpShown_BLAST"})
                pre.SetInt(k, 1);
            pre.Save();
        }
        app_ = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir_;
        o.seed = 7;
        o.mode = mode;
        std::string error;
        if (!app_->Init(o, error)) {
            app_.reset();
            return;
        }
        for (int i = 0; i < 72; ++i) app_->Tick({});
        Paint(0);
    }
    ~SaveBench() {
        if (app_) app_->Shutdown();
        app_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return app_ != nullptr && GamePlay::_gameplay; }

    // Every cell filled; `k` shifts every cell's colour, so that each save changes
    // every key. Time mode puts a clock on every third cell, Blast a bomb.
    void Paint(int k) {
        GamePlay::_gameplay->_rkBlockList.clear();
        int i = 0;
        for (Block* b : GamePlay::_gameplay->blockGrid) {
            b->SetBlockImage(eng::res::LoadSprite("Sprites/" + std::to_string((i + k) % 6 + 1)), i % 40);
            if (i % 3 == 0 && mode_ == GameMode::TIMED) rules::ConvertToTIMEE(*b, 9 - k % 2);
            if (i % 3 == 0 && mode_ == GameMode::BLAST) rules::ConvertToBomb(*b, 9 - k % 2);
            ++i;
        }
    }

private:
    GameMode mode_;
    std::string dir_;
    std::unique_ptr<GameApp> app_;
};

GameMode modeOf(const benchmark::State& st) {
    return st.range(0) == 1 ? GameMode::CLASSIC : st.range(0) == 2 ? GameMode::TIMED : GameMode::BLAST;
}

void BM_SaveFullBoard(benchmark::State& st) {
    SaveBench g(modeOf(st));
    if (!g.ok()) {
        st.SkipWithError("the game did not start");
        return;
    }
    int k = 0;
    for (auto _ : st) {
        st.PauseTiming();
        g.Paint(++k);
        st.ResumeTiming();
        if (!SavedGame::SaveMode(modeOf(st))) st.SkipWithError("the store refused the save");
    }
}
BENCHMARK(BM_SaveFullBoard)->Arg(1)->Arg(2)->Arg(3)->ArgName("mode")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same with the position file to write as well (the first save of a mode, or after
// the board moved): its write and the two syncs of the whole-file write come on top.
void BM_SaveFullBoardNewFile(benchmark::State& st) {
    SaveBench g(modeOf(st));
    if (!g.ok()) {
        st.SkipWithError("the game did not start");
        return;
    }
    int k = 0;
    for (auto _ : st) {
        st.PauseTiming();
        g.Paint(++k);
        eng::files::Delete(SavedGame::LayoutOf(modeOf(st)).file);
        st.ResumeTiming();
        if (!SavedGame::SaveMode(modeOf(st))) st.SkipWithError("the store refused the save");
    }
}
BENCHMARK(BM_SaveFullBoardNewFile)->Arg(2)->ArgName("mode")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RestoreFullBoard(benchmark::State& st) {
    const GameMode m = modeOf(st);
    SaveBench g(m);
    if (!g.ok()) {
        st.SkipWithError("the game did not start");
        return;
    }
    SavedGame::SaveMode(m);
    GameBoardGenerator& gen = *GameBoardGenerator::_gameboard;
    for (auto _ : st) {
        st.PauseTiming();
        g.Paint(1);  // a board other than the saved one
        st.ResumeTiming();
        switch (m) {
            case GameMode::CLASSIC: SavedGame::Load(gen), SavedGame::DelaySave(gen); break;
            case GameMode::TIMED: SavedGame::Loadtime(gen), SavedGame::DelaySavetime(gen); break;
            default: SavedGame::Loadbomb(gen), SavedGame::DelaySavebomb(gen); break;
        }
    }
}
BENCHMARK(BM_RestoreFullBoard)->Arg(1)->Arg(2)->Arg(3)->ArgName("mode")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
