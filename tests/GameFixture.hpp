// A whole game on the headless backend for scenario tests: a fresh data folder, a fixed
// seed, the real store, the real scene and input path, 1/60 s frames.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Drive.hpp"
#include "app/GameApp.hpp"
#include "engine/components.hpp"
#include "engine/host.hpp"
#include "engine/res.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/Sfx.hpp"

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/blockpuzzle-test-XXXXXX";
        char* p = mkdtemp(tmpl);
        path = p ? p : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

class GameFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<GameApp> app;

    // Starts the game in `mode` and lets the first fill happen. `tutorialDone` starts
    // from a returning player's profile: the first boards laid and the mode helps seen.
    void StartGame(GameMode mode, std::uint32_t seed = 7, bool tutorialDone = true) {
        Sfx::clearHistory();
        if (tutorialDone) ReturningPlayer();
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = seed;
        o.mode = mode;
        std::string err;
        ASSERT_TRUE(app->Init(o, err)) << err;
        // Tick until the play screen has taken its first frame.
        for (int i = 0; i < 30 && !GamePlay::_gameplay; ++i) Frames(1);
        ASSERT_NE(GamePlay::_gameplay, nullptr) << "the play screen did not open";
    }
    // The app as a player starts it: no --mode, on the selection screen, after its first
    // frame.
    void LaunchOnSelection(std::uint32_t seed = 7) {
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = seed;
        std::string err;
        eng::host::Reset();
        ASSERT_TRUE(app->Init(o, err)) << err;
        Frames(1);
    }
    // A returning player's store: the first games' boards and help screens are behind them.
    void ReturningPlayer() {
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        pre.SetInt("leveltut", 1);
        pre.SetInt("timetut", 1);
        pre.SetInt("bombtut", 1);
        pre.SetInt("isHelpShown_TIMED", 1);
        pre.SetInt("isHelpShown_BLAST", 1);
        pre.Save();
    }
    void TearDown() override {
        if (app) app->Shutdown();
        app.reset();
    }

    void Frames(int n, eng::FrameInput in = {}) {
        for (int i = 0; i < n; ++i) {
            app->Tick(in);
            in = {};
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    GamePlay& gp() { return *GamePlay::_gameplay; }
    BlockShapeSpawner& spawner() { return *BlockShapeSpawner::_blockShape; }
    GlobalVariables& profile() { return *GlobalVariables::_globalVariables; }
    Block* cell(int r, int c) { return gp().cellAt(r, c); }
    ShapeInfo* shapeIn(int slot) {
        return BlockShapeSpawner::ShapeIn(spawner().ShapeContainers[static_cast<size_t>(slot)]);
    }

    void Fill(int r, int c, int colour = 1) {
        cell(r, c)->SetBlockImage(eng::res::LoadSprite("Sprites/" + std::to_string(colour)), 99);
    }
    void FillRowExcept(int r, std::initializer_list<int> skip) {
        for (int c = 0; c < 8; ++c)
            if (std::find(skip.begin(), skip.end(), c) == skip.end()) Fill(r, c);
    }
    void FillColumnExcept(int c, std::initializer_list<int> skip) {
        for (int r = 0; r < 8; ++r)
            if (std::find(skip.begin(), skip.end(), r) == skip.end()) Fill(r, c);
    }

    // Replaces the tray with shapes of the given ids (0 leaves a container empty) and
    // lets them take their first frame.
    void SetTray(std::initializer_list<int> ids) {
        auto& sp = spawner();
        for (size_t i = 0; i < sp.ShapeContainers.size(); ++i)
            if (ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp.ShapeContainers[i]))
                eng::Scene::current().Destroy(s->gameObject());
        Frames(1);
        size_t i = 0;
        for (int id : ids) {
            if (id > 0) sp.CreateShapeWithID(sp.ShapeContainers[i], id);
            ++i;
        }
        Frames(1);
    }

    // Plays pointer events, one a frame.
    void PlayEvents(const std::vector<eng::PointerInput>& ev) {
        for (auto& e : ev) {
            eng::FrameInput in;
            in.pointer.push_back(e);
            app->Tick(in);
        }
    }
    // Drops through real pointer events, one event a frame; returns false when the
    // script could not be built.
    bool Drop(int slot, int row, int col) {
        std::string err;
        auto ev = drive::DropEvents(slot, row, col, err);
        EXPECT_FALSE(ev.empty()) << err;
        PlayEvents(ev);
        return !ev.empty();
    }
    // A pointer down and up on the shown object of that name; false when there is none.
    bool Tap(const std::string& name) {
        std::string err;
        auto ev = drive::TapEvents(name, err);
        EXPECT_FALSE(ev.empty()) << err;
        PlayEvents(ev);
        return !ev.empty();
    }
    // The back key, in one frame.
    void Back() {
        eng::FrameInput in;
        in.backKey = true;
        app->Tick(in);
    }
    // Lifts the shape in `slot` and holds it where it would land on (row, col), without
    // letting go.
    bool Hold(int slot, int row, int col) {
        std::string err;
        auto ev = drive::DropEvents(slot, row, col, err);
        EXPECT_FALSE(ev.empty()) << err;
        if (ev.empty()) return false;
        ev.pop_back();  // the release
        PlayEvents(ev);
        return true;
    }
    int filledCount() {
        int n = 0;
        for (Block* b : gp().blockGrid) n += b->isFilled ? 1 : 0;
        return n;
    }
    int countSound(const std::string& name) {
        int n = 0;
        for (auto& s : Sfx::history()) n += s == name;
        return n;
    }
};

// Shape ids of the catalogue used by the tests.
namespace shapes {
inline constexpr int Single = 1, DominoH = 2, DominoV = 3, I3H = 4, I3V = 5, Square2 = 10, I4H = 11, I4V = 12, I5H = 13,
                     I5V = 14, Square3 = 28;
}
