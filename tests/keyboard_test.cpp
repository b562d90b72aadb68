// Play without a pointer, on the headless backend through the frame's keys: a shape
// lifted by its number, moved by the arrows with the drag's own preview, dropped by
// Return or Space and put back by Escape; the focus going through the buttons a tap
// could reach, with its ring on view; and a whole game of each mode, from the selection
// screen to the game-over screen and home again, played by keys alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/keys.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/shell/KeyboardPlay.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"

namespace {

class Keyboard : public GameFixture {
protected:
    // One key in one frame, as a backend reports it.
    void Key(const std::string& name, bool shift = false) {
        eng::FrameInput in;
        eng::keys::Press(in, name, shift);
        app->Tick(in);
    }
    std::string focusName() {
        eng::Object* f = eng::InputSystem::instance().focused();
        return f ? f->name() : "";
    }
    std::string top() {
        StackManager* sm = StackManager::instance;
        auto names = sm ? sm->ScreenNames() : std::vector<std::string>{};
        return names.empty() ? "" : names.front();
    }
    // Tab until the focus is on `name` (at most one round of the screen's buttons).
    bool FocusOn(const std::string& name) {
        for (int i = 0; i < 80; ++i) {
            if (focusName() == name && eng::InputSystem::instance().focusShown()) return true;
            Key("Tab");
            if (KeyboardPlay* kp = KeyboardPlay::_keyboardPlay; kp && kp->heldSlot() >= 0) Key("Escape");
        }
        return false;
    }
    std::vector<int> previewCells() {
        std::vector<int> out;
        for (Block* b : gp().highlightingBlocks) out.push_back(b->rowID * 8 + b->columnID);
        return out;
    }
};

}  // namespace

TEST_F(Keyboard, KeyScriptLinesTakeAnyKeyBySdlName) {
    drive::Script s;
    std::string err;
    ASSERT_TRUE(
        s.Parse("key back\nkey Left\nkey return\nkey 1\nkey Tab\nkey Shift+Tab\nkey Keypad Enter\nkey Space\n", err))
        << err;
    const std::vector<std::vector<std::string>> want = {{},      {"Left"}, {"Return"},       {"1"},
                                                        {"Tab"}, {"Tab"},  {"Keypad Enter"}, {"Space"}};
    for (size_t i = 0; i < want.size(); ++i) {
        eng::FrameInput in;
        ASSERT_TRUE(s.Next(in, err)) << err;
        std::vector<std::string> got;
        for (auto& k : in.keys) got.push_back(k.name);
        EXPECT_EQ(got, want[i]) << "line " << i + 1;
        EXPECT_EQ(in.backKey, i == 0) << "line " << i + 1;
        EXPECT_EQ(in.submit, i == 2 || i == 6) << "line " << i + 1;  // Return ends a text field's editing
        EXPECT_EQ(!in.keys.empty() && in.keys[0].shift, i == 5) << "line " << i + 1;
    }
    for (const char* bad : {"key\n", "key NoSuchKey\n", "key Shift+\n"}) {
        drive::Script b;
        std::string why;
        EXPECT_FALSE(b.Parse(bad, why)) << bad;
        EXPECT_NE(why.find("script line 1"), std::string::npos) << why;
    }
}

TEST_F(Keyboard, ANumberLiftsTheShapeTheArrowsMoveItWithTheDragsPreviewAndReturnDropsIt) {
    StartGame(GameMode::CLASSIC);
    SetTray({shapes::DominoH, shapes::Square2, shapes::I3V});
    Key("1");
    ASSERT_EQ(gp().currentShape.get(), shapeIn(0));
    EXPECT_TRUE(gp()._checkNoTouch2Block);  // the touch lock, as a finger's lift sets it
    // On an empty board it starts at the middle, (3, 3), with the preview there.
    EXPECT_EQ(previewCells(), (std::vector<int>{3 * 8 + 3, 3 * 8 + 4}));
    Key("Right");
    Key("Down");
    Key("Down");
    EXPECT_EQ(previewCells(), (std::vector<int>{5 * 8 + 4, 5 * 8 + 5}));
    // The drag's preview at that place is the same.
    std::vector<int> byKey = previewCells();
    Key("Escape");
    ASSERT_EQ(gp().currentShape.get(), nullptr);
    EXPECT_EQ(top(), "GamePlay");  // Escape put the shape back; it did not pause
    Frames(40);
    ASSERT_TRUE(Hold(0, 5, 4));
    EXPECT_EQ(previewCells(), byKey);
    eng::FrameInput up;
    up.pointer.push_back({eng::PointerInput::Up, eng::InputSystem::instance().pointerPosition()});
    app->Tick(up);
    EXPECT_TRUE(cell(5, 4)->isFilled);
    EXPECT_EQ(gp().MoveCount, 1);

    // The next one by key, dropped with Space, where the cursor was left: (5, 4) is taken
    // now, so it starts at the nearest place where the 2x2 square fits.
    Frames(30);
    Key("2");
    ASSERT_EQ(gp().currentShape.get(), shapeIn(1));
    ASSERT_EQ(gp().highlightingBlocks.size(), shapeIn(1)->ShapeBlocks.size());
    const std::vector<int> at = previewCells();
    Key("Space");
    EXPECT_EQ(gp().currentShape.get(), nullptr);
    EXPECT_EQ(gp().MoveCount, 2);
    for (int i : at) EXPECT_TRUE(cell(i / 8, i % 8)->isFilled) << i;
    EXPECT_FALSE(gp()._checkNoTouch2Block);
}

TEST_F(Keyboard, ReturnWhereTheShapeDoesNotFitKeepsItHeldAndEdgesStopTheCursor) {
    StartGame(GameMode::CLASSIC);
    SetTray({shapes::I3H, 0, 0});
    Key("2");  // an empty container: nothing is lifted
    EXPECT_EQ(gp().currentShape.get(), nullptr);
    Key("1");
    for (int i = 0; i < 10; ++i) Key("Right");  // stops at the last column: the bar hangs off the board
    EXPECT_TRUE(gp().highlightingBlocks.empty());
    Key("Return");
    EXPECT_EQ(gp().currentShape.get(), shapeIn(0));  // still held
    EXPECT_EQ(countSound("blockNotPlaced"), 1);
    EXPECT_EQ(gp().MoveCount, 0);
    for (int i = 0; i < 2; ++i) Key("Left");
    EXPECT_EQ(gp().highlightingBlocks.size(), 3u);
    Key("Return");
    EXPECT_TRUE(cell(3, 5)->isFilled && cell(3, 6)->isFilled && cell(3, 7)->isFilled);
}

TEST_F(Keyboard, TabGoesFromTheShapesToTheButtonsAndBackAndTheFocusRingShowsWhereItIs) {
    StartGame(GameMode::CLASSIC);
    SetTray({shapes::DominoH, shapes::Square2, shapes::I3V});
    Key("Tab");
    EXPECT_EQ(gp().currentShape.get(), shapeIn(0));
    Key("Tab");
    EXPECT_EQ(gp().currentShape.get(), shapeIn(1));
    Key("Tab");
    EXPECT_EQ(gp().currentShape.get(), shapeIn(2));
    Key("Tab");  // past the last shape: the first button of the play screen
    EXPECT_EQ(gp().currentShape.get(), nullptr);
    auto& input = eng::InputSystem::instance();
    ASSERT_TRUE(input.focusShown());
    const std::vector<eng::Object*> buttons = input.Focusables();
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(input.focused(), buttons.front());
    // The ring sits on the button, a little larger.
    Frames(1);
    eng::Object* ring = nullptr;
    for (auto& r : eng::Scene::current().roots())
        if (r->Get<eng::Image>() && r->Get<eng::Image>()->sprite() && r->Get<eng::Image>()->sprite()->name == "focus")
            ring = r.get();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->Get<eng::Image>()->color().a, 1.f);
    EXPECT_EQ(ring->worldPosition().x, input.focused()->worldPosition().x);
    EXPECT_EQ(ring->worldPosition().y, input.focused()->worldPosition().y);
    EXPECT_GT(ring->size().x, input.focused()->size().x);
    // Through the buttons and round to the first shape again.
    for (size_t i = 1; i < buttons.size(); ++i) Key("Tab");
    EXPECT_EQ(input.focused(), buttons.back());
    Key("Tab");
    EXPECT_EQ(gp().currentShape.get(), shapeIn(0));
    // A touch hides the ring.
    Key("Escape");
    Key("Tab");
    Key("Escape");
    eng::FrameInput touch;
    touch.pointer.push_back({eng::PointerInput::Down, {540, 100}});
    touch.pointer.push_back({eng::PointerInput::Up, {540, 100}});
    app->Tick(touch);
    Frames(1);
    EXPECT_FALSE(input.focusShown());
    EXPECT_EQ(ring->Get<eng::Image>()->color().a, 0.f);
}

TEST_F(Keyboard, ThePauseButtonActsOnReturnAndAPopupTakesTheFocusFromWhatItCovers) {
    StartGame(GameMode::CLASSIC);
    ASSERT_TRUE(FocusOn("btnPause"));
    Key("Return");
    Frames(30);
    ASSERT_EQ(top(), "Paused");
    // The play screen's buttons and shapes are under the pause screen: out of reach.
    for (eng::Object* o : eng::InputSystem::instance().Focusables()) EXPECT_NE(o->name(), "btnPause");
    Key("1");
    EXPECT_EQ(gp().currentShape.get(), nullptr);
    ASSERT_TRUE(FocusOn("BtnPauseClose"));
    Key("Return");
    Frames(30);
    EXPECT_EQ(top(), "GamePlay");
}

// From the selection screen to the game-over screen and home, by keys alone: the mode's
// button by Tab and Return, every drop by a number and Return (the shape starts where it
// fits), the revive offer declined and the game-over screen left by their buttons.
TEST_F(Keyboard, AWholeGameOfEachModeIsPlayedByKeysAlone) {
    struct Case {
        const char* button;
        const char* screen;
        GameMode mode;
        std::uint32_t seed;
    } cases[] = {{"btn-classic", "GamePlay", GameMode::CLASSIC, 3},
                 {"btn-timed", "GamePlay8", GameMode::TIMED, 5},
                 {"btn-blast", "GamePlay8", GameMode::BLAST, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ReturningPlayer();
        LaunchOnSelection(c.seed);
        Frames(30);
        ASSERT_TRUE(FocusOn(c.button));
        Key("Return");
        Frames(90);
        ASSERT_EQ(top(), c.screen);
        ASSERT_EQ(GameController::gameMode, c.mode);
        int drops = 0, frames = 0;
        bool over = false;
        while (!over && frames < 60 * 600) {
            const std::string t = top();
            if (t == "GameOver") {
                over = true;
                break;
            }
            GamePlayUI* ui = GamePlayUI::_gameplayui;
            if (ui && ui->_poupRive && ui->_poupRive->activeInHierarchy()) {
                if (FocusOn("btnNoThanks")) Key("Return");
                Frames(30);
                frames += 30;
                continue;
            }
            if (!GamePlay::_gameplay) {  // between two play screens (a level passed, a revive)
                Frames(20);
                frames += 20;
                continue;
            }
            bool dropped = false;
            for (const char* k : {"1", "2", "3"}) {
                const int before = gp().MoveCount;
                Key(k);
                if (!GamePlay::_gameplay || !gp().currentShape) continue;
                Key("Return");
                if (GamePlay::_gameplay && gp().MoveCount > before) {
                    ++drops;
                    dropped = true;
                    break;
                }
                if (GamePlay::_gameplay && gp().currentShape) Key("Escape");
            }
            Frames(dropped ? 45 : 20);
            frames += dropped ? 45 : 20;
        }
        ASSERT_TRUE(over) << drops << " drops, top screen " << top();
        std::printf("%s: game over after %d drops by key, %.1f s of play\n", c.button, drops, frames / 60.0);
        EXPECT_GE(drops, 5);
        ASSERT_TRUE(FocusOn("btnHome"));
        Key("Return");
        Frames(60);
        EXPECT_EQ(top(), "SelectMode");
        app->Shutdown();
        app.reset();
    }
}
