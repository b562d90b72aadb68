// Level mode on the headless clock: the start of a level at its check point, the pass at
// the target with the level-complete popup at once or 1.5 s later, the next level's
// play screen 3 s after the pass, the interstitial after every fifth level, the score
// bar, and a lost game going back to the check point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/ads.hpp"
#include "engine/input.hpp"
#include "engine/strings.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/Admob.hpp"
#include "game/core/LevelTable.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"

using namespace shapes;

namespace {

class LevelTest : public GameFixture {
protected:
    // Starts Level mode on a returning player's profile with these keys stored first.
    void StartAt(std::initializer_list<std::pair<const char*, int>> kv) {
        {
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            // The skills of levels 10 and 15 are unlocked already: their skill-received
            // popup would cover the board 1.5 s after these levels start.
            pre.SetInt("_unlockSkill", 2);
            pre.SetInt("_unlockSkill2", 3);
            for (auto& [k, v] : kv) pre.SetInt(k, v);
            pre.Save();
        }
        StartGame(GameMode::CLASSIC);
    }
    // A fresh profile for the next case of a table.
    void TearDownDir() {
        for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
    }
    // The first empty cell with an empty right neighbour (somewhere the barriers left free).
    std::pair<int, int> freePair() {
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 7; ++k)
                if (!cell(r, k)->isFilled && !cell(r, k + 1)->isFilled) return {r, k};
        return {-1, -1};
    }
    LevelMode& lv() { return *LevelMode::_lv; }
    bool completeShown() { return LevelMode::_lv && lv()._levelComplate && lv()._levelComplate->activeInHierarchy(); }
    // Frames until `done` holds (at most `limit`); -1 when it never did.
    template <class F>
    int FramesUntil(F done, int limit) {
        for (int i = 0; i <= limit; ++i) {
            if (done()) return i;
            Frames(1);
        }
        return -1;
    }
    void Tap(eng::Object* o) {
        ASSERT_NE(o, nullptr);
        eng::Vec2 p = eng::Camera::WorldToScreenPoint(o->worldPosition());
        eng::FrameInput in;
        in.pointer = {{eng::PointerInput::Down, p}, {eng::PointerInput::Up, p}};
        Frames(1, in);
    }
};

// ------------------------------------------------------------ the table -------------

TEST(LevelTableTest, BarriersByTheBandOfTheLevel) {
    LevelTable t{{60}, {}, {{1, 0}, {4, 2}, {9, 3}, {100, 10}}};
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 10}, {100, 10}, {101, 0}};
    for (const auto& [level, barriers] : cases) EXPECT_EQ(t.barriers(level), barriers) << "level " << level;
    EXPECT_EQ(LevelTable{}.barriers(5), 0) << "no bands, no barriers";
}

TEST(LevelTableTest, TargetsByLevelAndCheckPoints) {
    LevelTable t{{60, 280, 410, 560}, {1, 5, 10}, {}};
    struct Case {
        int level;
        int target;
        bool checkPoint;
    };
    const Case cases[] = {
        {-3, 60, false},                                    // below 0 reads as level 0
        {0, 60, false},  {1, 280, true},  {3, 560, false},  // the last entry
        {4, 560, false},                                    // past the end the last target holds
        {5, 560, true},  {10, 560, true}, {11, 560, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.target(c.level), c.target) << c.level;
        EXPECT_EQ(t.isCheckPoint(c.level), c.checkPoint) << c.level;
    }
    EXPECT_EQ(LevelTable{}.target(3), 0) << "an empty table has no target";
}

// The level a play screen starts at and the check point it records 0.3 s in.
TEST_F(LevelTest, StartMovesUpToTheCheckPointAndRecordsACheckPointLevelWhenItStarts) {
    struct Case {
        int level, checkPoint;
        int startLevel, recorded;
    };
    const Case cases[] = {
        {0, 0, 0, 0},                    // before any check point: level 0 stays
        {1, 0, 1, 1},                    // level 1 is a check point: it records itself (and is not sent to 0)
        {1, 10, 10, 10},                 // back at the first level: the check point's level
        {0, 5, 5, 5},     {7, 5, 7, 5},  // an ordinary level keeps the check point
        {10, 5, 10, 10},                 // a check-point level records itself when it starts
        {12, 10, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " check point " << c.checkPoint);
        if (app) app->Shutdown();
        app.reset();
        TearDownDir();
        StartAt({{"_levelt", c.level}, {"checkpoint", c.checkPoint}});
        EXPECT_EQ(profile()._txtlevel, c.startLevel);
        const int before = profile()._levelCheckPoint;
        // Not before 0.3 s of the intro.
        const int frames = FramesUntil([&] { return lv()._levelUpgo->activeInHierarchy(); }, 60);
        EXPECT_EQ(frames, 18);
        EXPECT_EQ(before, c.checkPoint) << "recorded before the intro's 0.3 s";
        EXPECT_EQ(profile()._levelCheckPoint, c.recorded);
        EXPECT_EQ(lv()._levelCheckPoint->activeInHierarchy(), LevelTable::current().isCheckPoint(c.startLevel))
            << "the check-point ribbon shows on a check-point level";
        // The popup says which level and what it takes.
        auto* up = lv()._levelUpgo->Get<Levelup>();
        EXPECT_EQ(up->_txtlevelup->text(), "Level " + std::to_string(c.startLevel));
        EXPECT_EQ(up->_txtlevelupTarget->text(),
                  "Target : " + std::to_string(LevelTable::current().target(c.startLevel)));
        // The intro ends 1.5 s after it began.
        Frames(90 - 18 - 1);
        EXPECT_TRUE(lv()._levelUpgo->activeInHierarchy());
        Frames(1);
        EXPECT_FALSE(lv()._levelUpgo->activeInHierarchy());
        EXPECT_FALSE(lv()._nomove->activeInHierarchy());
        EXPECT_FALSE(lv()._levelCheckPoint->activeInHierarchy());
    }
}

// ------------------------------------------------------------ the pass --------------

// How the target is reached decides when the level-complete popup shows: at once, or
// 1.5 s after the pass when the latest clear on this play screen had two lines or more.
// Level 1 (target 260, no barriers), check point 1.
TEST_F(LevelTest, PassShowsTheCompletePopupAtOnceOrAfterOneAndAHalfSeconds) {
    enum Way { OneLine, TwoLines, SquaresAfterATwoLineClear, SquaresAlone };
    struct Case {
        const char* name;
        Way way;
        int coin;
        int delayFrames;
    };
    const Case cases[] = {
        {"a one-line clear", OneLine, 250, 0},
        {"a two-line clear", TwoLines, 240, 90},
        {"placed squares after a two-line clear", SquaresAfterATwoLineClear, 230, 90},
        {"placed squares alone", SquaresAlone, 258, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (app) app->Shutdown();
        app.reset();
        TearDownDir();
        StartAt({{"_levelt", 1}, {"checkpoint", 1}, {"_Coin", c.coin}});
        Seconds(1.6);  // past the intro and the first fill
        GamePlay* first = GamePlay::_gameplay;
        const eng::Ref<GamePlay> firstHandle = first;  // reads null once that screen is gone
        ASSERT_EQ(profile()._txtlevel, 1);
        switch (c.way) {
            case OneLine:
                SetTray({Single, 0, 0});
                FillRowExcept(0, {7});
                ASSERT_TRUE(Drop(0, 0, 7));
                break;
            case TwoLines:
                SetTray({Single, 0, 0});
                FillRowExcept(0, {0});
                FillColumnExcept(0, {0});
                ASSERT_TRUE(Drop(0, 0, 0));
                break;
            case SquaresAfterATwoLineClear:
                SetTray({Single, 0, 0});
                FillRowExcept(0, {0});
                FillColumnExcept(0, {0});
                ASSERT_TRUE(Drop(0, 0, 0));  // 25 + 1: 256, below the target
                Seconds(1.0);                // the clear, the refill and its move check
                ASSERT_EQ(profile()._Coin, 256);
                ASSERT_EQ(profile()._txtlevel, 1);
                SetTray({Square2, 0, 0});
                ASSERT_TRUE(Drop(0, 4, 4));  // 4 squares: 260
                break;
            case SquaresAlone:
                SetTray({DominoH, 0, 0});
                ASSERT_TRUE(Drop(0, 4, 4));
                break;
        }
        const int toPass = FramesUntil([&] { return profile()._txtlevel == 2; }, 30);
        ASSERT_GE(toPass, 0) << "the level did not pass: " << profile()._Coin;
        EXPECT_TRUE(gp()._checkNoTouch2Block) << "the board takes no touches while the level passes";
        EXPECT_TRUE(lv()._checkPasslevel);
        EXPECT_EQ(profile()._CheckTutlevelMode, 1);
        // The bar is full and stands at most 0.1 above the target.
        SLDScoreClassic& bar = *SLDScoreClassic::_SLDScoreClassic;
        EXPECT_EQ(bar.MaxScoreCounter, 260);
        EXPECT_FLOAT_EQ(bar.sldScoreBar->value(), 1.f);
        EXPECT_GT(bar.ScoreRemaining, 260.f);
        EXPECT_NEAR(bar.ScoreRemaining, 260.1f, 1e-3);

        const int toPopup = FramesUntil([&] { return completeShown(); }, 120);
        EXPECT_EQ(toPopup, c.delayFrames);
        // The rest of the drop's points find the level passed: it passes once.
        Seconds(1.0);
        EXPECT_EQ(profile()._txtlevel, 2);

        // 3 s after the pass the play screen goes, and the next level's opens.
        Frames(180 - toPopup - 60 - 1);
        EXPECT_EQ(GamePlay::_gameplay, first);
        Frames(1);
        EXPECT_EQ(GamePlay::_gameplay, nullptr) << "the passed level's play screen is gone 3 s after the pass";
        EXPECT_EQ(profile()._Coin, 0);
        Frames(2);
        ASSERT_NE(GamePlay::_gameplay, nullptr);
        // A new play screen (compared by handle: the new one may reuse the old one's address).
        EXPECT_EQ(firstHandle.get(), nullptr);
        EXPECT_FALSE(gp()._checkNoTouch2Block);
        EXPECT_FALSE(lv()._checkPasslevel);
        EXPECT_FALSE(completeShown());
        EXPECT_EQ(SLDScoreClassic::_SLDScoreClassic->MaxScoreCounter, LevelTable::current().target(2));
        EXPECT_EQ(StackManager::instance->ScreenNames(), std::vector<std::string>{"GamePlay"});
    }
}

// The level-complete popup says the score the score label says, in the same format,
// also when the drop's last points come in after the popup has shown.
TEST_F(LevelTest, TheCompletePopupShowsTheScoreAsTheScoreLabelDoes) {
    // A level whose target has thousands to group: the last of the table.
    StartAt({{"_levelt", 120}, {"checkpoint", 100}});  // the table is read with the game
    const int target = LevelTable::current().target(120);
    ASSERT_GE(target, 1000);
    app->Shutdown();
    app.reset();
    TearDownDir();
    StartAt({{"_levelt", 120}, {"checkpoint", 100}, {"_Coin", target - 5}});
    Seconds(1.6);
    SetTray({Single, 0, 0});
    FillRowExcept(0, {7});
    ASSERT_TRUE(Drop(0, 0, 7));
    ASSERT_GE(FramesUntil([&] { return completeShown(); }, 120), 0);
    Seconds(1.2);  // the count-up of the score label is over
    const std::string label = ScoreManager::_scoremanager->txtScore->text();
    const std::string popup = lv()._levelComplate->FindDeep("txtLevelScore")->Get<eng::Text>()->text();
    EXPECT_EQ(popup, label);
    EXPECT_EQ(label, eng::strings::Score(profile()._Coin));
    EXPECT_NE(popup.find(','), std::string::npos) << popup;
}

// The trace tells when a level's board opened and which level was passed, in game time.
TEST_F(LevelTest, TraceWritesTheStartAndThePassOfALevel) {
    const std::string path = dir.path + "/trace.txt";
    std::string err;
    ASSERT_TRUE(eng::trace::Open(path, err)) << err;
    StartAt({{"_levelt", 1}, {"checkpoint", 1}, {"_Coin", 258}});
    Seconds(1.6);
    SetTray({DominoH, 0, 0});
    ASSERT_TRUE(Drop(0, 4, 4));
    Seconds(3.5);
    eng::trace::Close();
    std::ifstream in(path);
    std::vector<std::string> level;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string t, name, rest;
        l >> t >> name;
        std::getline(l, rest);
        if (name == "level") level.push_back(rest);
    }
    EXPECT_EQ(level, (std::vector<std::string>{" start 1", " pass 1", " start 2"}));
}

// A pass on a board where the refilled tray fits nowhere is not a lost game: the move
// check sees the next level's target but the level is being passed.
TEST_F(LevelTest, PassOnABoardWithNoMoveLeftIsNotAGameOver) {
    StartAt({{"_levelt", 1}, {"checkpoint", 1}, {"_Coin", 259}, {"_ViewWhatvideoRive", 10}});
    Seconds(1.6);
    // Every other cell filled, no line complete: a single square fits, nothing bigger.
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
            if ((r + col) % 2 == 1) Fill(r, col);
    SetTray({Single, DominoH, DominoV});
    ASSERT_TRUE(Drop(0, 0, 0));  // 1 point: 260
    Seconds(1.0);
    EXPECT_EQ(profile()._txtlevel, 2);
    EXPECT_FALSE(gp()._endgame);
    Seconds(2.5);
    EXPECT_EQ(StackManager::instance->ScreenNames(), std::vector<std::string>{"GamePlay"});
    EXPECT_EQ(profile()._txtlevel, 2);
    EXPECT_EQ(profile()._Coin, 0);
}

// Passing level 5, 10, ... asks for an interstitial 3 s after the pass; others do not.
TEST_F(LevelTest, InterstitialFollowsEveryFifthLevel) {
    setenv("BLOCKPUZZLE_ADS_LOAD_DELAY", "0.01", 1);
    struct Case {
        int level;
        bool ad;
    };
    const Case cases[] = {{4, false}, {5, true}, {6, false}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        if (app) app->Shutdown();
        app.reset();
        TearDownDir();
        StartAt({{"_levelt", c.level}, {"checkpoint", 1}});
        const int target = LevelTable::current().target(c.level);  // loaded with the game
        ASSERT_GT(target, 2);
        profile().Add_Coin(target - 2);
        Seconds(1.6);
        auto& net = AdManager::_ads->AdmobHandler()->network();
        ASSERT_TRUE(net.WaitIdle());
        Frames(1);
        ASSERT_TRUE(net.IsInterstitialLoaded());
        SetTray({DominoH, 0, 0});
        auto [row, col] = freePair();
        ASSERT_GE(row, 0);
        ASSERT_TRUE(Drop(0, row, col));
        ASSERT_GE(FramesUntil([&] { return profile()._txtlevel == c.level + 1; }, 30), 0)
            << "coin " << profile()._Coin << " of " << target << ", lock " << gp()._checkNoTouch2Block << ", at " << row
            << "," << col << ", moves " << gp().MoveCount;
        Frames(179);
        EXPECT_FALSE(net.overlayShown());
        Frames(1);
        EXPECT_EQ(net.overlayShown(), c.ad);
    }
    unsetenv("BLOCKPUZZLE_ADS_LOAD_DELAY");
}

// ------------------------------------------------------------ a lost game -----------

// A lost game goes back to the check point: the one recorded when its level started, or
// the one before.
TEST_F(LevelTest, LossReturnsToTheCheckPoint) {
    // No advert in front of the game-over screen.
    setenv("BLOCKPUZZLE_ADS_LOAD", "0", 1);
    struct Case {
        int level, checkPoint, after;
    };
    const Case cases[] = {{10, 5, 10}, {12, 10, 10}, {7, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " check point " << c.checkPoint);
        if (app) app->Shutdown();
        app.reset();
        TearDownDir();
        // The revive offer has been made in this game already: the loss goes to the
        // game-over screen.
        StartAt({{"_levelt", c.level}, {"checkpoint", c.checkPoint}, {"_Coin", 40}, {"_ViewWhatvideoRive", 10}});
        Seconds(1.6);
        // Every other cell filled, no line complete: a single square fits, nothing bigger.
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 8; ++col)
                if ((r + col) % 2 == 1) Fill(r, col);
        SetTray({Single, DominoH, DominoV});
        int row = -1, col = -1;
        for (int r = 0; r < 8 && row < 0; ++r)
            for (int k = 0; k < 8; ++k)
                if (!cell(r, k)->isFilled) {
                    row = r;
                    col = k;
                    break;
                }
        ASSERT_TRUE(Drop(0, row, col));
        ASSERT_GE(FramesUntil(
                      [&] {
                          auto n = StackManager::instance->ScreenNames();
                          return !n.empty() && n.front() == "GameOver";
                      },
                      600),
                  0);
        Seconds(1.0);
        Tap(eng::Scene::current().Find("GameOver")->Find("Panel/btnReplay"));
        Frames(3);
        EXPECT_EQ(profile()._txtlevel, c.after);
        EXPECT_EQ(profile()._Coin, 0);
        ASSERT_NE(GamePlay::_gameplay, nullptr);
        EXPECT_EQ(SLDScoreClassic::_SLDScoreClassic->MaxScoreCounter, LevelTable::current().target(c.after));
    }
    unsetenv("BLOCKPUZZLE_ADS_LOAD");
}

}  // namespace
