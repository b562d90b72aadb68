// Unit tests of the play core: modes and start-up helpers, cells and the board layout,
// shapes, the tray's bag, lifting and placing, the move check, and the line preview.
// Whole games run on the headless backend (GameFixture) with 1/60 s frames; what a
// scenario test of play already covers (drops, line bonus table, refill rules) is not
// repeated here. Depends on: GameFixture, the game's core and scene, the engine.
#include "GameFixture.hpp"

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <set>

#include "engine/host.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/tween.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/scene/SceneData.hpp"
#include "game/shell/SelectMode.hpp"

using namespace shapes;

namespace {

// Read before any test runs: the mode the process starts with.
const GameMode kModeAtProgramStart = GameController::gameMode;

// The tests compare what this returns with a cell's sprite by ==, and indexIn searches a list the
// same way, so they rely on two loads of one name giving equal pointers.
eng::SpritePtr S(const std::string& name) { return eng::res::LoadSprite("Sprites/" + name); }

// Starting the game is left to each test, because preferences, environment variables and the mode
// have to be in place before the start. The helpers below either prepare that start or drive the
// running game through its pointer input.
class CoreTest : public GameFixture {
protected:
    // Writes keys into the store before the game starts (after a first game's flags).
    void Prefs(std::initializer_list<std::pair<const char*, int>> kv) {
        // This is a separate store on the file in the game's data directory. The values reach the
        // game through that file, so call this before StartGame and keep the Save; a key set after
        // the start would land in a store the running game did not open from.
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        for (auto& [k, v] : kv) pre.SetInt(k, v);
        pre.Save();
    }
    // Modes that no screen offers are started the way a mode button starts one.
    void StartUnoffered(GameMode mode) {
        {
            // The inner block closes this store before Init opens the same directory. All three
            // tutorial flags are written as 1, so the mode starts as it would for a player who has
            // already been through the tutorials.
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            for (const char* k : {"leveltut", "timetut", "bombtut"}) pre.SetInt(k, 1);
            pre.Save();
        }
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        // A fixed seed makes the dealt shapes and other draws repeat from run to run.
        o.seed = 7;
        std::string err;
        ASSERT_TRUE(app->Init(o, err)) << err;
        SelectMode::StartMode(mode);
        // StartMode is followed by one frame before the play scene is looked at. A failed ASSERT
        // here leaves just this helper and not the test that called it, so a caller that depends
        // on the mode has to check it again itself.
        Frames(1);
        ASSERT_NE(GamePlay::_gameplay, nullptr);
        ASSERT_EQ(GameController::gameMode, mode);
    }
    // Each event gets a tick of its own, so a press, its drag steps and the release are handled in
    // separate frames, and a test can stop between them to look at a shape while it is held.
    void Feed(const std::vector<eng::PointerInput>& ev) {
        for (auto& e : ev) {
            eng::FrameInput in;
            in.pointer.push_back(e);
            app->Tick(in);
        }
    }
    void FeedOne(eng::PointerInput e) { Feed(std::vector<eng::PointerInput>{e}); }
    // The script runs from the press (first) over the drag steps to the release (last); tests
    // index it or drop its last entry on that basis. It is worked out for the tray as it stands
    // now, so let shapes finish sliding in before asking. The check is an EXPECT because ASSERT
    // can't be used in a function that returns a value.
    std::vector<eng::PointerInput> DropScript(int slot, int row, int col) {
        std::string err;
        auto ev = drive::DropEvents(slot, row, col, err);
        EXPECT_FALSE(ev.empty()) << err;
        return ev;
    }
    // The drag step that puts a held shape's first square over the cell.
    eng::PointerInput DragStepTo(int slot, int row, int col) {
        auto ev = DropScript(slot, row, col);
        // The last event is the release, so the one before it is the final drag step, with the
        // shape over its target. The size test keeps size() - 2 from wrapping round on a script
        // that is too short; DropScript has already reported an empty one, and the plain move
        // merely lets the test run on.
        return ev.size() >= 2 ? ev[ev.size() - 2] : eng::PointerInput{eng::PointerInput::Move, {}};
    }
    // Fills the 32 cells whose row and column add up to an even number. No two empty cells then
    // share an edge, so a single square still fits but a domino or a longer bar does not,
    // whichever way it lies.
    void Checkerboard() {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if ((r + c) % 2 == 0) Fill(r, c);
    }
    int countKind(const std::string& kind) {
        int n = 0;
        for (Block* b : gp().blockGrid) n += b->kind() == kind;
        return n;
    }
    // A shape built by hand: a root with an image and ShapeInfo, one child per name.
    ShapeInfo* HandShape(const std::vector<std::string>& names, bool checkStar, bool keepSprites,
                         const std::vector<std::string>& sprites = {}) {
        // Names become child objects in the order given, and that order decides which square is
        // the anchor and which objects may carry the star. Without a sprites list every child
        // starts as plain colour 1; with one, it needs at least as many entries as there are
        // names.
        auto& sc = eng::Scene::current();
        eng::Object* root = sc.Create("HandShape");
        root->Add<eng::Image>();
        for (size_t i = 0; i < names.size(); ++i)
            sc.Create(names[i], root)->Add<eng::Image>()->setSprite(S(sprites.empty() ? "1" : sprites[i]));
        auto* info = root->Add<ShapeInfo>();
        // The flags and both sprite lists must be filled in before the frame at the end runs,
        // because the shape reads its squares and picks its look by the time that frame is over.
        // Callers can therefore use shapeAllBlocks and ShapeBlocks as soon as this returns.
        info->_checkStar = checkStar;
        info->_checknoCreateBlock = keepSprites;
        // Both lists are filled in step, so one index means one colour in either: colour 3 is
        // _img[2] and _star[2]. The star tests depend on this when they compare a star's colour
        // with that of the plain squares.
        for (int k = 1; k <= 6; ++k) {
            info->_img.push_back(S(std::to_string(k)));
            info->_star.push_back(S(std::to_string(k) + "star"));
        }
        Frames(1);  // the shape's first frame
        return info;
    }
    // The -1 for "not in this list" is what tells a starred square from a plain one: the tests
    // look a sprite up in _star and in _img and see which lookup succeeds.
    static int indexIn(const std::vector<eng::SpritePtr>& list, const eng::SpritePtr& s) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == s) return static_cast<int>(i);
        return -1;
    }
};

// ------------------------------------------------------------ modes and start-up ----

TEST(Extentions, TryParseIntReadsSignedDecimal32BitIntegersElseZero) {
    struct Case {
        const char* text;
        int want;
    };
    // The limits are tried from both sides: 2147483647 is kept and one more reads 0, while
    // -2147483648 is still in range and one less reads 0. The twenty-digit text is too large even
    // for 64 bits, so parsing into a wider type and checking the range afterwards would not be
    // enough to pass it. Text after the digits, as in "1x" or "1.5", spoils the whole number.
    const Case cases[] = {
        {"12", 12},
        {"-3", -3},
        {"", 0},
        {"x1", 0},
        {"1x", 0},
        {"+5", 5},
        {"-", 0},
        {"+", 0},
        {"007", 7},
        {"1.5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"-2147483648", INT_MIN},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(Extentions::TryParseInt(k.text, 0), k.want) << '"' << k.text << '"';
    // The default is not a fallback: every caller passes 0 and an unreadable text reads 0.
    EXPECT_EQ(Extentions::TryParseInt("x", 9), 0);
}

TEST(Extentions, ShuffleKeepsTheElementsAndReachesEveryOrder) {
    // Empty and one-element lists come first because a shuffle that counts down from size() - 1
    // would wrap round on an empty vector.
    std::vector<int> none;
    Extentions::Shuffle(none);
    EXPECT_TRUE(none.empty());
    std::vector<int> one{42};
    Extentions::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{42});

    std::set<std::vector<int>> pairs, triples;
    // With six equally likely orders, the chance that 400 runs miss one of them is about 6 x
    // (5/6)^400, less than one in 10^30. A failure therefore means an order can't be reached or is
    // badly under-drawn, not bad luck.
    for (int run = 0; run < 400; ++run) {
        std::vector<int> two{1, 2};
        Extentions::Shuffle(two);
        pairs.insert(two);
        std::vector<int> three{1, 2, 3};
        Extentions::Shuffle(three);
        triples.insert(three);
    }
    EXPECT_EQ(pairs.size(), 2u) << "a list of two comes out in either order";
    EXPECT_EQ(triples.size(), 6u) << "every order of three is reachable, not only rotations";

    // The list holds 5 and 7 twice on purpose. Comparing sorted copies counts duplicates too, so a
    // shuffle that overwrote one element with another would be caught even if every distinct value
    // were still present.
    std::vector<int> many{5, 5, 1, 9, 3, 7, 7, 0, 2, 8};
    auto sorted = many;
    Extentions::Shuffle(many);
    std::sort(many.begin(), many.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(many, sorted);
}

TEST(GameModes, ValuesAndTheModeAtProgramStart) {
    EXPECT_EQ(kModeAtProgramStart, GameMode::CLASSIC);
    const std::pair<GameMode, int> values[] = {{GameMode::CLASSIC, 1},   {GameMode::TIMED, 2},
                                               {GameMode::BLAST, 3},     {GameMode::ADVANCE, 4},
                                               {GameMode::CHALLENGE, 5}, {GameMode::SELECMODE, 6}};
    // The numbers are compared and not just the names, so inserting or reordering an enumerator
    // fails here even though all code that uses the names would still compile.
    for (auto [m, v] : values) EXPECT_EQ(static_cast<std::int32_t>(m), v) << GameModeName(m);
}

TEST_F(CoreTest, ControllerSwitchesTheLogOffAndCapsTheResolution) {
    // Switched on first, so that finding it off afterwards can only be the work of the game's
    // start.
    eng::log::SetEnabled(true);
    StartGame(GameMode::CLASSIC);
    EXPECT_FALSE(eng::log::Enabled());
    // The headless screen of the fixture is 540 x 960: kept as it is.
    EXPECT_EQ(eng::host::requestedResolution().width, 540);
    EXPECT_EQ(eng::host::requestedResolution().height, 960);

    struct Case {
        int w, h, wantW, wantH;
    };
    // The width decides: 1080 x 2340 is kept although it is taller than 1920, while 1081 x 2400,
    // one pixel wider, is replaced. The replacement is 1080 x 1920 whatever the screen's
    // proportions, even for the landscape 2000 x 1000.
    const Case cases[] = {{1080, 2340, 1080, 2340},
                          {720, 1280, 720, 1280},
                          {1081, 2400, 1080, 1920},
                          {1440, 3200, 1080, 1920},
                          {2000, 1000, 1080, 1920}};
    ASSERT_NE(GameController::instance, nullptr);
    for (const auto& k : cases) {
        eng::host::setScreen({k.w, k.h});
        // Set to another rate before each call, so the 60 checked below must come from
        // SetResolution itself and not from an earlier round.
        app->scene().targetFrameRate = 30;
        GameController::instance->SetResolution();
        EXPECT_EQ(eng::host::requestedResolution().width, k.wantW) << k.w << "x" << k.h;
        EXPECT_EQ(eng::host::requestedResolution().height, k.wantH) << k.w << "x" << k.h;
        EXPECT_EQ(app->scene().targetFrameRate, 60);
    }
}

TEST_F(CoreTest, OfflineByTheEnvironmentTheControllerSeesNoInternet) {
    // Both values are tried because the variable's content matters, not merely its presence: "0"
    // leaves the game online although the variable is set.
    for (const char* v : {"1", "0"}) {
        SCOPED_TRACE(v);
        setenv("BLOCKPUZZLE_OFFLINE", v, 1);
        StartGame(GameMode::CLASSIC);
        // Removed before the controller is asked, so the answer shows that the value was taken in
        // during the start. It also keeps the setting away from later tests.
        unsetenv("BLOCKPUZZLE_OFFLINE");
        ASSERT_NE(GameController::instance, nullptr);
        EXPECT_EQ(GameController::instance->isInternetAvailable(), std::string(v) == "0");
        // Ends this game by hand so that the next round can start a fresh one. GoogleTest calls
        // TearDown once more after the body, so TearDown has to stand being run twice in a row.
        TearDown();
    }
}

TEST_F(CoreTest, QuitGameEndsTheAppHalfASecondLater) {
    StartGame(GameMode::CLASSIC);
    // The quit request belongs to the host and not to this game, so it is cleared before the call,
    // and again at the end to keep it from showing up in another test.
    eng::host::Reset();
    GameController::instance->QuitGame();
    // At 1/60 s a frame, 29 frames are about 0.483 s, still short of the delay; the thirtieth
    // reaches 0.5 s.
    Frames(29);
    EXPECT_FALSE(eng::host::quitRequested());
    Frames(1);
    EXPECT_TRUE(eng::host::quitRequested());
    eng::host::Reset();
}

// ------------------------------------------------------------ board and cells -------

struct BoardCase {
    // The start values are the expected position of the top left cell, in the board's own units
    // with the origin at the board's centre.
    int rows, columns;
    int startX, startY;
};
void PrintTo(const BoardCase& k, std::ostream* os) { *os << k.rows << "x" << k.columns; }
class BoardLayout : public CoreTest, public ::testing::WithParamInterface<BoardCase> {
protected:
    TempDir assets;
    // The variable is recorded together with whether it existed at all, since unset and
    // set-to-empty are different states to restore. The null check matters as well: a std::string
    // can't be built from a null pointer.
    void SetUp() override {
        const char* env = std::getenv("BLOCKPUZZLE_ASSETS");
        hadEnv = env != nullptr;
        if (env) oldEnv = env;
    }
    void TearDown() override {
        CoreTest::TearDown();
        if (hadEnv) setenv("BLOCKPUZZLE_ASSETS", oldEnv.c_str(), 1);
        else unsetenv("BLOCKPUZZLE_ASSETS");
    }
    // Scene data like the game's, with another board size.
    void UseBoard(int rows, int columns) {
        // Call this once per test and before StartGame. The files go into an empty temporary
        // directory, and copy_file without options throws if its target already exists, so a
        // second call would fail.
        std::string from = SceneData::defaultAssetsDir();
        for (const char* f : {"shapes.json", "levels.json"})
            std::filesystem::copy_file(from + "/" + f, assets.path + "/" + f);
        std::filesystem::copy(from + "/lang", assets.path + "/lang", std::filesystem::copy_options::recursive);
        std::filesystem::copy(from + "/screens", assets.path + "/screens", std::filesystem::copy_options::recursive);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the game can read it. A cell side of 100 and a gap of 5 give the step
        // of 105 from cell to cell that the test expects.
        std::ofstream(assets.path + "/board.json")
            << "{\"rows\": " << rows << ", \"columns\": " << columns << ", \"blockSpace\": 5, \"cellSide\": 100}";
        setenv("BLOCKPUZZLE_ASSETS", assets.path.c_str(), 1);
    }
    bool hadEnv = false;
    std::string oldEnv;
};

TEST_P(BoardLayout, CellsStandRowByRowFromTheTopLeft) {
    const auto k = GetParam();
    UseBoard(k.rows, k.columns);
    StartGame(GameMode::CLASSIC);
    auto& gen = *GameBoardGenerator::_gameboard;
    EXPECT_EQ(gen.startPosx, k.startX);
    EXPECT_EQ(gen.startPosy, k.startY);
    EXPECT_EQ(gen.blockWidth, 100);
    EXPECT_EQ(gen.blockHeight, 100);
    ASSERT_EQ(gp().blockGrid.size(), static_cast<size_t>(k.rows * k.columns));
    for (int i = 0; i < k.rows * k.columns; ++i) {
        Block* b = gp().blockGrid[static_cast<size_t>(i)];
        // Index 7 on the 3 x 5 board is row 1, column 2, which stands at -210 + 105 x 2 = 0 and
        // 105 - 105 x 1 = 0, the exact middle. The row is subtracted because y grows upward while
        // rows count downward.
        int r = i / k.columns, c = i % k.columns;
        EXPECT_EQ(b->rowID, r);
        EXPECT_EQ(b->columnID, c);
        EXPECT_EQ(b->object().localPosition(),
                  (eng::Vec2{static_cast<float>(k.startX + 105 * c), static_cast<float>(k.startY - 105 * r)}))
            << "cell " << r << "," << c;
        EXPECT_EQ(b->blockImage, b->object().child(0)->Get<eng::Image>());
    }
    // One past the last row and one before the first column: cellAt answers null for cells off the
    // board, so callers can test the result instead of checking the ranges first.
    EXPECT_EQ(gp().cellAt(k.rows, 0), nullptr);
    EXPECT_EQ(gp().cellAt(0, -1), nullptr);
}

// The start is half the span between the outer cells' centres: five columns give -(5 - 1) x 105 /
// 2 = -210. Where that isn't whole, the fraction is cut off toward zero, so four columns give -157
// from -157.5, and two rows give 52 from 52.5. The 1 x 1 board has no span and sits at the origin.
INSTANTIATE_TEST_SUITE_P(Sizes, BoardLayout,
                         ::testing::Values(BoardCase{1, 1, 0, 0}, BoardCase{3, 5, -210, 105}, BoardCase{2, 4, -157, 52},
                                           BoardCase{5, 2, -52, 210}));

struct ModeSide {
    GameMode mode;
    float side;
};
void PrintTo(const ModeSide& k, std::ostream* os) { *os << GameModeName(k.mode); }
class CellImageSize : public CoreTest, public ::testing::WithParamInterface<ModeSide> {};

TEST_P(CellImageSize, ByMode) {
    GameMode m = GetParam().mode;
    // Challenge and Advance have no button on a screen, so they take the other way in.
    if (m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST) StartGame(m);
    else StartUnoffered(m);
    // Repeated here because an ASSERT that fails inside StartUnoffered returns from that helper
    // only, and the checks below would then run on the wrong mode or on no game at all.
    ASSERT_EQ(GameController::gameMode, m);
    for (Block* b : {gp().blockGrid.front(), gp().blockGrid.back()}) {
        EXPECT_EQ(b->blockImage->object().size(), (eng::Vec2{GetParam().side, GetParam().side}));
        EXPECT_EQ(b->blockImage->color(), eng::kClear) << "an empty cell is fully transparent";
        EXPECT_EQ(b->m_animator, b->object().Get<eng::Animator>());
        EXPECT_EQ(b->hashEmty, eng::Animator::StringToHash("EmtyAnim"));
        ASSERT_NE(b->_parSparkFire, nullptr);
        EXPECT_EQ(b->_parSparkFire->name(), "parSparkFire");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CellImageSize,
                         // Every mode's square fills its 100-unit slot (Time and Blast drew
                         // 120 and spilled over the board's edge).
                         ::testing::Values(ModeSide{GameMode::CLASSIC, 100}, ModeSide{GameMode::TIMED, 100},
                                           ModeSide{GameMode::BLAST, 100}, ModeSide{GameMode::CHALLENGE, 100},
                                           ModeSide{GameMode::ADVANCE, 100}));

TEST_F(CoreTest, ItemsAreStarsRocketsBombAndClockNotBarriers) {
    StartGame(GameMode::CLASSIC);
    Block* b = cell(3, 3);
    EXPECT_TRUE(b->haveNoItem()) << "an empty cell";
    struct Case {
        const char* sprite;
        bool noItem;
    };
    // Barriers, whole or cracked, count as carrying no item, just like plain squares. The same
    // cell is reused for all the cases, which works because SetBlockImage replaces the whole look.
    const Case cases[] = {{"1", true},      {"6", true},         {"block block_", true}, {"rock 2", true},
                          {"1star", false}, {"6star", false},    {"2rocket", false},     {"5rocket", false},
                          {"Bomb", false},  {"Layer 113", false}};
    for (const auto& k : cases) {
        b->SetBlockImage(S(k.sprite), 0);
        EXPECT_EQ(b->haveNoItem(), k.noItem) << k.sprite;
    }
}

TEST_F(CoreTest, BreakLookReplacesOnlyPlainSquares) {
    StartGame(GameMode::CLASSIC);
    Block* b = cell(2, 2);
    // A cell has two images, the normal one and the breaking one, and exactly one of them is
    // active at a time. The round trip is repeated for each colour, so the second half of every
    // round also proves that the normal look comes back.
    for (int k = 1; k <= 6; ++k) {
        b->SetBlockImage(S(std::to_string(k)), 4);
        b->onChangeBreakingSprite();
        EXPECT_EQ(b->blockImageBreak->sprite(), eng::res::LoadSprite("ImgBreak/" + std::to_string(k))) << k;
        EXPECT_FALSE(b->blockImage->object().activeSelf());
        EXPECT_TRUE(b->blockImageBreak->object().activeSelf());
        b->ChangeBreakingSpriteOff();
        EXPECT_TRUE(b->blockImage->object().activeSelf());
        EXPECT_FALSE(b->blockImageBreak->object().activeSelf());
    }
    // A cell that has not shown a breaking look yet is used here. The first cell may still hold
    // the sprite of its last round, and then the check for a null breaking sprite would say
    // nothing.
    Block* o = cell(5, 5);
    for (const char* s : {"2star", "5rocket", "Bomb", "block block_", "rock 2"}) {
        o->SetBlockImage(S(s), 0);
        o->onChangeBreakingSprite();
        EXPECT_TRUE(o->blockImage->object().activeSelf()) << s;
        EXPECT_FALSE(o->blockImageBreak->object().activeSelf()) << s;
        EXPECT_EQ(o->blockImageBreak->sprite(), nullptr) << s;
        EXPECT_EQ(o->blockImage->sprite(), S(s));
    }
    Block* e = cell(6, 6);
    e->onChangeBreakingSprite();
    EXPECT_TRUE(e->blockImage->object().activeSelf()) << "an empty cell keeps its look";
}

TEST_F(CoreTest, ResetLeavesTheLookAndRefreshesTheItemFreeList) {
    StartGame(GameMode::CLASSIC);
    // Waits past the first second, when a new level lays its barriers, so that this step can't
    // change the board in the middle of the test. Other tests wait the same 1.2 s before they
    // arrange a board.
    Seconds(1.2);
    Block* b = cell(4, 4);
    b->SetBlockImage(S("5"), Square2);
    b->onChangeBreakingSprite();
    // The breaking look, the spark and the animation are all put out of their resting state first,
    // so that each check below sees ResetBlock change something back.
    b->_parSparkFire->SetActive(true);
    b->m_animator->Play("WarningBomb");
    b->ResetBlock();
    EXPECT_EQ(b->blockID, -1);
    // ResetBlock clears the id but not the content. After it, blockID is -1 while isFilled is
    // still true, so the id alone does not tell whether a cell is taken.
    EXPECT_TRUE(b->isFilled) << "only the per-cell clear empties a cell";
    EXPECT_EQ(b->blockImage->sprite(), S("5"));
    EXPECT_EQ(b->blockImage->color(), eng::kWhite);
    EXPECT_TRUE(b->blockImage->object().activeSelf()) << "the break look is switched off";
    EXPECT_FALSE(b->blockImageBreak->object().activeSelf());
    EXPECT_FALSE(b->_parSparkFire->activeSelf());
    EXPECT_EQ(b->m_animator->state(), "EmtyAnim");

    // The item-free list is rebuilt from the board in grid order at every reset.
    cell(0, 1)->SetBlockImage(S("2"), Single);
    cell(1, 3)->SetBlockImage(S("3star"), Square2);
    cell(2, 2)->ConvertToItemchan();
    cell(3, 0)->SetBlockImage(S("Bomb"), 0);
    cell(3, 5)->SetBlockImage(S("1rocket"), Single);
    cell(5, 7)->SetBlockImage(S("6"), Single);
    cell(6, 6)->SetHighlightImage(S("4"));
    cell(7, 1)->SetBlockImage(S("Layer 113"), 0);
    // Given two entries by hand, so that finding the list empty after the reset shows it was
    // cleared and not merely never filled.
    gp()._rkBlockList = {cell(0, 1), cell(5, 7)};
    // The cell being reset is an empty one in the far corner, which shows that the rebuild covers
    // the whole board and not just the cell itself.
    cell(7, 7)->ResetBlock();
    EXPECT_TRUE(gp()._rkBlockList.empty());
    // Listed are cells that show a look without an item: plain squares, the barrier at 2,2, the
    // square left at 4,4 by the first half, and 6,6, which is only highlighted. The star, the
    // rocket, the bomb and the clock are left out. Empty cells are left out too, although
    // haveNoItem is true for them.
    std::vector<eng::Ref<Block>> want{cell(0, 1), cell(2, 2), cell(4, 4), cell(5, 7), cell(6, 6)};
    EXPECT_EQ(gp()._rkBlockList2, want);
}

TEST_F(CoreTest, HighlightThenStopEndsEmptyEvenOverAFilledCell) {
    StartGame(GameMode::CLASSIC);
    Block* b = cell(1, 1);
    b->SetBlockImage(S("3"), I3H);
    b->SetHighlightImage(S("5"));
    EXPECT_TRUE(b->isFilled);
    EXPECT_EQ(b->blockImage->sprite(), S("5"));
    EXPECT_EQ(b->blockImage->color(), (eng::Color{1, 1, 1, 0.5f}));
    // Ending a highlight does not bring back what was underneath; it empties the cell. Highlights
    // must therefore go to cells whose content may be lost. Several tests below use this call on
    // purpose as a short way to empty a filled cell.
    b->StopHighlighting();
    EXPECT_FALSE(b->isFilled);
    EXPECT_EQ(b->blockImage->sprite(), nullptr);
    EXPECT_EQ(b->blockImage->color(), (eng::Color{1, 1, 1, 0}));
    EXPECT_EQ(b->kind(), "");
}

// ------------------------------------------------------------ shapes ----------------

TEST_F(CoreTest, SquareNamesGiveRowAndColumnAndTheFirstSquareIsTheAnchor) {
    StartGame(GameMode::CLASSIC);
    ShapeInfo* s =
        HandShape({"Deco", "Block-1-2", "Block-x-2", "a-b-c-d", "-1-2", "Block-3-", "Block--2-1"}, false, false);
    ASSERT_EQ(s->shapeAllBlocks.size(), 7u) << "every object below the root, the root left out";
    EXPECT_EQ(s->shapeAllBlocks[0]->name(), "Deco");
    std::vector<std::pair<int, int>> got;
    for (auto& sb : s->ShapeBlocks) got.emplace_back(sb.rowID, sb.columnID);
    // A name counts as a square when it splits at the dashes into exactly three parts. "Deco" has
    // one part, while "a-b-c-d" and "Block--2-1" have four, so they are skipped. A part that isn't
    // a number reads as 0: "Block-x-2" gives 0,2 and "Block-3-" gives 3,0. The first part may be
    // empty, as in "-1-2".
    std::vector<std::pair<int, int>> want{{1, 2}, {0, 2}, {1, 2}, {3, 0}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(s->ShapeBlocks[1].block->name(), "Block-x-2");
    EXPECT_EQ(s->firstBlock.block, s->ShapeBlocks[0].block);
    // Mind the axes: startOffsetX holds the anchor's row and startOffsetY its column. Placement
    // subtracts them so that the anchor lands on the chosen cell.
    EXPECT_EQ(s->startOffsetX, 1);
    EXPECT_EQ(s->startOffsetY, 2);
    // Every object is recoloured, squares or not, all in one colour.
    eng::SpritePtr colour = s->shapeAllBlocks[0]->Get<eng::Image>()->sprite();
    EXPECT_GE(indexIn(s->_img, colour), 0);
    for (eng::Object* o : s->shapeAllBlocks) EXPECT_EQ(o->Get<eng::Image>()->sprite(), colour) << o->name();
}

struct StarCase {
    std::vector<std::string> names;
    bool checkStar;
    bool starred;  // one star on object 1 or 2
};
void PrintTo(const StarCase& k, std::ostream* os) {
    for (auto& n : k.names) *os << n << ' ';
    *os << (k.checkStar ? "star" : "plain");
}
class ShapeStar : public CoreTest, public ::testing::WithParamInterface<StarCase> {};

TEST_P(ShapeStar, AtMostOneStarOnTheSecondOrThirdObject) {
    const auto& k = GetParam();
    StartGame(GameMode::CLASSIC);
    std::map<int, int> starAt;
    std::set<int> colours;
    // The seeds are fixed, so the draws and the counts checked at the end are the same on every
    // run.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        GameRandom::seed(seed);
        ShapeInfo* s = HandShape(k.names, k.checkStar, false);
        int stars = 0, where = -1, plain = -1;
        bool oneColour = true;
        for (size_t i = 0; i < s->shapeAllBlocks.size(); ++i) {
            auto sp = s->shapeAllBlocks[i]->Get<eng::Image>()->sprite();
            // Each sprite is looked up in both lists. Since an index means the same colour in
            // either, a star of colour 4 among plain squares of colour 4 still counts as one
            // colour; a sprite found in neither list fails the test.
            int st = indexIn(s->_star, sp), pl = indexIn(s->_img, sp);
            if (st >= 0) {
                ++stars;
                where = static_cast<int>(i);
                if (plain >= 0 && st != plain) oneColour = false;
                plain = st;
            } else {
                ASSERT_GE(pl, 0);
                if (plain >= 0 && pl != plain) oneColour = false;
                plain = pl;
            }
        }
        EXPECT_TRUE(oneColour) << "seed " << seed;
        colours.insert(plain);
        EXPECT_EQ(stars, k.starred ? 1 : 0) << "seed " << seed;
        if (k.starred) {
            EXPECT_TRUE(where == 1 || where == 2) << "seed " << seed << " star at " << where;
            ++starAt[where];
        }
        eng::Scene::current().Destroy(s->gameObject());
    }
    Frames(1);
    EXPECT_GE(colours.size(), 4u) << "the colour is drawn at random";
    if (k.starred) {
        // Sixty seeds over two possible places give about thirty each. Fifteen is a loose floor
        // that still fails if one place is strongly favoured or never drawn.
        EXPECT_GE(starAt[1], 15);
        EXPECT_GE(starAt[2], 15);
    }
}

// The star needs its flag and more than three objects: three get none, four and five get one, and
// five without the flag get none.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeStar,
                         ::testing::Values(StarCase{{"B-0-0", "B-0-1", "B-0-2"}, true, false},
                                           StarCase{{"B-0-0", "B-0-1", "B-1-0", "B-1-1"}, true, true},
                                           StarCase{{"B-0-0", "B-0-1", "B-0-2", "B-0-3", "B-0-4"}, true, true},
                                           // Objects count, not squares: three squares and a decoration get a star.
                                           StarCase{{"B-0-0", "B-0-1", "B-0-2", "Glow"}, true, true},
                                           StarCase{{"B-0-0", "B-0-1", "B-0-2", "B-0-3", "B-0-4"}, false, false}));

TEST_F(CoreTest, CatalogueStarShapesCarryOneStarOffTheAnchor) {
    StartGame(GameMode::CLASSIC);
    for (int id : {Square2, Square3, I4H}) {
        std::set<int> where;
        // Thirty seeds per shape are enough for the star to turn up in both allowed places, which
        // the last check of the loop requires. Here the place is counted among the squares and not
        // among all objects.
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            GameRandom::seed(seed);
            eng::Object* o = eng::res::Instantiate("Prefabs/Shapes/" + std::to_string(id), nullptr);
            Frames(1);
            auto* s = o->Get<ShapeInfo>();
            ASSERT_TRUE(s->_checkStar) << id;
            int stars = 0;
            for (size_t i = 0; i < s->ShapeBlocks.size(); ++i)
                if (indexIn(s->_star, s->ShapeBlocks[i].block->Get<eng::Image>()->sprite()) >= 0) {
                    ++stars;
                    where.insert(static_cast<int>(i));
                }
            EXPECT_EQ(stars, 1) << id;
            EXPECT_LT(indexIn(s->_star, s->firstBlock.block->Get<eng::Image>()->sprite()), 0) << "anchor plain";
            eng::Scene::current().Destroy(o);
        }
        EXPECT_EQ(where, (std::set<int>{1, 2})) << id;
    }
}

TEST_F(CoreTest, KeepSpritesShapeShowsItsTemplateUnchanged) {
    StartGame(GameMode::CLASSIC);
    const std::vector<std::string> look{"4", "2star", "6", "1", "3rocket"};
    // The star flag is on as well, to show that keeping the sprites wins over it: the template's
    // own star and rocket stay where they were, and no colour or star is drawn over them. Several
    // seeds are tried because one draw could match the template by chance. The squares are still
    // read from the names.
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        GameRandom::seed(seed);
        ShapeInfo* s = HandShape({"B-0-0", "B-0-1", "B-0-2", "B-1-0", "B-1-1"}, true, true, look);
        for (size_t i = 0; i < look.size(); ++i)
            EXPECT_EQ(s->shapeAllBlocks[i]->Get<eng::Image>()->sprite(), S(look[i])) << i;
        EXPECT_EQ(s->ShapeBlocks.size(), 5u);
        eng::Scene::current().Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(CoreTest, OneTemplateComesOutInSeveralColours) {
    StartGame(GameMode::CLASSIC);
    std::set<const eng::Sprite*> looks;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        GameRandom::seed(seed);
        eng::Object* o = eng::res::Instantiate("Prefabs/Shapes/" + std::to_string(I3H), nullptr);
        Frames(1);
        auto* s = o->Get<ShapeInfo>();
        auto first = s->ShapeBlocks[0].block->Get<eng::Image>()->sprite();
        for (auto& sb : s->ShapeBlocks) EXPECT_EQ(sb.block->Get<eng::Image>()->sprite(), first);
        // Pointers are collected and not names, so this count also relies on a sprite that is
        // loaded again being the same object.
        looks.insert(first.get());
        eng::Scene::current().Destroy(o);
    }
    EXPECT_GE(looks.size(), 2u);
}

// ------------------------------------------------------------ the tray's bag --------

class BagTest : public CoreTest {
protected:
    // Static because the spawner's hook is a plain function pointer and can't carry a test object.
    // Index 0 is unused: timers are numbered 1 to 5, and any other number reads as not running.
    static float timers[6];
    static float questTimer(int i) { return i >= 1 && i <= 5 ? timers[i] : 0.f; }
    float (*savedTimer)(int) = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        // The hook outlives a single test, so the old one is kept and put back in TearDown;
        // otherwise later tests would go on reading these timers.
        savedTimer = BlockShapeSpawner::questTimer;
        std::fill(std::begin(timers), std::end(timers), 0.f);
        BlockShapeSpawner::questTimer = &BagTest::questTimer;
    }
    void TearDown() override {
        BlockShapeSpawner::questTimer = savedTimer;
        CoreTest::TearDown();
    }
    // Returned by reference so that a test can change a shape's weight. Positions in this list are
    // not shape ids: idAt turns one into the other.
    std::vector<ShapeBlockSpawn>& catalogue() { return spawner().ActiveShapeBlockModule->ShapeBlocks; }
    int idAt(int position) { return catalogue()[static_cast<size_t>(position)].BlockID; }
    // Ready with an empty tray and no move check pending.
    void Ready(GameMode mode = GameMode::TIMED) {
        StartGame(mode);
        BlockShapeSpawner::questTimer = &BagTest::questTimer;  // over the quest timekeeper's, wired at start
        Seconds(1.2);
        SetTray({0, 0, 0});
        // Emptying the tray may leave a check scheduled. Run on an empty tray it would find no
        // move and block touches, so it is cancelled and a test calls the check itself when it
        // wants one.
        spawner().CancelInvoke();
    }
    // Deals n shapes into container 0 and takes each away again; returns their ids.
    std::vector<int> Deal(int n) {
        std::vector<int> ids;
        eng::Object* c = spawner().ShapeContainers[0];
        for (int i = 0; i < n; ++i) {
            spawner().AddRandomShapeToContainer(c);
            ShapeInfo* s = BlockShapeSpawner::ShapeIn(c);
            if (!s) {
                ADD_FAILURE() << "nothing dealt";
                break;
            }
            ids.push_back(s->ShapeID);
            // Removed at once and not at the end of the frame, so that the container is empty
            // again for the next shape and for ShapeIn.
            eng::Scene::current().DestroyImmediate(s->gameObject());
        }
        return ids;
    }
    int countIn(const std::vector<int>& v, int id) { return static_cast<int>(std::count(v.begin(), v.end(), id)); }
    // Positions 19 to 26 are the quest shapes: 19 to 23 open with timers 1 to 5, and 24 to 26 with
    // the counters _Q6 to _Q8. The argument takes positions, the result holds ids. A multiset is
    // returned because a bag is shuffled: what counts is which ids it holds and how often.
    std::multiset<int> unlockedIds(std::initializer_list<int> questPositionsOpen) {
        std::multiset<int> want;
        for (int p = 0; p < static_cast<int>(catalogue().size()); ++p) {
            bool quest = p >= 19 && p <= 26;
            bool open = std::find(questPositionsOpen.begin(), questPositionsOpen.end(), p) != questPositionsOpen.end();
            if (!quest || open) want.insert(idAt(p));
        }
        return want;
    }
};
float BagTest::timers[6];

TEST_F(BagTest, EveryAvailableShapeOncePerBagWithWeightOne) {
    Ready();
    spawner().createShapeBlockProbabilityList();
    auto want = unlockedIds({});
    const int bag = static_cast<int>(want.size());
    ASSERT_EQ(spawner().shapeBlockProbabilityPool.size(), static_cast<size_t>(bag));
    // The first round empties the bag built above. The later rounds begin with none, so they also
    // show that dealing from an empty bag builds a new one by itself, and that it does so only
    // once the old one is used up.
    for (int round = 0; round < 3; ++round) {
        auto ids = Deal(bag);
        EXPECT_EQ(std::multiset<int>(ids.begin(), ids.end()), want) << "bag " << round;
        EXPECT_TRUE(spawner().shapeBlockProbabilityPool.empty());
    }
}

TEST_F(BagTest, WeightTimesPoolCountCopiesGoIntoTheBag) {
    Ready();
    catalogue()[3].spawnProbability = 3;
    catalogue()[5].spawnProbability = 0;
    // Copies are the weight times this count: 3 x 2 = 6 for position 3, 0 x 2 = 0 for position 5
    // and 1 x 2 = 2 for an untouched shape. AddShapeInProbabilityPool multiplies in the same way,
    // hence four copies of 9999 for a weight of 2, and it takes an id that no catalogue entry has.
    spawner().shapeBlockPoolCount = 2;
    spawner().createShapeBlockProbabilityList();
    const auto& pool = spawner().shapeBlockProbabilityPool;
    EXPECT_EQ(countIn(pool, idAt(3)), 6);
    EXPECT_EQ(countIn(pool, idAt(5)), 0);
    EXPECT_EQ(countIn(pool, idAt(0)), 2);
    EXPECT_EQ(countIn(pool, idAt(19)), 0) << "locked";
    spawner().AddShapeInProbabilityPool(9999, 2);
    EXPECT_EQ(countIn(pool, 9999), 4);
    EXPECT_EQ(pool.back(), 9999) << "appended at the end";
}

TEST_F(BagTest, QuestTimersOpenTheirShapeOnlyForBagsBuiltWhileTheyRun) {
    Ready();
    for (int i = 1; i <= 5; ++i) {
        // One timer runs at a time, so a shape opened by the wrong timer shows up. Timer i belongs
        // to position 18 + i: timer 1 opens 19 and timer 5 opens 23.
        std::fill(std::begin(timers), std::end(timers), 0.f);
        timers[i] = 30.f;
        spawner().createShapeBlockProbabilityList();
        for (int p = 19; p <= 23; ++p)
            EXPECT_EQ(countIn(spawner().shapeBlockProbabilityPool, idAt(p)), p == 18 + i ? 1 : 0)
                << "timer " << i << ", position " << p;
    }

    // A bag built before the timer starts does not hold the quest shape, even when the
    // timer starts while the bag is dealt; the next bag does; a bag built after the timer
    // ended does not again.
    std::fill(std::begin(timers), std::end(timers), 0.f);
    spawner().createShapeBlockProbabilityList();
    const int bag = static_cast<int>(spawner().shapeBlockProbabilityPool.size());
    timers[1] = 12.f;
    auto first = Deal(bag);
    EXPECT_EQ(countIn(first, idAt(19)), 0);
    // The bag built while the timer runs is one shape larger, so bag + 1 deals use it up exactly.
    // That matters for the third round: it must begin with an empty bag, or it would deal
    // leftovers instead of a bag built after the timer ended.
    auto second = Deal(bag + 1);
    EXPECT_EQ(countIn(second, idAt(19)), 1);
    timers[1] = 0.f;
    auto third = Deal(bag);
    EXPECT_EQ(countIn(third, idAt(19)), 0);
}

struct UnlockCase {
    const char* field;
    int value;
    int position;
    bool open;
};
void PrintTo(const UnlockCase& k, std::ostream* os) { *os << k.field << "=" << k.value; }
class QuestUnlock : public BagTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(QuestUnlock, ByTheQuestCountersAndStaysOpen) {
    const auto k = GetParam();
    Ready();
    std::string f = k.field;
    auto set = [&](int v) {
        auto& g = profile();
        // The counters can only be added to, so the difference from the present value is added.
        // That lands exactly on v, and a negative difference brings a counter down again.
        if (f == "_Q6") g.Add__Q6(v - g._Q6);
        if (f == "_Q7") g.Add__Q7(v - g._Q7);
        if (f == "_Q8") g.Add__Q8(v - g._Q8);
    };
    set(k.value);
    // Locks are looked at when a bag is built, so each change of a counter needs a new bag before
    // it can be seen.
    spawner().createShapeBlockProbabilityList();
    for (int p = 24; p <= 26; ++p)
        EXPECT_EQ(countIn(spawner().shapeBlockProbabilityPool, idAt(p)), p == k.position && k.open ? 1 : 0) << p;
    // Once open, the shape stays in the bags even when the counter falls back.
    set(0);
    spawner().createShapeBlockProbabilityList();
    EXPECT_EQ(countIn(spawner().shapeBlockProbabilityPool, idAt(k.position)), k.open ? 1 : 0);
}

// Each counter is tried just below its threshold and exactly on it: 1 for _Q6, 10000 for _Q7 and
// 15000 for _Q8. Reaching the number is enough; it need not be passed.
INSTANTIATE_TEST_SUITE_P(Counters, QuestUnlock,
                         ::testing::Values(UnlockCase{"_Q6", 0, 24, false}, UnlockCase{"_Q6", 1, 24, true},
                                           UnlockCase{"_Q7", 9999, 25, false}, UnlockCase{"_Q7", 10000, 25, true},
                                           UnlockCase{"_Q8", 14999, 26, false}, UnlockCase{"_Q8", 15000, 26, true}));

TEST_F(BagTest, ExchangeSkillDealsThreeFirstShapesAndUsesUpThreeIds) {
    Ready();
    SetTray({I3H, Square3, Single});
    spawner().createShapeBlockProbabilityList();
    // A copy and not a reference, since the skill takes ids out of the real bag.
    auto before = spawner().shapeBlockProbabilityPool;
    std::vector<eng::Ref<eng::Object>> old;
    // Ref turns false once its object is destroyed, so the old shapes can be followed to their end
    // without touching freed memory.
    for (int i = 0; i < 3; ++i) old.emplace_back(shapeIn(i)->gameObject());
    spawner().SetSkillReplace();
    EXPECT_TRUE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shapeIn(i), nullptr);
        EXPECT_EQ(shapeIn(i)->object().localPosition(), (eng::Vec2{800, 0})) << "slides in like a dealt shape";
        EXPECT_FLOAT_EQ(shapeIn(i)->object().localScale().x, 0.9f);
    }
    Frames(1);
    // The old tray leaves the containers at once and shrinks away in a quarter second.
    for (auto& o : old) {
        ASSERT_TRUE(o);
        for (int i = 0; i < 3; ++i) EXPECT_NE(o->parent(), spawner().ShapeContainers[static_cast<size_t>(i)].get());
    }
    Seconds(0.3);
    for (auto& o : old) EXPECT_FALSE(o) << "the old tray is discarded";
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shapeIn(i), nullptr);
        EXPECT_EQ(shapeIn(i)->ShapeID, idAt(0));
    }
    // The three new shapes are all the catalogue's first one, yet three ids still leave the front
    // of the bag. The bag runs down as if they had been dealt, and the ids after them keep their
    // order.
    EXPECT_EQ(spawner().shapeBlockProbabilityPool, std::vector<int>(before.begin() + 3, before.end()));

    // With the bag used up, the skill starts a new one first.
    SetTray({0, 0, 0});
    spawner().shapeBlockProbabilityPool.clear();
    spawner().SetSkillReplace();
    EXPECT_EQ(spawner().shapeBlockProbabilityPool.size(), unlockedIds({}).size() - 3);
}

TEST_F(BagTest, RotateSkillDealsTheNextThreeOfTheBag) {
    Ready();
    // The middle container starts empty to show that the skill deals to all three places and not
    // just to those that held a shape. One child per container afterwards means the old shapes are
    // out of them.
    SetTray({I3H, 0, Single});
    spawner().createShapeBlockProbabilityList();
    auto before = spawner().shapeBlockProbabilityPool;
    spawner().SetSkillROTA();
    EXPECT_TRUE(spawner().IsInvoking("CheckOnBoardShapeStatus"));
    Frames(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shapeIn(i), nullptr);
        EXPECT_EQ(shapeIn(i)->ShapeID, before[static_cast<size_t>(i)]);
        EXPECT_EQ(spawner().ShapeContainers[static_cast<size_t>(i)]->childCount(), 1);
    }
    EXPECT_EQ(spawner().shapeBlockProbabilityPool, std::vector<int>(before.begin() + 3, before.end()));
}

TEST_F(BagTest, UnknownIdLeavesTheContainerEmptyAndSaysWhy) {
    Ready();
    size_t pool = spawner().shapeBlockProbabilityPool.size();
    ::testing::internal::CaptureStderr();
    // Creating by id goes past the bag altogether. The capture is held around this one call, so
    // the text found can only come from here.
    spawner().CreateShapeWithID(spawner().ShapeContainers[1], 9999);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("9999"), std::string::npos) << err;
    EXPECT_EQ(shapeIn(1), nullptr);
    EXPECT_EQ(spawner().shapeBlockProbabilityPool.size(), pool) << "the bag is not touched";
    Frames(2);
    spawner().CheckOnBoardShapeStatus();
    EXPECT_TRUE(spawner().OnBoardBlockShapes.empty());
}

struct ReorderCase {
    std::vector<int> tray;   // ids per container, 0 = empty
    std::vector<int> after;  // ids per container after sliding together
};
void PrintTo(const ReorderCase& k, std::ostream* os) {
    for (int id : k.tray) *os << id << ' ';
}
class Reorder : public BagTest, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(Reorder, WaitingShapesSlideTowardContainerZeroInOrder) {
    const auto& k = GetParam();
    Ready();
    auto& sp = spawner();
    size_t i = 0;
    for (int id : k.tray) {
        if (id) sp.CreateShapeWithID(sp.ShapeContainers[i], id);
        ++i;
    }
    Seconds(0.4);  // slid in
    // Positions are remembered by shape id and not by container, since the containers are what
    // changes. This works because no tray in the cases holds the same id twice.
    std::map<int, eng::Vec2> onScreen;
    for (int s = 0; s < 3; ++s)
        if (shapeIn(s)) onScreen[shapeIn(s)->ShapeID] = shapeIn(s)->object().worldPosition();
    sp.ReorderShapes();
    // The shapes change containers at once but stay where they were on the screen; the slide is
    // the local position then running down to zero. Code that asks which container holds a shape
    // gets the new answer immediately, even while the shape is still moving.
    for (int s = 0; s < 3; ++s) {
        ShapeInfo* in = shapeIn(s);
        EXPECT_EQ(in ? in->ShapeID : 0, k.after[static_cast<size_t>(s)]) << "container " << s;
        if (in) {
            EXPECT_NEAR(in->object().worldPosition().x, onScreen[in->ShapeID].x, 0.01f) << "keeps its place on screen";
            EXPECT_NEAR(in->object().worldPosition().y, onScreen[in->ShapeID].y, 0.01f);
        }
    }
    // The slide takes 0.3 s, that is 18 frames: after 17 a shape that changed its container must
    // still be on its way, and after one more all must stand at their places.
    Frames(17);
    for (int s = 0; s < 3; ++s)
        if (ShapeInfo* in = shapeIn(s); in && k.tray[static_cast<size_t>(s)] != in->ShapeID) {
            EXPECT_GT(in->object().localPosition().length(), 1.f) << "still moving at 0.28 s";
        }
    Frames(1);
    for (int s = 0; s < 3; ++s)
        if (ShapeInfo* in = shapeIn(s)) {
            EXPECT_EQ(in->object().localPosition(), (eng::Vec2{0, 0})) << s;
        }
}

// The shapes close up without changing order, whether the gap is at the front or in the middle.
// The full tray is there to show that nothing moves when there is no gap.
INSTANTIATE_TEST_SUITE_P(Trays, Reorder,
                         ::testing::Values(ReorderCase{{0, I3H, Single}, {I3H, Single, 0}},
                                           ReorderCase{{I3H, 0, Single}, {I3H, Single, 0}},
                                           ReorderCase{{0, 0, Square3}, {Square3, 0, 0}},
                                           ReorderCase{{0, DominoV, 0}, {DominoV, 0, 0}},
                                           ReorderCase{{I3H, Single, Square3}, {I3H, Single, Square3}}));

// ------------------------------------------------------------ lifting and placing ---

TEST_F(CoreTest, SecondTouchWhileAShapeIsHeldIsIgnored) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({I3H, Single, 0});
    Seconds(0.4);
    auto ev = DropScript(0, 0, 0);
    ShapeInfo* held = shapeIn(0);
    ShapeInfo* other = shapeIn(1);
    FeedOne(ev[0]);
    ASSERT_EQ(gp().currentShape, held);
    EXPECT_TRUE(gp()._checkNoTouch2Block);
    // The second touch is handed straight to the play object with its target already filled in, so
    // the test needs no second pointer in the input.
    eng::PointerEventData second;
    second.pointerCurrentRaycast = other->gameObject();
    gp().OnPointerDown(second);
    EXPECT_EQ(gp().currentShape, held);
    // 0.9 is the scale of a shape waiting in the tray: the other shape wasn't lifted even for a
    // moment. One select sound says the same.
    EXPECT_FLOAT_EQ(other->object().localScale().x, 0.9f);
    EXPECT_EQ(countSound("blockSelect"), 1);
    // Once the first is released the other can be lifted.
    FeedOne({eng::PointerInput::Up, ev[0].position});
    EXPECT_FALSE(gp()._checkNoTouch2Block);
    gp().OnPointerDown(second);
    EXPECT_EQ(gp().currentShape, other);
}

TEST_F(CoreTest, ReleaseWithoutDraggingSendsTheShapeBack) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({Square2, 0, 0});
    Seconds(0.4);
    auto ev = DropScript(0, 3, 3);
    FeedOne(ev[0]);
    ShapeInfo* s = gp().currentShape;
    ASSERT_NE(s, nullptr);
    FeedOne({eng::PointerInput::Up, ev[0].position});
    EXPECT_EQ(gp().currentShape, nullptr);
    EXPECT_FALSE(gp()._checkNoTouch2Block);
    for (eng::Object* o : s->shapeAllBlocks) EXPECT_FLOAT_EQ(o->localScale().x, 1.f);
    EXPECT_EQ(countSound("blockNotPlaced"), 1);
    Seconds(0.5);
    EXPECT_EQ(s->object().localPosition(), (eng::Vec2{0, 0}));
    // A shape that was sent back rests at 0.925 and not at the 0.9 it was dealt with, so the tray
    // scale depends on whether a shape has been lifted before.
    EXPECT_FLOAT_EQ(s->object().localScale().x, 0.925f);
    EXPECT_EQ(gp().MoveCount, 0);
    EXPECT_EQ(filledCount(), 0);
}

struct TouchCase {
    GameMode mode;
    float lift;
    const char* flagSet;  // the tutorial flag a touch sets, or null
};
void PrintTo(const TouchCase& k, std::ostream* os) { *os << GameModeName(k.mode); }
class Lift : public CoreTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(Lift, ScaleRaiseAndTutorialFlagOfTheFirstTouch) {
    const auto k = GetParam();
    StartGame(k.mode);
    Seconds(1.2);
    // All three flags are cleared by hand after the start, so a flag found set below was set by
    // the touch.
    profile().Add_tutlevel(0);
    profile().Add_tutTimeMode(0);
    profile().Add_tutBombMode(0);
    SetTray({I3H, 0, 0});
    Seconds(0.4);
    ShapeInfo* s = shapeIn(0);
    eng::Vec2 rest = s->object().worldPosition();
    auto ev = DropScript(0, 5, 6);  // the third square would fall off the board
    FeedOne(ev[0]);
    ASSERT_EQ(gp().currentShape, s);
    EXPECT_FLOAT_EQ(s->object().localScale().x, k.lift);
    EXPECT_FLOAT_EQ(s->object().localScale().y, k.lift);
    // The raise is given in world units and converted, so the shape stands 1.5 world units higher
    // while its scale changes in the same step.
    EXPECT_NEAR(s->object().worldPosition().y - rest.y, 1.5f * eng::kUnitsPerWorld, 0.01f);
    for (eng::Object* o : s->shapeAllBlocks) EXPECT_FLOAT_EQ(o->localScale().x, 0.86f);
    // Only the flag of the mode being played may be set. Classic sets none, so there all three
    // must still be 0.
    for (const char* key : {"leveltut", "timetut", "bombtut"})
        EXPECT_EQ(eng::PrefStore::current().GetInt(key), k.flagSet && std::string(k.flagSet) == key ? 1 : 0) << key;
    FeedOne(ev[1]);
    EXPECT_FLOAT_EQ(s->object().localScale().x, 2.f) << "the first drag step";
    // The flag stays set although the shape goes back.
    FeedOne({eng::PointerInput::Up, ev[0].position});
    EXPECT_EQ(gp().MoveCount, 0);
    if (k.flagSet) {
        EXPECT_EQ(eng::PrefStore::current().GetInt(k.flagSet), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Lift,
                         ::testing::Values(TouchCase{GameMode::CLASSIC, 1.9f, nullptr},
                                           TouchCase{GameMode::TIMED, 2.f, "timetut"},
                                           TouchCase{GameMode::BLAST, 2.f, "bombtut"}));

struct BarrierCase {
    int level;
    int barriers;
    bool quest6;
};
void PrintTo(const BarrierCase& k, std::ostream* os) { *os << "level " << k.level; }
class NewBoardBarriers : public CoreTest, public ::testing::WithParamInterface<BarrierCase> {};

TEST_P(NewBoardBarriers, LaidOneSecondAfterTheStartByLevel) {
    const auto k = GetParam();
    // Written before the start because the level is read from the store then; the ASSERT below
    // makes sure it arrived.
    Prefs({{GameControllerContent::LEVEL_GAME, k.level}});
    StartGame(GameMode::CLASSIC);
    ASSERT_EQ(profile()._txtlevel, k.level);
    int q6 = profile()._Q6;
    // 59 frames end just before the first second is up; the single frame run further down is the
    // one that lays the barriers.
    Frames(59);
    EXPECT_EQ(countKind("block block_"), 0) << "not before one second";
    EXPECT_EQ(profile()._Q6, q6);
    // Replay the draws: each barrier takes one draw from 1 to the cell count - 1, and a
    // cell drawn twice is one barrier.
    const std::uint32_t seed = 900u + static_cast<std::uint32_t>(k.level);
    GameRandom::seed(seed);
    Frames(1);
    // Seeding again with the same number repeats the draws the game has just made. This holds only
    // while the barriers are the first thing in that frame to draw a number; a new draw ahead of
    // them would shift the sequence and fail this test.
    GameRandom::seed(seed);
    std::set<int> want;
    // The set drops repeated cells just as the board does, so a level may show fewer barriers than
    // its number. Cell 0, the top left one, is never drawn.
    for (int i = 0; i < k.barriers; ++i) want.insert(GameRandom::Range(1, 64));
    std::set<int> got;
    for (int i = 0; i < 64; ++i)
        if (gp().blockGrid[static_cast<size_t>(i)]->kind() == "block block_") got.insert(i);
    EXPECT_EQ(got, want);
    for (int i : got) {
        Block* b = gp().blockGrid[static_cast<size_t>(i)];
        EXPECT_TRUE(b->isFilled);
        EXPECT_EQ(b->blockID, 0);
    }
    EXPECT_EQ(profile()._Q6, q6 + (k.quest6 ? 10 : 0));
}

// Levels are picked at the edges of the bands, where a wrong comparison would show: 2 to 4 lay two
// barriers, 5 to 9 three, 10 to 14 four, 15 to 19 five, 20 to 29 six, 30 to 49 seven, 50 to 69
// eight and 70 to 100 ten. Outside them there are none. The quest counter moves for 21 to 29, so
// level 20 has the barriers but not the quest.
INSTANTIATE_TEST_SUITE_P(
    Levels, NewBoardBarriers,
    ::testing::Values(BarrierCase{0, 0, false}, BarrierCase{1, 0, false}, BarrierCase{2, 2, false},
                      BarrierCase{4, 2, false}, BarrierCase{5, 3, false}, BarrierCase{9, 3, false},
                      BarrierCase{10, 4, false}, BarrierCase{14, 4, false}, BarrierCase{15, 5, false},
                      BarrierCase{19, 5, false}, BarrierCase{20, 6, false}, BarrierCase{21, 6, true},
                      BarrierCase{25, 6, true}, BarrierCase{29, 6, true}, BarrierCase{30, 7, false},
                      BarrierCase{49, 7, false}, BarrierCase{50, 8, false}, BarrierCase{69, 8, false},
                      BarrierCase{70, 10, false}, BarrierCase{100, 10, false}, BarrierCase{101, 0, false}));

TEST_F(CoreTest, NoBarriersOutsideLevelMode) {
    for (GameMode m : {GameMode::TIMED, GameMode::BLAST}) {
        // Level 25 would lay six barriers and raise _Q6 in Classic, so a mode that used the level
        // by mistake would fail both checks.
        Prefs({{GameControllerContent::LEVEL_GAME, 25}});
        StartGame(m);
        int q6 = profile()._Q6;
        Seconds(1.2);
        EXPECT_EQ(countKind("block block_"), 0) << GameModeName(m);
        EXPECT_EQ(profile()._Q6, q6) << GameModeName(m);
        TearDown();
    }
}

class BarrierHits : public CoreTest {
protected:
    // Static because the bar's hook is a plain function pointer, so the lambda that feeds this
    // can't capture anything.
    static int barPoints;
    void (*savedBar)(int) = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        savedBar = GamePlay::onScoreBar;
        barPoints = 0;
    }
    // The game wires its own bar when it starts: listen in after that.
    void SpyOnBar() {
        GamePlay::onScoreBar = [](int points) { barPoints += points; };
    }
    void TearDown() override {
        GamePlay::onScoreBar = savedBar;
        CoreTest::TearDown();
    }
};
int BarrierHits::barPoints;

TEST_F(BarrierHits, CrackAtTheFirstLineBreakForTenAtTheSecond) {
    StartGame(GameMode::CLASSIC);
    SpyOnBar();
    Seconds(1.2);
    gp()._checkSLDlassic = false;  // the Level-mode bar is fed
    // Three singles, because each drop takes from container 0: after one is placed, the waiting
    // shapes slide up and container 0 holds the next.
    SetTray({Single, Single, Single});
    Block* bar = cell(2, 0);
    bar->ConvertToItemchan();
    // Columns 1 to 6 are filled, column 0 holds the barrier and column 7 is left for the drop, so
    // one single square completes the row.
    FillRowExcept(2, {0, 7});
    int before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 2, 7));
    Seconds(1.0);
    EXPECT_EQ(profile()._Coin - before, 10 + 1);
    EXPECT_EQ(barPoints, 10 + 1);
    EXPECT_EQ(bar->kind(), "rock 2");
    EXPECT_TRUE(bar->isFilled);
    EXPECT_EQ(bar->blockID, 0);
    EXPECT_EQ(bar->_itemch, 1);
    for (int c = 1; c < 8; ++c) EXPECT_FALSE(cell(2, c)->isFilled) << c;
    // The cracked barrier still blocks.
    EXPECT_FALSE(gp().CheckShapeCanPlace(bar, shapeIn(0)));
    ASSERT_TRUE(Drop(0, 2, 0));
    // Drop returning true means the gesture was played, not that the shape was placed; the
    // unchanged move count is what shows it was refused.
    EXPECT_EQ(gp().MoveCount, 1);
    Seconds(0.6);  // back in the tray

    FillRowExcept(2, {0, 7});
    before = profile()._Coin;
    ASSERT_TRUE(Drop(0, 2, 7));
    Seconds(1.0);
    EXPECT_EQ(profile()._Coin - before, 10 + 1 + 10);
    // The bar's sum runs on from the first half, 11 and then 21 more, whereas the coins are
    // measured from a fresh starting value.
    EXPECT_EQ(barPoints, 10 + 1 + 10 + 1 + 10) << "the broken barrier's 10 feed the bar too";
    EXPECT_FALSE(bar->isFilled);
    EXPECT_EQ(bar->kind(), "");
    EXPECT_EQ(bar->blockID, -1);
}

// ------------------------------------------------------------ the move check --------

TEST_F(CoreTest, EmptyTrayMeansNoMove) {
    StartGame(GameMode::TIMED);
    Seconds(1.2);
    EXPECT_FALSE(gp().CanExistingBlocksPlaced({}));
    // A shape without squares fits wherever a cell is empty, and nowhere on a full board.
    ShapeInfo* bare = HandShape({}, false, false);
    EXPECT_TRUE(gp().CheckShapeCanPlace(cell(0, 0), bare));
    EXPECT_TRUE(gp().CanExistingBlocksPlaced({bare}));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) Fill(r, c);
    EXPECT_FALSE(gp().CanExistingBlocksPlaced({bare}));
    // Empties the filled board again through the side effect of ending a highlight.
    for (Block* b : gp().blockGrid) b->StopHighlighting();
    eng::Scene::current().Destroy(bare->gameObject());
    SetTray({0, 0, 0});
    spawner().CancelInvoke();
    spawner().CheckOnBoardShapeStatus();
    EXPECT_FALSE(spawner().canExistingBlocksPlaced);
    EXPECT_TRUE(spawner().OnBoardBlockShapes.empty());
    // A check that finds no move also locks the tray: this is the same flag that refuses a second
    // touch while a shape is held.
    EXPECT_TRUE(gp()._checkNoTouch2Block);
}

TEST_F(CoreTest, TintFollowsWhetherEachShapeFitsCheckByCheck) {
    StartGame(GameMode::TIMED);
    Seconds(1.2);
    // Room for a row of three at the top left and a single cell at the bottom right.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (!(r == 0 && c < 3) && !(r == 7 && c == 7)) Fill(r, c);
    // The row of three fits the gap at the top and the single fits either gap, but no two empty
    // cells lie one above the other, so the upright domino has no place.
    SetTray({I3H, DominoV, Single});
    const eng::Color grey{0.5f, 0.5f, 0.5f, 1};
    auto expectLook = [&](int slot, bool fits, const char* when) {
        ShapeInfo* s = shapeIn(slot);
        for (eng::Object* o : s->shapeAllBlocks)
            EXPECT_EQ(o->Get<eng::Image>()->color(), fits ? eng::kWhite : grey) << "slot " << slot << " " << when;
        // The tint is just the visible part; the root image's raycastTarget is what keeps a touch
        // from reaching the shape, so both must change together.
        EXPECT_EQ(s->object().Get<eng::Image>()->raycastTarget, fits) << "slot " << slot << " " << when;
    };
    spawner().CheckOnBoardShapeStatus();
    EXPECT_TRUE(spawner().canExistingBlocksPlaced);
    expectLook(0, true, "at first");
    expectLook(1, false, "at first");
    expectLook(2, true, "at first");

    Fill(0, 1);  // now only the single fits: the last shape alone keeps the game going
    spawner().CheckOnBoardShapeStatus();
    EXPECT_TRUE(spawner().canExistingBlocksPlaced);
    EXPECT_FALSE(gp()._checkNoTouch2Block);
    expectLook(0, false, "after the fill");
    expectLook(1, false, "after the fill");
    expectLook(2, true, "after the fill");
    // A grey shape can't be lifted.
    FeedOne(DropScript(1, 0, 0)[0]);
    EXPECT_EQ(gp().currentShape, nullptr);
    // Ends the press that hit nothing, so the next press starts from a released pointer.
    FeedOne({eng::PointerInput::Up, {0, 0}});

    cell(0, 1)->StopHighlighting();  // empty again
    spawner().CheckOnBoardShapeStatus();
    expectLook(0, true, "after the cell emptied");
    expectLook(1, false, "after the cell emptied");
    auto press = DropScript(0, 0, 0)[0];
    FeedOne(press);
    EXPECT_EQ(gp().currentShape, shapeIn(0)) << "white again and touchable";
    FeedOne({eng::PointerInput::Up, press.position});

    // With no empty cell at all nothing fits, and the tints stay as they were.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (!cell(r, c)->isFilled) Fill(r, c);
    spawner().CheckOnBoardShapeStatus();
    // On a full board the answer is given before the shapes are looked at one by one, so tints
    // from the last check remain and can't be read as "fits now".
    EXPECT_FALSE(spawner().canExistingBlocksPlaced);
    expectLook(0, true, "on a full board");
    expectLook(1, false, "on a full board");
    expectLook(2, true, "on a full board");
}

struct RescueCase {
    int maxAllowed, done;
    bool rescue;
};
void PrintTo(const RescueCase& k, std::ostream* os) { *os << "allowed " << k.maxAllowed << ", done " << k.done; }
class OutOfMovesVerdict : public CoreTest, public ::testing::WithParamInterface<RescueCase> {
protected:
    static int rescues, overs, reason;
    void (*savedRescue)(GamePlay&, GameOverReason) = nullptr;
    void (*savedOver)(GamePlay&, GameOverReason) = nullptr;
    void TearDown() override {
        GamePlay::onShowRescue = savedRescue;
        GamePlay::onGameOver = savedOver;
        CoreTest::TearDown();
    }
};
int OutOfMovesVerdict::rescues, OutOfMovesVerdict::overs, OutOfMovesVerdict::reason;

TEST_P(OutOfMovesVerdict, RescueWhileTheAllowanceLastsElseGameOverAtOnce) {
    const auto k = GetParam();
    StartGame(GameMode::TIMED);
    Seconds(1.2);
    // Taken after the start, so what TearDown restores is whatever the running game had in these
    // hooks.
    savedRescue = GamePlay::onShowRescue;
    savedOver = GamePlay::onGameOver;
    rescues = overs = 0;
    reason = -1;
    GamePlay::onShowRescue = [](GamePlay&, GameOverReason r) {
        ++rescues;
        reason = static_cast<int>(r);
    };
    GamePlay::onGameOver = [](GamePlay&, GameOverReason r) {
        ++overs;
        reason = static_cast<int>(r);
    };
    gp().MaxAllowedRescuePerGame = k.maxAllowed;
    gp().TotalRescueDone = k.done;
    Checkerboard();
    SetTray({DominoH, 0, I3V});
    // On the checkerboard neither bar has a place. The check is repeated because play may run it
    // again after the game has ended, and a second verdict would show a second dialog or count the
    // end twice.
    for (int i = 0; i < 3; ++i) spawner().CheckOnBoardShapeStatus();
    EXPECT_FALSE(spawner().canExistingBlocksPlaced);
    // Three checks that find no move end the game once.
    EXPECT_EQ(rescues, k.rescue ? 1 : 0);
    EXPECT_EQ(overs, k.rescue ? 0 : 1);
    EXPECT_EQ(reason, 0) << "OUT_OF_MOVES";
    EXPECT_TRUE(gp()._endgame);
    EXPECT_EQ(countSound("Nomoremove"), k.rescue ? 1 : 0);
    EXPECT_TRUE(gp()._checkNoTouch2Block);
}

// A negative allowance means no limit, however many rescues were used. Otherwise a rescue is
// offered while done is below allowed: 1 of 2 still gets one, 1 of 1 doesn't, and an allowance of
// 0 never does.
INSTANTIATE_TEST_SUITE_P(Allowance, OutOfMovesVerdict,
                         ::testing::Values(RescueCase{-1, 0, true}, RescueCase{-1, 7, true}, RescueCase{0, 0, false},
                                           RescueCase{1, 0, true}, RescueCase{1, 1, false}, RescueCase{2, 1, true}));

TEST_F(CoreTest, MoveCheckAndDragPreviewAgreeOnEveryCell) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    // A scattered board; shapes whose anchor is not their top left square included.
    std::mt19937 rng(5);
    // The generator is seeded with a fixed number and its raw output is used, which the standard
    // defines exactly, so the board is the same on every platform. The draw stands first in the
    // condition and is made for every cell. The bottom row and the 3 x 3 corner stay empty so that
    // each listed shape has room.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (rng() % 100 < 35 && r != 7 && !(r >= 5 && c >= 5)) Fill(r, c);
    for (int id : {9, 18, 32, 27, I5H, Square3, 40}) {
        SetTray({id, 0, 0});
        ShapeInfo* s = shapeIn(0);
        // The preview works on the shape being held, while the move check is given its shape, so
        // the test puts the shape in hand without a touch.
        gp().currentShape = s;
        int fits = 0;
        for (Block* b : gp().blockGrid) {
            bool check = gp().CheckShapeCanPlace(b, s);
            bool preview = gp().CanPlaceShape(b->gameObject());
            EXPECT_EQ(check, preview) << "shape " << id << " at " << b->rowID << "," << b->columnID;
            // A preview lights all squares or none; a shape that fits in part must leave no cells
            // lit.
            EXPECT_EQ(gp().highlightingBlocks.size(), preview ? s->ShapeBlocks.size() : 0u);
            if (check) {
                ++fits;
                EXPECT_EQ(gp().highlightingBlocks.front(), b) << "the first square lands on the anchor cell";
            }
            // Cleared after every cell, or the squares lit for one cell would still be counted at
            // the next.
            gp().StopHighlighting();
        }
        gp().currentShape = nullptr;
        EXPECT_EQ(gp().CanExistingBlocksPlaced({s}), fits > 0) << id;
        EXPECT_GT(fits, 0) << "the board leaves room for shape " << id;
    }
    // The first cell where the check places a shape takes a real drop there.
    for (int id : {9, 18}) {
        SetTray({id, 0, 0});
        Seconds(0.4);
        ShapeInfo* s = shapeIn(0);
        Block* at = nullptr;
        for (Block* b : gp().blockGrid)
            if (!b->isFilled && gp().CheckShapeCanPlace(b, s)) {
                at = b;
                break;
            }
        ASSERT_NE(at, nullptr);
        // A square lands at the chosen cell plus its own place minus the anchor's. With an anchor
        // at row 0, column 1 dropped on cell 4,3, a square at row 1, column 0 goes to 4 + 1 - 0 =
        // 5 and 3 + 0 - 1 = 2.
        std::vector<std::pair<int, int>> targets;
        for (auto& sq : s->ShapeBlocks)
            targets.emplace_back(at->rowID + sq.rowID - s->startOffsetX, at->columnID + sq.columnID - s->startOffsetY);
        int moves = gp().MoveCount;
        ASSERT_TRUE(Drop(0, at->rowID, at->columnID));
        EXPECT_EQ(gp().MoveCount, moves + 1) << id;
        for (auto [r, c] : targets) EXPECT_EQ(cell(r, c)->blockID, id) << r << "," << c;
        // The dropped cells join both candidate lists of the item step, in square order.
        ASSERT_GE(gp()._rkBlockList.size(), targets.size());
        ASSERT_GE(gp()._rkBlockList2.size(), targets.size());
        // Compared from the end of each list, since earlier entries may already be there; the
        // squares just placed are the last ones added.
        for (size_t i = 0; i < targets.size(); ++i) {
            Block* want = cell(targets[i].first, targets[i].second);
            EXPECT_EQ(gp()._rkBlockList[gp()._rkBlockList.size() - targets.size() + i], want);
            EXPECT_EQ(gp()._rkBlockList2[gp()._rkBlockList2.size() - targets.size() + i], want);
        }
        // Lets the after-drop steps finish before the tray is set for the next shape.
        Seconds(1.0);
    }
}

// ------------------------------------------------------------ the line preview -----

TEST_F(CoreTest, PreviewOfACompletedRowTurnsOnlyPlainCellsAndGoesOffWhenMovedAway) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({DominoH, 0, 0});
    Seconds(0.4);
    FillRowExcept(4, {6, 7});
    // One cell gets colour 5, so the check further down can tell a breaking look taken from the
    // cell's own colour from one shared by the whole row.
    Fill(4, 3, 5);
    cell(4, 1)->SetBlockImage(S("3star"), Square2);
    cell(4, 2)->ConvertToItemchan();
    Fill(3, 0);  // another row, not completed
    auto ev = DropScript(0, 4, 6);
    ev.pop_back();  // held, not released
    Feed(ev);
    ASSERT_EQ(gp().highlightingBlocks.size(), 2u);
    ASSERT_EQ(gp().breakingRows.size(), 1u);
    EXPECT_TRUE(gp().breakingColumns.empty());
    auto breaking = [&](int c) {
        Block* b = cell(4, c);
        return !b->blockImage->object().activeSelf() && b->blockImageBreak->object().activeSelf();
    };
    // Columns 6 and 7 are not filled yet, only covered by the held domino, but they turn as well,
    // so the player sees the complete row as it would break.
    for (int c : {0, 3, 4, 5, 6, 7}) {
        EXPECT_TRUE(breaking(c)) << "plain cell " << c;
        EXPECT_EQ(cell(4, c)->blockImageBreak->sprite(),
                  eng::res::LoadSprite("ImgBreak/" + std::to_string(cell(4, c)->plainColour())));
    }
    EXPECT_EQ(cell(4, 3)->blockImageBreak->sprite(), eng::res::LoadSprite("ImgBreak/5"));
    for (int c : {1, 2}) EXPECT_FALSE(breaking(c)) << "star and barrier keep their look, cell " << c;
    EXPECT_TRUE(cell(3, 0)->blockImage->object().activeSelf());

    // A spot that completes nothing turns the look off.
    FeedOne(DragStepTo(0, 0, 0));
    EXPECT_EQ(gp().highlightingBlocks.size(), 2u);
    for (int c = 0; c < 8; ++c) EXPECT_FALSE(breaking(c)) << c;
    // Back over the row, then off the board.
    FeedOne(DragStepTo(0, 4, 6));
    EXPECT_TRUE(breaking(0));
    FeedOne({eng::PointerInput::Move, {540, 1900}});
    EXPECT_TRUE(gp().highlightingBlocks.empty());
    for (int c = 0; c < 8; ++c) EXPECT_FALSE(breaking(c)) << c;
    // Moving away leaves no trace: a preview never makes a cell filled, so it takes a release to
    // change the board.
    EXPECT_FALSE(cell(4, 6)->isFilled);
    FeedOne({eng::PointerInput::Up, {540, 1900}});
    EXPECT_EQ(gp().MoveCount, 0);
}

TEST_F(CoreTest, CellFilledDuringItsClearAnimationKeepsTheNewLook) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({DominoV, 0, Single});  // nothing slides while the second shape is dragged
    Seconds(0.4);
    FillRowExcept(4, {7});
    ASSERT_TRUE(Drop(2, 4, 7));
    Frames(6);  // the after-drop step: the row starts clearing at cell 0
    Block* b = cell(4, 0);
    // The cell counts as empty as soon as its clearing starts, while its image is still shrinking.
    // That opens the short time in which another shape can be dropped on it, and this test aims at
    // exactly that moment.
    ASSERT_FALSE(b->isFilled);
    ASSERT_TRUE(eng::IsTweening(&b->blockImage->object())) << "the shrink is running";
    ASSERT_TRUE(Drop(0, 4, 0));
    auto look = b->blockImage->sprite();
    ASSERT_NE(look, nullptr);
    // Long enough for the clear to have ended. If the end of the old animation still acted on this
    // cell, it would wipe the sprite, the colour or the scale of the new square, which the checks
    // below look for.
    Seconds(1.0);
    EXPECT_TRUE(b->isFilled);
    EXPECT_EQ(b->blockID, DominoV);
    EXPECT_EQ(b->blockImage->sprite(), look);
    EXPECT_EQ(b->blockImage->color(), eng::kWhite);
    EXPECT_FLOAT_EQ(b->blockImage->object().localScale().x, 1.f);
    EXPECT_TRUE(cell(5, 0)->isFilled);
    // Its neighbour, left alone, ended empty.
    EXPECT_EQ(cell(4, 1)->blockImage->sprite(), nullptr);
    EXPECT_EQ(cell(4, 1)->blockImage->color().a, 0.f);
}

TEST_F(CoreTest, ClearedStarIsCountedWhenItArrives) {
    StartGame(GameMode::CLASSIC);
    Seconds(1.2);
    SetTray({0, 0, Single});
    Seconds(0.4);
    FillRowExcept(6, {7});
    Block* star = cell(6, 2);
    star->SetBlockImage(S("4star"), Square2);
    int stars = profile()._Star;
    ASSERT_TRUE(Drop(2, 6, 7));
    int guard = 0;
    while (star->isFilled && guard++ < 60) Frames(1);
    // The wait above is limited to 60 frames so that a star that never clears fails here instead
    // of hanging the test.
    ASSERT_FALSE(star->isFilled);
    eng::Object* fly = eng::Scene::current().Find("StarFly");
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(profile()._Star, stars) << "not at once";
    const float distance = (gp().starCounter->worldPosition() - star->object().worldPosition()).length();
    // The star flies at 3.5 world units a second, so the distance over that speed, times 60, is
    // the number of frames. A flight of 7 world units would take 2 s, or 120 frames.
    const int flightFrames = static_cast<int>(distance / (3.5f * eng::kUnitsPerWorld) * 60.f);
    int frames = 0;
    while (eng::Scene::current().Find("StarFly") && frames < 600) {
        // Checked in every frame of the flight, so an early count fails with the frame at which it
        // came. The limit of 600 frames ends the loop if the star never arrives.
        EXPECT_EQ(profile()._Star, stars) << "frame " << frames;
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(profile()._Star, stars + 1);
    // Two frames of slack cover the fraction cut off above and the frame in which the flight
    // starts or ends.
    EXPECT_NEAR(frames, flightFrames, 2) << "3.5 units a second over " << distance;
}

}  // namespace

// A square on the board is drawn inside its own slot in every mode: neighbouring squares
// keep the board's gap between them and the last row and column stay on the board.
TEST_F(CoreTest, PlacedSquaresFitTheirSlotsInEveryMode) {
    for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
        SCOPED_TRACE(GameModeName(m));
        // The game of the previous mode is shut down and released before the next starts, so two
        // games never exist side by side.
        if (app) app->Shutdown();
        app.reset();
        StartGame(m);
        Seconds(1.2);
        // The last two cells of the last row are used, because a square drawn too large there
        // would run over the board's edge as well as into its neighbour.
        Fill(7, 7);
        Fill(7, 6);
        Frames(1);
        Block* a = cell(7, 6);
        Block* b = cell(7, 7);
        // Size times world scale is the side as it is really drawn. Checking the size alone would
        // miss an image that is enlarged by its own scale or by a parent's.
        const float side = a->blockImage->object().size().x * a->blockImage->object().worldScale().x;
        const float pitch = b->object().worldPosition().x - a->object().worldPosition().x;
        // The small allowance is for float rounding, as a square may fill its slot exactly. The
        // comparison with the pitch has none, because there a real gap must remain.
        EXPECT_LE(side, a->object().size().x * a->object().worldScale().x + 1e-3f);
        EXPECT_LT(side, pitch) << "a gap between neighbours";
    }
}
