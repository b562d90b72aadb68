// Partial redraw against full redraw, frame by frame, on SDL's software renderer: one
// canvas keeps its pixels and draws only what changed, the other draws everything each
// frame; after every frame that the window would draw, the two must be the same pixel
// for pixel. The full redraw leaves every blend to SDL. The scenes: the bot through whole games from the selection
// screen (play with clears and items, the pause screen, the revive offer and its video, interstitials, the game-over
// screen, the banner), and a scripted Level game with a line clear of stars, a popup and the pause screen. A mismatch
// writes both pictures to the test's temporary folder.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/Bot.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"

#include <set>

namespace {

// Sets an environment variable for the test's lifetime.
struct EnvFor {
    std::string name;
    std::string old;
    bool had;
    EnvFor(const char* n, const char* v) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (had) old = o;
        setenv(n, v, 1);
    }
    ~EnvFor() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

}  // namespace

class PartialRedraw : public GameFixture {
protected:
    std::unique_ptr<eng::sdl::OffscreenCanvas> partial, whole;
    std::uint64_t drawnRevision = 0;
    int compared = 0, mismatches = 0, partialFrames = 0;
    int layerFrames = 0;  // frames drawn over the cached layer of what lay beneath

    void Canvases(int w, int h, bool alpha = true) {
        partial = std::make_unique<eng::sdl::OffscreenCanvas>(w, h, alpha);
        whole = std::make_unique<eng::sdl::OffscreenCanvas>(w, h, alpha);
        ASSERT_TRUE(partial->ok() && whole->ok());
        // The full redraw leaves every translucent fill to SDL: the partly redrawn canvas
        // blends those drawn straight onto it itself, and must still give SDL's pixels.
        whole->renderer().targetPixels = nullptr;
        drawnRevision = 0;
    }

    // Draws as the window does (only when the scene changed), and compares.
    void DrawAndCompare(const char* where) {
        eng::Scene& scene = app->scene();
        if (scene.revision() == drawnRevision) return;
        drawnRevision = scene.revision();
        partial->Draw(scene);
        whole->DrawAll(scene);
        if (!partial->renderer().redrewAll()) ++partialFrames;
        if (partial->renderer().layerItems() > 0) ++layerFrames;
        ++compared;
        const SDL_Surface* a = partial->surface();
        const SDL_Surface* b = whole->surface();
        long differ = 0;
        int fx = -1, fy = -1;
        for (int y = 0; y < a->h; ++y) {
            const auto* ra =
                reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch);
            const auto* rb =
                reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch);
            if (std::memcmp(ra, rb, static_cast<size_t>(a->w) * 4) == 0) continue;
            for (int x = 0; x < a->w; ++x)
                if (ra[x] != rb[x]) {
                    if (fx < 0) fx = x, fy = y;
                    ++differ;
                }
        }
        if (differ == 0) return;
        if (++mismatches <= 3) {
            const std::string stem = ::testing::TempDir() + "redraw-" + std::to_string(app->scene().frameCount());
            partial->SavePNG(stem + "-partial.png");
            whole->SavePNG(stem + "-whole.png");
            ADD_FAILURE() << where << ": frame " << app->scene().frameCount() << ": " << differ
                          << " pixels differ from a full redraw, the first at " << fx << "," << fy << " (" << stem
                          << "-*.png)";
        }
    }
    void FramesCompared(int n, const char* where) {
        for (int i = 0; i < n; ++i) {
            app->Tick({});
            DrawAndCompare(where);
        }
    }
    void EventsCompared(const std::vector<eng::PointerInput>& ev, const char* where) {
        for (auto& e : ev) {
            eng::FrameInput in;
            in.pointer.push_back(e);
            app->Tick(in);
            DrawAndCompare(where);
        }
    }
};

// The bot from the selection screen through whole Blast and Time games, every screen on
// the way; at a size whose scale is not a whole fraction, so positions round.
TEST_F(PartialRedraw, BotGamesThroughEveryScreenMatchAFullRedraw) {
    EnvFor load("BLOCKPUZZLE_ADS_LOAD_DELAY", "0");
    EnvFor video("BLOCKPUZZLE_ADS_VIDEO_SECONDS", "1");
    EnvFor inter("BLOCKPUZZLE_ADS_INTERSTITIAL_SECONDS", "0.5");
    for (GameMode mode : {GameMode::BLAST, GameMode::TIMED}) {
        SCOPED_TRACE(GameModeName(mode));
        if (app) app->Shutdown();
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = 5;
        GameController::gameMode = mode;  // the mode the bot picks on the selection screen
        std::string err;
        ASSERT_TRUE(app->Init(o, err)) << err;
        Canvases(360, 640);
        Bot bot(3, 2);
        std::set<std::string> seen;  // the screens and adverts on view along the way
        for (int frame = 0; frame < 9000; ++frame) {
            eng::FrameInput in;
            if (!bot.Next(in)) break;
            app->Tick(in);
            DrawAndCompare("bot");
            if (mismatches > 3) break;
            if (StackManager* sm = StackManager::instance)
                for (auto& n : sm->ScreenNames()) seen.insert(n);
            if (app->scene().Find("AdOverlay")) seen.insert("AdOverlay");
        }
        EXPECT_EQ(bot.games(), 2);
        for (const char* s : {"GameOver", "Paused", "AdOverlay"}) EXPECT_TRUE(seen.count(s)) << s << " never shown";
        EXPECT_GT(partialFrames, compared / 2) << "most frames should redraw only a part";
        EXPECT_GT(layerFrames, 0) << "no frame was drawn over a cached layer";
    }
    EXPECT_EQ(mismatches, 0);
}

// A Level game at the default window size: a drag over the board, a two-line clear with a
// star on it, the pause screen opened and closed, and back to the selection screen; on a
// surface with an alpha channel and on one without (a window's on X).
class PartialRedrawLevel : public PartialRedraw, public ::testing::WithParamInterface<bool> {};

TEST_P(PartialRedrawLevel, ScriptedLevelGameMatchesAFullRedraw) {
    StartGame(GameMode::CLASSIC);
    Canvases(540, 960, GetParam());
    FramesCompared(60, "level start");
    SetTray({shapes::Square2, shapes::Single, shapes::I3H});
    FillRowExcept(7, {0, 1});
    FillRowExcept(6, {0, 1});
    cell(7, 4)->SetBlockImage(eng::res::LoadSprite("Sprites/3star"), 99);
    FramesCompared(2, "filled");
    std::string err;
    auto ev = drive::DropEvents(0, 6, 0, err);
    ASSERT_FALSE(ev.empty()) << err;
    EventsCompared(ev, "drag and drop");
    FramesCompared(150, "clear");
    EventsCompared(drive::TapEvents("btnPause", err), "pause");
    FramesCompared(40, "paused");
    EventsCompared(drive::TapEvents("BtnPauseClose", err), "resume");
    FramesCompared(40, "resumed");
    EventsCompared(drive::TapEvents("btnPause", err), "pause again");
    FramesCompared(40, "paused again");
    EventsCompared(drive::TapEvents("BtnPauseHome", err), "home");
    FramesCompared(90, "selection");
    EXPECT_GT(partialFrames, 0);
    EXPECT_GT(layerFrames, 0) << "no frame was drawn over a cached layer";
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PartialRedrawLevel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Argb" : "WindowRgb"; });
