// Items on cells and Blast mode, played on the headless clock: bombs counting down per
// drop to the end of the game, clocks giving their whole seconds to the countdown, rockets
// flying and chaining, barriers cracking and breaking, the bomb skill's blast, and the
// item schedule by drop number.
#include <algorithm>
#include <fstream>
#include <vector>

#include "engine/input.hpp"
#include "engine/trace.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "tests/GameFixture.hpp"

namespace {
eng::Scene& sc() { return eng::Scene::current(); }

// What reached the countdown from collected clocks, with the frame of each.
struct SecondsSink {
    static std::vector<std::pair<long, int>>& got() {
        static std::vector<std::pair<long, int>> g;
        return g;
    }
    static void add(int s) { got().emplace_back(sc().frameCount(), s); }
};

int screensNamed(const std::string& name) {
    int n = 0;
    if (StackManager* sm = StackManager::instance)
        for (auto& s : sm->ScreenNames()) n += s == name;
    return n;
}
}  // namespace

class ItemsTest : public GameFixture {
protected:
    void (*savedHook)(int) = nullptr;
    void SetUp() override {
        savedHook = GamePlay::onAddCountdownSeconds;
        SecondsSink::got().clear();
        GamePlay::onAddCountdownSeconds = &SecondsSink::add;
    }
    void TearDown() override {
        GamePlay::onAddCountdownSeconds = savedHook;
        GameFixture::TearDown();
    }
    // The game wires its hooks when it starts: the sink goes in after that.
    void StartGame(GameMode mode, std::uint32_t seed = 7, bool tutorialDone = true) {
        GameFixture::StartGame(mode, seed, tutorialDone);
        GamePlay::onAddCountdownSeconds = &SecondsSink::add;
    }
    // One single square dropped on (r, c) through the real pointer path.
    void DropSingle(int r, int c) {
        SetTray({shapes::Single, 0, 0});
        ASSERT_TRUE(Drop(0, r, c));
    }
    bool popupShown() {
        GamePlayUI* ui = GamePlayUI::_gameplayui;
        return ui && ui->_poupRive && ui->_poupRive->activeInHierarchy();
    }
};

// The step of a drop runs 0.6 s after the release: the after-drop step at 0.1 s, the item
// step 0.5 s after it.
constexpr int kItemStepFrames = 36;

TEST_F(ItemsTest, BombPlacedWithNineCountsDownPerDropWarnsFasterAndEndsTheGameAtZero) {
    StartGame(GameMode::BLAST);
    Fill(0, 0);
    rules::ConvertToBomb(*cell(0, 0), 9);
    Block& bomb = *cell(0, 0);
    ASSERT_TRUE(bomb.isBomb);
    EXPECT_EQ(bomb.txtCounter->text(), "9");
    EXPECT_TRUE(bomb._parSparkFire->activeSelf()) << "the fuse burns";

    struct Step {
        int counter;
        const char* anim;
        float speed;
    };
    const Step steps[] = {{8, "EmtyAnim", 1}, {7, "EmtyAnim", 1},    {6, "EmtyAnim", 1},       {5, "EmtyAnim", 1},
                          {4, "EmtyAnim", 1}, {3, "WarningBomb", 1}, {2, "WarningBomb", 1.5f}, {1, "WarningBomb", 3}};
    // Drops on row 7 and then row 6, never completing a line.
    const int cells[9][2] = {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {6, 0}, {6, 1}};
    for (int k = 0; k < 8; ++k) {
        DropSingle(cells[k][0], cells[k][1]);
        Frames(kItemStepFrames - 1);
        EXPECT_EQ(bomb.bombCounter, steps[k].counter + 1) << "drop " << k + 1 << ": not yet, 1 frame before 0.6 s";
        Frames(1);
        EXPECT_EQ(bomb.bombCounter, steps[k].counter) << "drop " << k + 1;
        EXPECT_EQ(bomb.txtCounter->text(), std::to_string(steps[k].counter));
        EXPECT_EQ(bomb.m_animator->state(), steps[k].anim) << "drop " << k + 1;
        if (steps[k].counter <= 3) {
            EXPECT_FLOAT_EQ(bomb.m_animator->speed, steps[k].speed) << "drop " << k + 1;
        }
        EXPECT_FALSE(gp()._NomovePauseBlast);
    }
    DropSingle(6, 1);
    Frames(kItemStepFrames);
    EXPECT_EQ(bomb.txtCounter->text(), "0");
    EXPECT_TRUE(gp()._NomovePauseBlast) << "the pause button is held off";
    EXPECT_FLOAT_EQ(bomb.m_animator->speed, 3.f) << "no division by zero: the last speed stays";
    EXPECT_TRUE(gp()._endgame);
    EXPECT_EQ(GamePlayUI::_gameplayui->currentGameOverReson, GameOverReason::BOMB_COUNTER_ZERO);
    Frames(29);
    EXPECT_FALSE(popupShown()) << "the offer comes 0.5 s after the bomb";
    Frames(1);
    EXPECT_TRUE(popupShown());
    EXPECT_EQ(GamePlayUI::_gameplayui->txtAlertText->text(), "BOMB BLAST");
}

TEST_F(ItemsTest, BombWhoseLineTheDropCompletesIsGoneBeforeTheCountDown) {
    StartGame(GameMode::BLAST);
    FillRowExcept(7, {0});
    rules::ConvertToBomb(*cell(7, 5), 1);  // would end the game on this very drop
    gp()._NomovePauseBlast = true;
    DropSingle(7, 0);
    Frames(6);  // the after-drop step clears the row, left to right
    Frames(10);
    EXPECT_FALSE(cell(7, 5)->isBomb);
    EXPECT_FALSE(gp()._NomovePauseBlast) << "clearing a bomb cell lets the pause button work again";
    Frames(kItemStepFrames);
    EXPECT_FALSE(gp()._endgame);
    EXPECT_FALSE(popupShown());
    Seconds(1);
    EXPECT_FALSE(popupShown());
}

struct TwoBombsCase {
    const char* name;
    int maxRescues;
    int offers;     // revive popups shown
    int gameOvers;  // game-over screens opened
};
class TwoBombsTest : public ItemsTest, public ::testing::WithParamInterface<TwoBombsCase> {};

TEST_P(TwoBombsTest, TwoBombsAtZeroOnOneDropEndOneGame) {
    const TwoBombsCase& c = GetParam();
    StartGame(GameMode::BLAST);
    gp().MaxAllowedRescuePerGame = c.maxRescues;
    Fill(0, 0);
    Fill(0, 7);
    rules::ConvertToBomb(*cell(0, 0), 1);
    rules::ConvertToBomb(*cell(0, 7), 1);
    DropSingle(5, 5);
    Frames(kItemStepFrames);
    EXPECT_EQ(cell(0, 0)->txtCounter->text(), "0");
    EXPECT_EQ(cell(0, 7)->txtCounter->text(), "0");
    Seconds(1);
    EXPECT_EQ(popupShown() ? 1 : 0, c.offers);
    EXPECT_EQ(screensNamed("GameOver"), c.gameOvers);
}
INSTANTIATE_TEST_SUITE_P(Rescue, TwoBombsTest,
                         ::testing::Values(TwoBombsCase{"RescueLeft", 1, 1, 0}, TwoBombsCase{"NoRescueLeft", 0, 0, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ItemsTest, GameEndedByABombWipesTheBoardWithTheExplosion) {
    StartGame(GameMode::BLAST);
    GamePlayUI* ui = GamePlayUI::_gameplayui;
    Fill(3, 3);
    Fill(4, 4);
    rules::ConvertToBomb(*cell(4, 4), 5);
    ui->SDShowGameOver(GameOverReason::BOMB_COUNTER_ZERO);
    Frames(29);
    EXPECT_TRUE(cell(3, 3)->isFilled);
    EXPECT_EQ(sc().Find("ExplosionBombBlash"), nullptr);
    Frames(1);
    EXPECT_FALSE(cell(3, 3)->isFilled) << "the wipe runs 0.5 s after the game-over routine starts";
    EXPECT_FALSE(cell(4, 4)->isBomb);
    EXPECT_NE(sc().Find("ExplosionBombBlash"), nullptr);
}

// A clock collected by a line gives its remaining whole seconds; the token carries them
// to the timer and hands them over on arrival, or when it is cut short at 2.5 s.
struct ClockCase {
    const char* name;
    float targetDistance;  // layout units from the clock's cell to the timer; 0: no timer
    int deliverFrames;     // frames from the clear to the seconds reaching the countdown
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
class ClockTest : public ItemsTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTest, ClockClearedWithSixPointSevenLeftAddsSix) {
    const ClockCase& c = GetParam();
    StartGame(GameMode::TIMED);
    FillRowExcept(7, {0});
    rules::ConvertToTIMEE(*cell(7, 1), 9);
    SaveTime& clock = *cell(7, 1)->_saveTime;
    EXPECT_EQ(cell(7, 1)->_imgEndTime->sprite()->name, "Layer 113");
    EXPECT_TRUE(cell(7, 1)->hasClock());
    EXPECT_FALSE(cell(7, 1)->haveNoItem()) << "a clock on the overlay is an item";
    if (c.targetDistance > 0) {
        eng::Object* timer = sc().Create("TimerProbe", gp().object().parent());
        timer->setWorldPosition(cell(7, 1)->object().worldPosition() + eng::Vec2{0, c.targetDistance});
        gp().timeSlider = timer;
    } else {
        gp().timeSlider = nullptr;
    }
    DropSingle(7, 0);
    // The row clears 0.1 s after the release, its second cell one 0.02 s wait later: 8
    // frames, during which the clock runs.
    clock.timer = 6.7f + 8.f / 60.f;
    Frames(7);
    EXPECT_TRUE(cell(7, 1)->isFilled);
    EXPECT_GT(clock.timer, 6.7f);
    EXPECT_EQ(cell(7, 1)->txtCounterclock->text(), "06");
    Frames(1);
    EXPECT_FALSE(cell(7, 1)->isFilled);
    EXPECT_FALSE(clock.enabled());
    EXPECT_EQ(clock.timer, 0.f);
    EXPECT_EQ(cell(7, 1)->_imgEndTime->sprite(), nullptr) << "the clock leaves the cell";
    const long cleared = sc().frameCount();
    EXPECT_TRUE(SecondsSink::got().empty()) << "the seconds travel with the token";
    Frames(c.deliverFrames - 1);
    EXPECT_TRUE(SecondsSink::got().empty());
    Frames(1);
    ASSERT_EQ(SecondsSink::got().size(), 1u);
    EXPECT_EQ(SecondsSink::got()[0].second, 6);
    EXPECT_EQ(SecondsSink::got()[0].first - cleared, c.deliverFrames);
    Seconds(3);
    EXPECT_EQ(SecondsSink::got().size(), 1u) << "once, whether the token lands or is cut short";
}
// 4.5 world units (of 192 layout units) a second: 450 layout units take 0.52 s, the
// 32nd tween tick; a tween made in the frame of the clear ticks from the next frame.
INSTANTIATE_TEST_SUITE_P(Token, ClockTest,
                         ::testing::Values(ClockCase{"Arrives", 450, 32},
                                           ClockCase{"CutShortAtTwoAndAHalfSeconds", 5000, 150},
                                           ClockCase{"NoTimerOnScreen", 0, 150}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ItemsTest, ClockThatRunsOutLeavesAPlainOccupiedCellAndGivesNothing) {
    StartGame(GameMode::TIMED);
    Fill(2, 2, 4);
    rules::ConvertToTIMEE(*cell(2, 2), 9);
    SaveTime& clock = *cell(2, 2)->_saveTime;
    Frames(1);
    EXPECT_EQ(cell(2, 2)->txtCounterclock->text(), "08");
    Frames(9 * 60 - 2);
    EXPECT_TRUE(clock.enabled());
    EXPECT_EQ(cell(2, 2)->_imgEndTime->sprite()->name, "Layer 113");
    Frames(1);
    EXPECT_FALSE(clock.enabled());
    EXPECT_EQ(cell(2, 2)->txtCounterclock->text(), "0");
    EXPECT_FALSE(cell(2, 2)->_imgEndTime->object().activeSelf());
    EXPECT_FALSE(cell(2, 2)->txtCounterclock->object().activeSelf());
    EXPECT_TRUE(cell(2, 2)->isFilled);
    EXPECT_EQ(cell(2, 2)->kind(), "4");
    EXPECT_TRUE(cell(2, 2)->haveNoItem());
    EXPECT_TRUE(SecondsSink::got().empty());
}

TEST_F(ItemsTest, TimeTokenWhoseScreenIsGoneGivesNothingAndTouchesNothing) {
    StartGame(GameMode::TIMED);
    FillRowExcept(7, {0});
    rules::ConvertToTIMEE(*cell(7, 1), 9);
    DropSingle(7, 0);
    Frames(8);
    ASSERT_FALSE(cell(7, 1)->isFilled);
    ASSERT_NE(sc().FindAny("TimeFly"), nullptr);
    StackManager::instance->CloseGameplay();
    Seconds(3);
    EXPECT_TRUE(SecondsSink::got().empty()) << "the token's seconds die with their game";
}

TEST_F(ItemsTest, StarLandingAfterItsScreenIsGoneStillCounts) {
    StartGame(GameMode::CLASSIC);
    const int before = profile()._Star;
    FillRowExcept(7, {0});
    cell(7, 4)->SetBlockImage(eng::res::LoadSprite("Sprites/2star"), 99);
    DropSingle(7, 0);
    Frames(20);
    EXPECT_EQ(profile()._Star, before) << "a star counts when it lands, not when its line clears";
    StackManager::instance->CloseGameplay();
    Seconds(4);
    EXPECT_EQ(profile()._Star, before + 1);
}

// Rocket A in the completed row fires: its first rocket sweeps row 7, its second column
// 3, where it meets rocket B, which fires in turn and sweeps row 2. The barrier in
// column 3 takes a hit from each column rocket and breaks.
TEST_F(ItemsTest, RocketsFlyClearTheirPathsAndChain) {
    StartGame(GameMode::BLAST);
    FillRowExcept(7, {0});
    Fill(2, 3);
    Fill(2, 6);
    Fill(4, 5);
    rules::ConvertToItemRocket(*cell(7, 3));
    rules::ConvertToItemRocket(*cell(2, 3));
    EXPECT_EQ(cell(7, 3)->kind(), "1rocket");
    cell(5, 3)->ConvertToItemchan();
    const int score = ScoreManager::_scoremanager->GetScore();
    Block& a = *cell(7, 3);
    Block& b = *cell(2, 3);
    DropSingle(7, 0);
    Frames(11);
    EXPECT_FALSE(a._clearRocketgo->activeSelf());
    Frames(1);  // the row reaches its fourth cell after three 0.02 s waits
    EXPECT_TRUE(a._clearRocketgo->activeSelf());
    EXPECT_TRUE(a._clearRocketgo2->activeSelf());
    EXPECT_TRUE(a.isFilled) << "the line does not clear a rocket; its rockets do";
    EXPECT_EQ(countSound("SoundRocket"), 1);
    // The column rocket enters at the top and meets B in row 2 within 11 frames.
    Frames(11);
    EXPECT_FALSE(b.isFilled) << "B is hit";
    EXPECT_TRUE(b._clearRocketgo->activeSelf()) << "and fires";
    EXPECT_TRUE(b._checknoRocket);
    Frames(4);
    EXPECT_FALSE(a.isFilled) << "A's own row rocket empties it";
    const long aEmptied = sc().frameCount();
    Frames(8);
    EXPECT_EQ(cell(5, 3)->_itemch, 1);
    EXPECT_EQ(cell(5, 3)->kind(), "rock 2") << "cracked by A's column rocket";
    EXPECT_TRUE(cell(5, 3)->isFilled);
    Frames(30);
    EXPECT_FALSE(cell(2, 6)->isFilled) << "B's row rocket";
    EXPECT_FALSE(cell(5, 3)->isFilled) << "B's column rocket breaks the barrier";
    EXPECT_EQ(cell(5, 3)->_itemch, 2);
    EXPECT_TRUE(cell(4, 5)->isFilled) << "off every path";
    // Each cell's rockets are put away 0.7 s after its own cell was emptied.
    while (sc().frameCount() < aEmptied + 41) Frames(1);
    EXPECT_TRUE(a._clearRocketgo->activeSelf());
    Frames(1);
    EXPECT_FALSE(a._clearRocketgo->activeSelf());
    EXPECT_FALSE(a._clearRocketgo2->activeSelf());
    EXPECT_FALSE(b._clearRocketgo->activeSelf());
    EXPECT_EQ(ScoreManager::_scoremanager->GetScore(), score + 10 + 1 + 10) << "line, square, barrier";
}

TEST_F(ItemsTest, BarrierCracksOnItsFirstLineAndBreaksOnItsSecondForTenPoints) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.1);  // past the barriers of a new board (none at level 1)
    FillRowExcept(7, {0});
    cell(7, 6)->ConvertToItemchan();
    EXPECT_TRUE(cell(7, 6)->haveNoItem()) << "a barrier counts as plain";
    const int score = ScoreManager::_scoremanager->GetScore();
    DropSingle(7, 0);
    Seconds(1);
    EXPECT_EQ(cell(7, 6)->kind(), "rock 2");
    EXPECT_TRUE(cell(7, 6)->isFilled) << "cracked, it still blocks";
    EXPECT_EQ(ScoreManager::_scoremanager->GetScore(), score + 10 + 1);
    for (int c = 1; c < 8; ++c)
        if (c != 6) Fill(7, c);
    DropSingle(7, 0);
    Seconds(1);
    EXPECT_FALSE(cell(7, 6)->isFilled);
    EXPECT_EQ(cell(7, 6)->_itemch, 2);
    EXPECT_EQ(ScoreManager::_scoremanager->GetScore(), score + 2 * 11 + 10);
}

TEST_F(ItemsTest, BombSkillEmptiesTheTappedCellAndItsNeighboursOnly) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.1);
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 5; ++c) Fill(r, c);
    Fill(1, 3);
    Fill(1, 4);
    rules::ConvertToItemRocket(*cell(2, 4));
    cell(4, 2)->ConvertToItemchan();
    const int score = ScoreManager::_scoremanager->GetScore();
    rules::ClickBuyAndSDBomb(gp());
    EXPECT_TRUE(gp()._sdBomb);
    // Taps on the cells, through the pointer path of the frame.
    auto tap = [this](int r, int c) {
        eng::Vec2 p = eng::Camera::WorldToScreenPoint(cell(r, c)->object().worldPosition());
        eng::FrameInput in;
        in.pointer.push_back({eng::PointerInput::Down, p});
        Frames(1, in);
        eng::FrameInput up;
        up.pointer.push_back({eng::PointerInput::Up, p});
        Frames(1, up);
    };
    tap(6, 6);
    EXPECT_TRUE(gp()._sdBomb) << "an empty cell: the skill keeps waiting";
    tap(3, 3);
    EXPECT_FALSE(gp()._sdBomb);
    EXPECT_TRUE(cell(3, 3)->_nobomb->activeSelf());
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c) EXPECT_FALSE(cell(r, c)->isFilled) << r << "," << c;
    EXPECT_TRUE(cell(2, 4)->_checknoRocket) << "the rocket in the area fires";
    EXPECT_EQ(ScoreManager::_scoremanager->GetScore(), score + 10) << "the barrier breaks at once";
    EXPECT_TRUE(cell(3, 5)->isFilled) << "outside the 3x3 area";
    Frames(119);  // 2 s from the tap
    EXPECT_TRUE(cell(3, 3)->_nobomb->activeSelf());
    Frames(1);
    EXPECT_FALSE(cell(3, 3)->_nobomb->activeSelf()) << "the area goes after 2 s";
    EXPECT_TRUE(cell(1, 3)->isFilled) << "outside the area and off the paths of the rocket of (2,4)";
    EXPECT_FALSE(cell(1, 4)->isFilled) << "the column of the rocket of (2,4)";
    // The cells are no buttons any more: shapes drop on them again.
    DropSingle(6, 6);
    EXPECT_TRUE(cell(6, 6)->isFilled);
}

// The drops on which items are due, 1 to 60, by mode and level.
struct ScheduleCase {
    const char* name;
    GameMode mode;
    int level;
    std::vector<int> due;
};
class ScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleTest, ItemsAreDueOnTheseDrops) {
    const ScheduleCase& c = GetParam();
    std::vector<int> due;
    for (int m = 1; m <= 60; ++m)
        if (items::ItemDue(c.mode, c.level, m)) due.push_back(m);
    EXPECT_EQ(due, c.due);
}
INSTANTIATE_TEST_SUITE_P(
    Drops, ScheduleTest,
    ::testing::Values(
        ScheduleCase{"Blast", GameMode::BLAST, 1, {5, 10, 15, 20, 25, 30, 34, 38, 42, 46, 50, 52, 54, 56, 58, 60}},
        ScheduleCase{
            "Time", GameMode::TIMED, 1, {5, 10, 14, 18, 22, 26, 30, 33, 36, 39, 42, 45, 48, 50, 52, 54, 56, 58, 60}},
        ScheduleCase{"Level4", GameMode::CLASSIC, 4, {}},
        ScheduleCase{"Level5", GameMode::CLASSIC, 5, {8, 17, 24, 36, 42, 48, 53, 58}},
        ScheduleCase{"Level15", GameMode::CLASSIC, 15, {6, 15, 20, 25, 30, 34, 38, 42, 46, 52, 56, 60}},
        ScheduleCase{"Level20", GameMode::CLASSIC, 20, {6, 15, 20, 25, 30, 35, 40, 45, 52, 56, 60}},
        ScheduleCase{"Level30", GameMode::CLASSIC, 30, {5, 10, 14, 18, 22, 26, 30, 33, 36, 39, 42, 45, 48}},
        ScheduleCase{"Level50", GameMode::CLASSIC, 50, {4,  8,  13, 16, 19, 22, 25, 28, 32, 34, 36, 38,
                                                        40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60}},
        ScheduleCase{"Level101", GameMode::CLASSIC, 101, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// On the real path: the fifth drop of a Blast game puts a bomb of 9 on one of the cells
// dropped so far, 0.6 s after its release; the new bomb is not counted down that drop.
TEST_F(ItemsTest, FifthBlastDropPlacesABombOnADroppedCellUncounted) {
    StartGame(GameMode::BLAST);
    const std::string tracePath = dir.path + "/trace.txt";
    std::string err;
    ASSERT_TRUE(eng::trace::Open(tracePath, err)) << err;
    const int cells[5][2] = {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {1, 5}};
    for (int k = 0; k < 5; ++k) {
        DropSingle(cells[k][0], cells[k][1]);
        Frames(kItemStepFrames - 1);
        int bombs = 0;
        for (Block* b : gp().blockGrid) bombs += b->isBomb;
        EXPECT_EQ(bombs, 0) << "drop " << k + 1;
        Frames(1);
    }
    EXPECT_EQ(gp().MoveCount, 5);
    std::vector<Block*> bombs;
    for (Block* b : gp().blockGrid)
        if (b->isBomb) bombs.push_back(b);
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_EQ(bombs[0]->bombCounter, 9);
    bool dropped = false;
    for (auto& c : cells) dropped |= bombs[0]->rowID == c[0] && bombs[0]->columnID == c[1];
    EXPECT_TRUE(dropped) << "with no clear yet, the candidates are the dropped cells";
    eng::trace::Close();
    std::ifstream in(tracePath);
    std::vector<std::string> items;
    for (std::string line; std::getline(in, line);)
        if (line.find(" item ") != std::string::npos) items.push_back(line.substr(line.find(" item ") + 1));
    const int index = bombs[0]->rowID * 8 + bombs[0]->columnID;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], "item bomb " + std::to_string(index) + " move=5");
}

// The revive offer in Time mode stops every clock on the board and takes it off the
// cell, without giving its seconds.
TEST_F(ItemsTest, ReviveOfferStopsAndRemovesTheClocksWithoutTheirSeconds) {
    StartGame(GameMode::TIMED);
    Fill(3, 3);
    rules::ConvertToTIMEE(*cell(3, 3), 9);
    Frames(10);
    GamePlayUI::_gameplayui->_poupRive->SetActive(true);
    SaveTime& clock = *cell(3, 3)->_saveTime;
    EXPECT_TRUE(clock._checkTimeOff);
    EXPECT_FALSE(clock.enabled());
    EXPECT_FALSE(cell(3, 3)->isFilled);
    EXPECT_FALSE(cell(3, 3)->hasClock());
    Seconds(3);
    EXPECT_TRUE(SecondsSink::got().empty());
}

TEST_F(ItemsTest, FrozenClocksHoldTheirSecondsAndRunOnFromThemAfterwards) {
    StartGame(GameMode::TIMED);
    Fill(3, 3);
    rules::ConvertToTIMEE(*cell(3, 3), 9);
    SaveTime& clock = *cell(3, 3)->_saveTime;
    Seconds(1.5);
    EXPECT_EQ(cell(3, 3)->txtCounterclock->text(), "07");
    const float held = clock.timer;
    rules::SetClocksFrozen(gp(), true);
    Seconds(5);
    EXPECT_EQ(clock.timer, held);
    EXPECT_EQ(cell(3, 3)->txtCounterclock->text(), "07");
    rules::SetClocksFrozen(gp(), false);
    Frames(1);
    EXPECT_FLOAT_EQ(clock.timer, held - 1.f / 60);
    Seconds(7.4);
    EXPECT_TRUE(clock.enabled());
    Seconds(0.1);
    EXPECT_FALSE(clock.enabled()) << "9 s of running time in all, the frozen 5 s not counted";
}
