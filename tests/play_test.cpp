// Scenario tests of play through real pointer events on the headless backend.
#include "GameFixture.hpp"

#include "engine/input.hpp"
#include "engine/prefs.hpp"

using namespace shapes;

TEST_F(GameFixture, BoardCellsStandWhereTheLayoutPutsThem) {
    StartGame(GameMode::CLASSIC);
    ASSERT_EQ(gp().blockGrid.size(), 64u);
    auto& gen = *GameBoardGenerator::_gameboard;
    EXPECT_EQ(gen.startPosx, -367);
    EXPECT_EQ(gen.startPosy, 367);
    for (int i = 0; i < 64; ++i) {
        Block* b = gp().blockGrid[static_cast<size_t>(i)];
        EXPECT_EQ(b->rowID, i / 8);
        EXPECT_EQ(b->columnID, i % 8);
        EXPECT_EQ(b->object().name(), "Block-" + std::to_string(i / 8) + "-" + std::to_string(i % 8));
        EXPECT_FLOAT_EQ(b->object().localPosition().x, -367.f + 105.f * (i % 8));
        EXPECT_FLOAT_EQ(b->object().localPosition().y, 367.f - 105.f * (i / 8));
    }
}

TEST_F(GameFixture, FirstFillDealsThreeShapesHalfASecondIn) {
    StartGame(GameMode::CLASSIC);
    Frames(29);  // 0.483 s after the first frame
    EXPECT_EQ(shapeIn(0), nullptr);
    Frames(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shapeIn(i), nullptr);
        EXPECT_FLOAT_EQ(shapeIn(i)->object().localScale().x, 0.9f);
    }
    // Dealt shapes slide in from 800 to the right and arrive after 0.3 s.
    EXPECT_GT(shapeIn(0)->object().localPosition().x, 100.f);
    Seconds(0.3);
    EXPECT_FLOAT_EQ(shapeIn(0)->object().localPosition().x, 0.f);
}

TEST_F(GameFixture, DropFillsCellsAndScoresItsSquares) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({I3H, Single, Single});
    int before = profile()._Coin;
    std::string err;
    const auto events = drive::DropEvents(0, 2, 3, err);
    ASSERT_FALSE(events.empty()) << err;
    const eng::Vec2 releasedAt = events.back().position;
    ASSERT_TRUE(Drop(0, 2, 3));
    // The release fills the cells at once, with the shape's id and look.
    for (int c = 3; c < 6; ++c) {
        EXPECT_TRUE(cell(2, c)->isFilled);
        EXPECT_EQ(cell(2, c)->blockID, I3H);
        EXPECT_FALSE(cell(2, c)->kind().empty());
    }
    EXPECT_EQ(filledCount(), 3);
    EXPECT_EQ(shapeIn(0) == nullptr || shapeIn(0)->gameObject()->destroyed(), true);
    EXPECT_EQ(gp().MoveCount, 1);
    EXPECT_FALSE(gp()._checkNoTouch2Block);
    Seconds(0.1);
    EXPECT_EQ(profile()._Coin, before + 3);
    EXPECT_EQ(eng::PrefStore::current().GetInt("_Coin"), before + 3);  // stored at once
    EXPECT_EQ(countSound("blockPlace"), 1);
    // "+3" floats up from where the finger let go.
    auto& sm = *ScoreManager::_scoremanager;
    ASSERT_TRUE(sm.scoreAnimator->activeSelf());
    EXPECT_EQ(sm.txtAnimatedText->text(), "+3");
    const eng::Vec2 at = eng::Camera::WorldToScreenPoint(sm.scoreAnimator->worldPosition());
    EXPECT_NEAR(at.x, releasedAt.x, 0.5f);
    EXPECT_NEAR(at.y, releasedAt.y, 0.5f);
}

TEST_F(GameFixture, AfterDropStepRunsExactlyATenthOfASecondLater) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({DominoH, Single, Single});
    FillRowExcept(4, {6, 7});
    ASSERT_TRUE(Drop(0, 4, 6));
    Frames(5);
    EXPECT_TRUE(cell(4, 0)->isFilled) << "the row is still full before the step";
    Frames(1);
    EXPECT_FALSE(cell(4, 0)->isFilled) << "the step found the row and began clearing it";
}

TEST_F(GameFixture, TimelineOfADropWithoutLines) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, 0, 0});
    int before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 0, 0));
    Frames(5);
    EXPECT_EQ(profile()._Coin, before) << "0.083 s after the release the step has not run";
    Frames(1);
    EXPECT_EQ(profile()._Coin, before + 1) << "at 0.1 s it has";
    // The tray was empty, so the step deals three shapes; the move check follows 0.2 s later.
    EXPECT_TRUE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    Frames(11);
    EXPECT_TRUE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    Frames(1);
    EXPECT_FALSE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    EXPECT_EQ(spawner().OnBoardBlockShapes.size(), 3u);
}

TEST_F(GameFixture, RowAndColumnAtOnceCountAsTwoLinesAndShareOneClear) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, 0, 0});
    FillRowExcept(3, {5});
    FillColumnExcept(5, {3});
    int before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 3, 5));
    Seconds(0.2);  // the step at 0.1 s, the score when the columns start 0.1 s later
    EXPECT_EQ(gp().TotalBreakingLines, 2);
    EXPECT_EQ(profile()._Coin, before + 25 + 1);
    EXPECT_EQ(countSound("lineClear2"), 1);
    EXPECT_NE(eng::Scene::current().Find("Nice"), nullptr);
    // A cleared cell bursts in its colour (the first of the six), the others stay dark.
    eng::Object* burst = cell(3, 0)->object().Find("parClear1");
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->activeSelf());
    EXPECT_EQ(cell(3, 0)->object().Find("parClear2"), nullptr);
    Seconds(1.0);
    EXPECT_EQ(filledCount(), 0);
    // The praise goes after 2 s.
    Seconds(1.1);
    EXPECT_EQ(eng::Scene::current().Find("Nice"), nullptr);
}

struct BonusCase {
    int rows, columns;
    int bonus, stars;
    const char* sound;
    const char* praise;
};
void PrintTo(const BonusCase& k, std::ostream* os) { *os << k.rows << " rows " << k.columns << " columns"; }

class LineBonus : public GameFixture, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(LineBonus, ScoresBonusPlusSquaresWithStarsSoundAndPraise) {
    const BonusCase k = GetParam();
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    // A plus-free setup: rows 0..rows-1 and columns 0..columns-1 are full except the
    // cells the dropped shape fills; the dropped shape is a vertical or horizontal line
    // through the missing cells.
    int id = Single;
    if (k.rows > 1 && k.columns == 0) id = k.rows == 2 ? DominoV : k.rows == 3 ? I3V : k.rows == 4 ? I4V : I5V;
    if (k.columns > 1 && k.rows == 0) id = k.columns == 2 ? DominoH : k.columns == 3 ? I3H : k.columns == 4 ? I4H : I5H;
    SetTray({id, 0, 0});
    int placed = static_cast<int>(shapeIn(0)->ShapeBlocks.size());
    if (k.columns == 0) {
        for (int r = 0; r < k.rows; ++r) FillRowExcept(r, {7});
    } else if (k.rows == 0) {
        for (int c = 0; c < k.columns; ++c) FillColumnExcept(c, {7});
    } else {
        FillRowExcept(7, {7});
        FillColumnExcept(7, {7});
    }
    int starsBefore = profile()._Star;
    int before = profile()._Coin;
    if (k.columns == 0) ASSERT_TRUE(Drop(0, 0, 7));
    else if (k.rows == 0) ASSERT_TRUE(Drop(0, 7, 0));
    else ASSERT_TRUE(Drop(0, 7, 7));
    Seconds(0.2);
    EXPECT_EQ(gp().TotalBreakingLines, k.rows + k.columns);
    EXPECT_EQ(profile()._Coin - before, k.bonus + placed);
    EXPECT_EQ(profile()._Star - starsBefore, k.stars);
    EXPECT_EQ(countSound(k.sound), 1);
    EXPECT_EQ(countSound("ComboSound"), k.praise ? 1 : 0) << "the praise comes with the combo sound";
    for (const char* p : {"Nice", "Awesome", "Amazing", "Fantastic"})
        EXPECT_EQ(eng::Scene::current().Find(p) != nullptr, k.praise && std::string(k.praise) == p) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineBonus,
    ::testing::Values(BonusCase{1, 0, 10, 0, "lineClear1", nullptr}, BonusCase{2, 0, 25, 0, "lineClear2", "Nice"},
                      BonusCase{3, 0, 35, 3, "lineClear3", "Awesome"}, BonusCase{0, 4, 50, 4, "lineClear4", "Amazing"},
                      BonusCase{5, 0, 70, 5, "lineClear4", "Fantastic"}, BonusCase{1, 1, 25, 0, "lineClear2", "Nice"}));

TEST_F(GameFixture, ColumnsStartATenthAfterRowsAndTheTrayRefillsOneFrameAfterTheScore) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, 0, 0});
    FillRowExcept(0, {0});
    FillColumnExcept(0, {0});
    int before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 0, 0));
    Frames(6);  // the after-drop step: the row begins at once, one cell every 0.02 s
    EXPECT_FALSE(cell(0, 0)->isFilled);
    EXPECT_TRUE(cell(0, 7)->isFilled);
    EXPECT_TRUE(cell(1, 0)->isFilled) << "columns wait 0.1 s";
    EXPECT_EQ(profile()._Coin, before) << "the score waits for the columns";
    Frames(5);
    EXPECT_TRUE(cell(1, 0)->isFilled);
    EXPECT_EQ(profile()._Coin, before);
    Frames(1);  // 0.1 s after the step: columns start and the score is added
    EXPECT_EQ(profile()._Coin, before + 25 + 1);
    Frames(2);
    EXPECT_FALSE(cell(1, 0)->isFilled);
    // The tray is empty; the refill comes one frame and 0.1 s after the score.
    Frames(4);
    EXPECT_EQ(shapeIn(0), nullptr);
    Frames(1);
    EXPECT_NE(shapeIn(0), nullptr);
}

TEST_F(GameFixture, RowsAloneScoreATenthAfterTheStepColumnsAloneAtOnce) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, Single, 0});
    FillColumnExcept(3, {7});
    int before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 7, 3));
    Frames(6);
    EXPECT_EQ(profile()._Coin, before + 10 + 1) << "a column alone starts and scores at the step";
    Seconds(1.0);
    FillRowExcept(2, {4});
    before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 2, 4));
    Frames(6);
    EXPECT_EQ(profile()._Coin, before);
    Frames(6);
    EXPECT_EQ(profile()._Coin, before + 10 + 1);
}

TEST_F(GameFixture, ShapeOutsideTheBoardOrOverAFilledCellGoesBack) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({I3H, Single, 0});
    Fill(5, 5);
    // Anchored at column 6, the third square would fall off the board.
    ASSERT_TRUE(Drop(0, 1, 6));
    // Over a filled cell: no partial preview, the shape goes back.
    ASSERT_TRUE(Drop(1, 5, 5));
    Seconds(0.6);
    for (int slot : {0, 1}) {
        ASSERT_NE(shapeIn(slot), nullptr);
        EXPECT_FLOAT_EQ(shapeIn(slot)->object().localScale().x, 0.925f);
        EXPECT_FLOAT_EQ(shapeIn(slot)->object().localPosition().x, 0.f);
        EXPECT_FLOAT_EQ(shapeIn(slot)->object().localPosition().y, 0.f);
    }
    EXPECT_EQ(filledCount(), 1);
    EXPECT_EQ(gp().MoveCount, 0);
    EXPECT_EQ(countSound("blockNotPlaced"), 2);
}

// The player may lift the next shape within the 0.1 s before a drop's after-drop step.
TEST_F(GameFixture, NextShapeDroppedBeforeTheAfterDropStepKeepsTheFirstDrop) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({I3H, Square2, 0});
    const int before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 0, 0));
    ASSERT_TRUE(Drop(1, 5, 5));  // four frames later: the first step is still pending
    Seconds(0.5);
    EXPECT_EQ(filledCount(), 7);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(0, c)->blockID, I3H) << c;
    for (auto [r, c] : {std::pair{5, 5}, {5, 6}, {6, 5}, {6, 6}})
        EXPECT_EQ(cell(r, c)->blockID, Square2) << r << "," << c;
    EXPECT_EQ(profile()._Coin, before + 3 + 4) << "each drop scores its own squares once";
}

TEST_F(GameFixture, ShapeHeldOverTheBoardDuringTheAfterDropStepLeavesNoCellBehind) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({I3H, Square2, 0});
    ASSERT_TRUE(Drop(0, 0, 0));
    ASSERT_TRUE(Hold(1, 5, 5));
    Seconds(0.2);  // the first drop's step runs under the preview
    eng::FrameInput back;
    const eng::Vec2 tray = eng::Camera::WorldToScreenPoint(spawner().ShapeContainers[1]->worldPosition());
    back.pointer = {{eng::PointerInput::Move, tray}, {eng::PointerInput::Up, tray}};
    app->Tick(back);
    Seconds(0.5);
    EXPECT_EQ(filledCount(), 3) << "only the dropped bar";
    for (Block* b : gp().blockGrid) EXPECT_FALSE(b->isFilled && b->blockID < 0) << b->rowID << "," << b->columnID;
}

TEST_F(GameFixture, ShapeLiftedWhileItSlidesInFollowsTheFinger) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, 0, 0});  // dealt from 800 to the right, 0.3 s to arrive
    ASSERT_TRUE(Hold(0, 4, 4));
    const eng::Vec2 at = shapeIn(0)->object().worldPosition();
    Seconds(0.3);
    EXPECT_FLOAT_EQ(shapeIn(0)->object().worldPosition().x, at.x);
    EXPECT_FLOAT_EQ(shapeIn(0)->object().worldPosition().y, at.y);
}

TEST_F(GameFixture, ShapeHeldWhileTheTraySlidesTogetherStaysUnderTheFinger) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, Single, Single});
    Seconds(0.4);  // dealt and slid in
    ASSERT_TRUE(Drop(0, 0, 0));
    ShapeInfo* held = shapeIn(1);
    ASSERT_TRUE(Hold(1, 5, 5));
    const eng::Vec2 at = held->object().worldPosition();
    Seconds(0.4);  // the after-drop step slides the tray together
    EXPECT_EQ(shapeIn(1), held) << "the held shape keeps its container";
    EXPECT_NE(shapeIn(0), nullptr) << "the last shape slid into the first container";
    EXPECT_FLOAT_EQ(held->object().worldPosition().x, at.x);
    EXPECT_FLOAT_EQ(held->object().worldPosition().y, at.y);
}

// A move check that an earlier refill scheduled must not judge a board whose last drop
// has not cleared its lines yet.
TEST_F(GameFixture, MoveCheckDueBeforeADropsLinesClearLeavesTheGameRunning) {
    StartGame(GameMode::TIMED);
    Seconds(1.2);
    SetTray({Single, I3H, 0});
    for (Block* b : gp().blockGrid)
        if (!(b->rowID == 0 && b->columnID == 7)) Fill(b->rowID, b->columnID);
    spawner().FillShapeContainer();  // its check is due in 0.2 s
    ASSERT_TRUE(Drop(0, 0, 7));      // row 0 and column 7: the bar fits once they clear
    Seconds(1.5);
    EXPECT_FALSE(gp()._endgame);
    EXPECT_FALSE(gp()._checkNoTouch2Block);
    EXPECT_TRUE(spawner().canExistingBlocksPlaced);
}

TEST_F(GameFixture, LevelModeRefillsOnlyAnEmptyTrayBlastRefillsEveryContainer) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Single, Single, Single});
    ASSERT_TRUE(Drop(0, 0, 0));
    ASSERT_TRUE(Drop(1, 0, 2));
    Seconds(0.5);
    // The last shape slid to container 0; the others wait until it is placed.
    EXPECT_NE(shapeIn(0), nullptr);
    EXPECT_EQ(shapeIn(1), nullptr);
    EXPECT_EQ(shapeIn(2), nullptr);
    ASSERT_TRUE(Drop(0, 0, 4));
    Seconds(0.2);
    for (int i = 0; i < 3; ++i) EXPECT_NE(shapeIn(i), nullptr);

    TearDown();
    StartGame(GameMode::BLAST);
    Seconds(1.2);
    EXPECT_TRUE(spawner().keepFilledAlways);
    SetTray({Single, Single, Single});
    ASSERT_TRUE(Drop(1, 0, 0));
    Seconds(0.2);
    for (int i = 0; i < 3; ++i) EXPECT_NE(shapeIn(i), nullptr) << i;
}

TEST_F(GameFixture, NoMoveLeftGivesTheVerdictTheGreyTintAndTheLock) {
    StartGame(GameMode::TIMED);
    Seconds(1.2);
    // A checkerboard leaves no two neighbouring empty cells: only a single square fits.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if ((r + c) % 2 == 0) Fill(r, c);
    SetTray({DominoH, I3V, Single});
    spawner().CheckOnBoardShapeStatus();
    EXPECT_TRUE(spawner().canExistingBlocksPlaced);
    auto tint = [&](int slot) { return shapeIn(slot)->ShapeBlocks[0].block->Get<eng::Image>()->color(); };
    EXPECT_EQ(tint(0), (eng::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(shapeIn(0)->object().Get<eng::Image>()->raycastTarget);
    EXPECT_EQ(tint(2), eng::kWhite);
    EXPECT_FALSE(gp()._checkNoTouch2Block);

    // A grey shape can't be lifted: the touch falls through it.
    ASSERT_TRUE(Drop(0, 1, 0));
    EXPECT_EQ(gp().MoveCount, 0);

    SetTray({DominoH, I3V, 0});
    spawner().CheckOnBoardShapeStatus();
    EXPECT_FALSE(spawner().canExistingBlocksPlaced);
    EXPECT_TRUE(gp()._checkNoTouch2Block);
    EXPECT_TRUE(gp()._endgame);
    EXPECT_EQ(countSound("Nomoremove"), 1);
}

TEST_F(GameFixture, LevelModeDoesNotEndWhenTheTargetIsReached) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    profile().Add_Coin(100000);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if ((r + c) % 2 == 0) Fill(r, c);
    SetTray({DominoH, 0, 0});
    spawner().CheckOnBoardShapeStatus();
    EXPECT_FALSE(spawner().canExistingBlocksPlaced);
    EXPECT_FALSE(gp()._checkNoTouch2Block);
    EXPECT_FALSE(gp()._endgame);
}

struct TutorialTray {
    GameMode mode;
    int id;
};
void PrintTo(const TutorialTray& k, std::ostream* os) { *os << GameModeName(k.mode); }
class FirstGameTray : public GameFixture, public ::testing::WithParamInterface<TutorialTray> {};

TEST_P(FirstGameTray, StartsWithTheTutorialShapeAndRefillsByTheModesRule) {
    const auto k = GetParam();
    StartGame(k.mode, 7, /*tutorialDone=*/false);
    ASSERT_NE(shapeIn(0), nullptr);
    EXPECT_EQ(shapeIn(0)->ShapeID, k.id);
    Seconds(0.6);
    // Blast keeps every container full; the other modes wait for an empty tray.
    bool blast = k.mode == GameMode::BLAST;
    EXPECT_EQ(shapeIn(1) != nullptr, blast);
    EXPECT_EQ(shapeIn(2) != nullptr, blast);
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstGameTray,
                         ::testing::Values(TutorialTray{GameMode::CLASSIC, 3}, TutorialTray{GameMode::TIMED, 1},
                                           TutorialTray{GameMode::BLAST, 7}));
