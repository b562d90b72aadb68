// The first game of each mode on the headless backend with its 1/60 s frames: the
// prepared board laid one second after the start, the flags it sets, the first-play hand
// and its timings, the one-time mode help with the countdown, and a second game that has
// none of them. The boards are the scene data's (assets/tutorial.json).
#include <filesystem>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "game/persist/Tutorial.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/Timer.hpp"
#include "game/scene/SceneData.hpp"
#include "game/shell/HelpClassic.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"

namespace {
eng::Scene& sc() { return eng::Scene::current(); }
bool shown(const std::string& name) { return sc().Find(name) != nullptr; }

struct ModeCase {
    const char* name;
    GameMode mode;
    int firstShape;        // the fixed shape in container 0
    const char* modeHelp;  // the one-time help screen, or ""
    const char* flagKey;   // the tutorial flag in the store
    // The drop of the first shape into the board's gap (its first square's cell), the
    // shape's squares and the cells of the two lines it completes.
    int row, col, squares, lineCells;
};
const ModeCase kModes[] = {
    {"Level", GameMode::CLASSIC, 3, "", "leveltut", 3, 3, 2, 16},
    {"Time", GameMode::TIMED, 1, "Help-TimeMode", "timetut", 3, 4, 1, 15},
    {"Blast", GameMode::BLAST, 7, "Help-Bomb-Mode", "bombtut", 3, 3, 3, 16},
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string>& names(GameMode m) {
    const TutorialBoards& t = SceneData::current().tutorial;
    return m == GameMode::CLASSIC ? t.nameTutlevelmode : m == GameMode::TIMED ? t.nameTutTime : t.nameTutBomb;
}
}  // namespace

class TutorialTest : public GameFixture {
protected:
    long startFrame = 0;  // the frame in which the play screen took its first frame

    void StartFirst(GameMode mode, std::function<void(eng::PrefStore&)> pre = nullptr) {
        if (pre) {
            eng::PrefStore p(dir.path + "/prefs.sqlite");
            pre(p);
            p.Save();
        }
        StartGame(mode, 7, /*tutorialDone=*/false);
        startFrame = sc().frameCount();
    }
    // A new process on the same data folder.
    void Restart(GameMode mode) {
        app->Shutdown();
        app.reset();
        // The first game is over and nothing of it is kept: a saved game without its
        // position file is not resumed.
        for (const char* f : {"/PlayerSave.json", "/PlayerSavetime.json", "/PlayerSavebomb.json"})
            std::filesystem::remove(dir.path + f);
        StartGame(mode, 7, false);
        startFrame = sc().frameCount();
    }
    void ToFrame(long n) {
        long left = startFrame + n - sc().frameCount();
        ASSERT_GE(left, 0);
        Frames(static_cast<int>(left));
    }
    int stored(const char* key) { return eng::PrefStore(dir.path + "/prefs.sqlite").GetInt(key, -1); }
    nlohmann::json dump() { return nlohmann::json::parse(DumpState(*app)); }
    std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (Block* b : gp().blockGrid) out.push_back(b->isFilled ? b->kind() : "");
        return out;
    }
    // The prepared board as the cells should show it (a clock cell keeps its colour).
    std::vector<std::string> expected(GameMode m) {
        std::vector<std::string> out(gp().blockGrid.size());
        const auto& n = names(m);
        for (size_t i = 0; i < n.size() && i < out.size(); ++i)
            out[i] = m == GameMode::TIMED && n[i] == "1star" ? "star" : n[i];
        return out;
    }
    HelpClassic* hand() {
        eng::Object* o = sc().Find("Help-Classic");
        return o ? o->Get<HelpClassic>() : nullptr;
    }
    eng::Vec2 handAt() { return hand()->handImage->worldPosition(); }
};

class FirstGame : public TutorialTest, public ::testing::WithParamInterface<ModeCase> {};

// The first game: the fixed shape and the hand's screen at once, the mode's help on the
// next frame, the board and the flag exactly one second after the start; a second game
// (a new process) has none of them.
TEST_P(FirstGame, LaysThePreparedBoardAfterOneSecondWithTheHelpAndTheSecondGameHasNeither) {
    const ModeCase& m = GetParam();
    StartFirst(m.mode);
    ASSERT_FALSE(names(m.mode).empty()) << "the scene data has a board for " << m.name;
    ASSERT_NE(shapeIn(0), nullptr);
    EXPECT_EQ(shapeIn(0)->ShapeID, m.firstShape);
    EXPECT_TRUE(shown("Help-Classic"));
    EXPECT_EQ(filledCount(), 0);
    ToFrame(1);  // 0.001 s: the one-time help
    const std::string modeHelp = m.modeHelp;
    if (!modeHelp.empty()) {
        EXPECT_TRUE(shown(modeHelp));
        EXPECT_EQ(dump()["help"]["screens"], nlohmann::json({modeHelp, "Help-Classic"}));
        EXPECT_EQ(dump()["tutorial"]["helpShown"][GameModeName(m.mode)], 1);
    } else {
        EXPECT_EQ(dump()["help"]["screens"], nlohmann::json({"Help-Classic"}));
    }
    ToFrame(59);
    EXPECT_EQ(filledCount(), 0) << "nothing is laid before the second is up";
    EXPECT_EQ(stored(m.flagKey), 0);
    ToFrame(60);
    EXPECT_EQ(kinds(), expected(m.mode));
    EXPECT_EQ(stored(m.flagKey), 1);
    EXPECT_EQ(dump()["tutorial"][m.mode == GameMode::CLASSIC ? "level"
                                 : m.mode == GameMode::TIMED ? "time"
                                                             : "blast"],
              1);

    Restart(m.mode);
    Seconds(1.5);
    EXPECT_FALSE(shown("Help-Classic"));
    if (!modeHelp.empty()) {
        EXPECT_FALSE(shown(modeHelp));
    }
    EXPECT_EQ(filledCount(), 0) << "no prepared board in the second game";
    EXPECT_EQ(dump()["help"]["screens"], nlohmann::json::array());
    int dealt = 0;
    for (int s = 0; s < 3; ++s) dealt += shapeIn(s) != nullptr;
    EXPECT_EQ(dealt, 3);
}

// The gap of each board takes the first shape and clears two lines at once; the first
// press takes the hand's screen away.
TEST_P(FirstGame, TheFirstShapeFillsTheGapAndClearsTwoLines) {
    const ModeCase& m = GetParam();
    StartFirst(m.mode);
    Seconds(1.2);
    const std::string modeHelp = m.modeHelp;
    if (modeHelp == "Help-TimeMode") {
        ASSERT_TRUE(Tap("BtnHelpTimeClose"));
    } else if (modeHelp == "Help-Bomb-Mode") {
        ASSERT_TRUE(Tap("BtnHelpBombClose"));
    }
    Seconds(0.5);
    const int before = filledCount();
    ASSERT_TRUE(Drop(0, m.row, m.col));
    EXPECT_FALSE(shown("Help-Classic"));
    Seconds(1.5);
    EXPECT_EQ(filledCount(), before + m.squares - m.lineCells) << "two whole lines went";
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstGame, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

// The hand: on view one second after its screen's first frame, faded in over 0.5 s, then
// 1 s still on the tray, 1 s to the board, 1 s still there, 0.5 s back, and again.
TEST_F(TutorialTest, TheHandAppearsAfterOneSecondAndLoopsBetweenTheTrayAndTheBoard) {
    StartFirst(GameMode::CLASSIC);
    ASSERT_NE(hand(), nullptr);
    ToFrame(59);
    EXPECT_FALSE(hand()->handShown());
    EXPECT_FALSE(hand()->handImage->activeSelf());
    EXPECT_TRUE(dump()["help"]["hand"].is_null());
    ToFrame(60);
    ASSERT_TRUE(hand()->handShown());
    constexpr float U = eng::kUnitsPerWorld;
    const eng::Vec2 first = spawner().ShapeContainers[0]->worldPosition() + eng::Vec2{0.2f * U, -0.4f * U};
    const eng::Vec2 board = gp().object().worldPosition();
    EXPECT_NEAR(handAt().x, first.x, 0.01f);
    EXPECT_NEAR(handAt().y, first.y, 0.01f);
    EXPECT_FLOAT_EQ(hand()->opacity(), 0.f);
    ToFrame(75);
    EXPECT_NEAR(hand()->opacity(), 0.5f, 0.02f) << "half faded in after 0.25 s";
    ToFrame(90);
    EXPECT_FLOAT_EQ(hand()->opacity(), 1.f);
    struct At {
        long frame;
        eng::Vec2 where;
        bool exact;
    };
    // From the end of the fade (frame 90): still until 150, on the board at 210, still
    // until 270, back at 300, still until 360.
    const At marks[] = {{149, first, true},  {180, first, false}, {210, board, true}, {269, board, true},
                        {285, board, false}, {300, first, true},  {359, first, true}, {420, board, true}};
    for (const At& a : marks) {
        SCOPED_TRACE(a.frame);
        ToFrame(a.frame);
        const eng::Vec2 p = handAt();
        if (a.exact) {
            EXPECT_NEAR(p.x, a.where.x, 0.01f);
            EXPECT_NEAR(p.y, a.where.y, 0.01f);
        } else {
            EXPECT_GT(std::abs(p.y - a.where.y), 1.f) << "on its way";
        }
    }
    // The dump shows the fingertip in canvas pixels.
    const auto h = dump()["help"]["hand"];
    const eng::Vec2 px = eng::Camera::WorldToScreenPoint(board);
    EXPECT_NEAR(h["x"].get<float>(), px.x, 0.5f);
    EXPECT_NEAR(h["y"].get<float>(), px.y, 0.5f);
}

// The hand's screen takes every touch but the first shape's: the pause button does
// nothing, the shape lifts and the screen goes. The back key also closes it.
TEST_F(TutorialTest, OnlyTheFirstShapeTakesTouchesAndThePressEndsTheHelp) {
    StartFirst(GameMode::CLASSIC);
    Seconds(1.6);
    ASSERT_TRUE(Tap("btnPause"));
    Frames(2);
    EXPECT_FALSE(shown("Paused")) << "the dark layer took the tap";
    ASSERT_TRUE(Hold(0, 3, 3));
    EXPECT_EQ(gp().currentShape.get(), shapeIn(0));
    Frames(1);
    EXPECT_FALSE(shown("Help-Classic"));
    EXPECT_EQ(dump()["help"]["screens"], nlohmann::json::array());

    Restart(GameMode::CLASSIC);  // the board laid: no more help; a fresh profile again
    TearDown();
    std::filesystem::remove_all(dir.path + "/prefs.sqlite");
    StartFirst(GameMode::CLASSIC);
    Seconds(0.5);
    ASSERT_TRUE(shown("Help-Classic"));
    Back();
    Seconds(0.3);
    EXPECT_FALSE(shown("Help-Classic"));
    EXPECT_EQ(StackManager::instance->ScreenNames(), std::vector<std::string>{"GamePlay"});
}

// Leaving the first game before its board is laid keeps the flag at 0: the next start
// lays the board again. Level mode lifts the level to 1 once (mended: it rose on every
// start); each such start of Time mode gives one more time-skill charge (kept).
TEST_F(TutorialTest, AnUnfinishedFirstGameStartsAgainOnTheBoardRaisingTheLevelOnceButGivingATimeChargeEachTime) {
    StartFirst(GameMode::CLASSIC);
    EXPECT_EQ(profile()._txtlevel, 1);
    EXPECT_EQ(profile()._levelCheckPoint, 1);
    EXPECT_EQ(dump()["level"]["current"], 1);
    EXPECT_EQ(sc().Find("txtlevel")->Get<eng::Text>()->text(), "1") << "the bar shows the raised level";
    Seconds(0.5);
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        Restart(GameMode::CLASSIC);
        EXPECT_EQ(stored("leveltut"), 0);
        EXPECT_TRUE(shown("Help-Classic"));
        EXPECT_EQ(profile()._txtlevel, 1);
        EXPECT_EQ(profile()._levelCheckPoint, 1);
        Seconds(0.5);
    }
    Seconds(0.6);
    EXPECT_EQ(stored("leveltut"), 1);
    EXPECT_EQ(kinds(), expected(GameMode::CLASSIC));

    Restart(GameMode::TIMED);
    EXPECT_EQ(profile()._sdTime, 1);
    Seconds(0.5);
    Restart(GameMode::TIMED);
    EXPECT_EQ(profile()._sdTime, 2);
    EXPECT_EQ(stored("_skilltime"), 2);
    EXPECT_EQ(stored("timetut"), 0);
}

// Time mode: the help opens with the countdown stopped and out of sight; the prepared
// clocks hold nine seconds and keep still while it is open. Its button shows the
// countdown, gives the full minute and lets it run; the clocks wait for the first drop. Closed by the back
// key the countdown also shows and runs (mended: it ran hidden).
TEST_F(TutorialTest, TheTimeHelpHoldsTheCountdownAndTheClocksUntilItCloses) {
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "back key");
        if (!byButton) {
            TearDown();
            std::filesystem::remove_all(dir.path + "/prefs.sqlite");
        }
        StartFirst(GameMode::TIMED);
        ToFrame(1);
        ASSERT_TRUE(shown("Help-TimeMode"));
        EXPECT_FALSE(Timer::_time->ticking());
        EXPECT_FALSE(gp().timeSlider->activeSelf());
        EXPECT_EQ(dump()["countdownRunning"], false);
        ToFrame(90);
        std::vector<Block*> clocks;
        for (Block* b : gp().blockGrid)
            if (b->hasClock()) clocks.push_back(b);
        ASSERT_EQ(clocks.size(), 2u);
        for (Block* b : clocks) {
            EXPECT_FLOAT_EQ(b->_saveTime->timer, 9.f) << "still while the help is open";
            EXPECT_TRUE(std::find(gp()._rkBlockList.begin(), gp()._rkBlockList.end(), b) != gp()._rkBlockList.end());
        }
        EXPECT_FLOAT_EQ(profile()._timeSur, 60.f);
        EXPECT_FALSE(hand()->handShown()) << "the hand waits for the Time help: it showed through its dimming";
        if (byButton) {
            ASSERT_TRUE(Tap("BtnHelpTimeClose"));
        } else {
            Back();
        }
        Seconds(1);
        EXPECT_TRUE(Timer::_time->ticking());
        EXPECT_TRUE(gp().timeSlider->activeSelf());
        EXPECT_LT(profile()._timeSur, 60.f);
        EXPECT_TRUE(shown("Help-Classic")) << "the hand stays until a shape is pressed";
        EXPECT_TRUE(hand()->handShown()) << "the hand once the Time help has closed";
        // The clocks wait for the first drop, however long the player looks at the hand.
        Seconds(25);
        for (Block* b : clocks) EXPECT_FLOAT_EQ(b->_saveTime->timer, 9.f) << "still until the first shape is placed";
        const ModeCase& k = kModes[1];
        ASSERT_TRUE(Drop(0, k.row, k.col));
        Seconds(1);
        for (Block* b : clocks) {
            EXPECT_LT(b->_saveTime->timer, 8.5f) << "the clocks run from the first drop";
        }
    }
}

// The mode help opens once per profile: with its key set, a new first board comes with
// the hand only, and the countdown runs from the start (the clocks wait for the drop).
TEST_F(TutorialTest, TheModeHelpOpensOnlyWhileItsKeyIsZero) {
    StartFirst(GameMode::TIMED, [](eng::PrefStore& p) { p.SetInt("isHelpShown_TIMED", 1); });
    Seconds(0.2);
    EXPECT_FALSE(shown("Help-TimeMode"));
    EXPECT_TRUE(shown("Help-Classic"));
    EXPECT_TRUE(Timer::_time->ticking());
    EXPECT_TRUE(gp().timeSlider->activeSelf());
    Seconds(1);
    EXPECT_EQ(stored("timetut"), 1);
    int clocks = 0;
    for (Block* b : gp().blockGrid)
        if (b->hasClock()) {
            ++clocks;
            EXPECT_FLOAT_EQ(b->_saveTime->timer, 9.f) << "the clocks wait for the first drop";
        }
    EXPECT_EQ(clocks, 2);
}

// A press on a shape in Time and Blast mode sets the flag at once; the board still comes.
TEST_F(TutorialTest, APressInTimeAndBlastModeSetsTheFlagBeforeTheBoard) {
    for (GameMode m : {GameMode::TIMED, GameMode::BLAST}) {
        SCOPED_TRACE(GameModeName(m));
        TearDown();
        std::filesystem::remove_all(dir.path + "/prefs.sqlite");
        StartFirst(m, [](eng::PrefStore& p) {
            p.SetInt("isHelpShown_TIMED", 1);
            p.SetInt("isHelpShown_BLAST", 1);
        });
        Seconds(0.5);  // the first shape has slid into its container
        ASSERT_TRUE(Hold(0, 6, 6));
        EXPECT_EQ(stored(m == GameMode::TIMED ? "timetut" : "bombtut"), 1);
        EXPECT_FALSE(shown("Help-Classic"));
        ToFrame(60);
        // Every cell of the prepared board is laid (the held shape may have been let go
        // meanwhile, by the banner's return).
        const auto got = kinds(), want = expected(m);
        for (size_t i = 0; i < want.size(); ++i)
            if (!want[i].empty()) {
                EXPECT_EQ(got[i], want[i]) << "cell " << i;
            }
    }
}

// The painter, per name and board: what each kind lays, whether the cell is occupied and
// listed (the item step draws rockets from the list), and empty lists laying nothing.
TEST_F(TutorialTest, EachNameLaysItsLookOnlyOnTheBoardsThatKnowIt) {
    struct Case {
        GameMode mode;
        const char* name;
        const char* kind;
        bool filled;
        bool listed;
        int bomb;
    };
    const Case cases[] = {
        {GameMode::CLASSIC, "4", "4", true, true, -1},
        {GameMode::CLASSIC, "1star", "1star", true, true, -1},
        {GameMode::TIMED, "1star", "star", true, true, -1},
        {GameMode::BLAST, "1star", "1star", true, true, -1},
        {GameMode::TIMED, "2rocket", "2rocket", true, true, -1},
        {GameMode::CLASSIC, "block block_", "block block_", true, false, -1},
        {GameMode::TIMED, "block block_", "", false, false, -1},
        {GameMode::BLAST, "block block_", "", false, false, -1},
        {GameMode::BLAST, "Bomb", "Bomb", true, true, 9},
        {GameMode::CLASSIC, "Bomb", "", false, false, -1},
        {GameMode::TIMED, "Bomb", "", false, false, -1},
        {GameMode::CLASSIC, "rock 2", "", false, false, -1},
        {GameMode::BLAST, "7", "", false, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(GameModeName(k.mode)) + " " + k.name);
        TearDown();
        std::filesystem::remove_all(dir.path + "/prefs.sqlite");
        StartFirst(k.mode, [](eng::PrefStore& p) {
            p.SetInt("isHelpShown_TIMED", 1);
            p.SetInt("isHelpShown_BLAST", 1);
        });
        Tutorial* t = Tutorial::_instance;
        ASSERT_NE(t, nullptr);
        // One named cell (index 10: row 1, column 2) with id 42, nothing else.
        std::vector<std::string> names(11, "");
        names[10] = k.name;
        std::vector<int> ids(11, -1);
        ids[10] = 42;
        if (k.mode == GameMode::CLASSIC) t->nameTutlevelmode = names, t->BlockIdTutLevelMode = ids;
        if (k.mode == GameMode::TIMED) t->nameTutTime = names, t->BlockIdTutTime = ids, t->nameTutTime2.clear();
        if (k.mode == GameMode::BLAST) t->nameTutBomb = names, t->BlockIdTutBomd = ids;
        Seconds(1.1);
        Block* b = cell(1, 2);
        EXPECT_EQ(b->isFilled, k.filled);
        EXPECT_EQ(b->isFilled ? b->kind() : "", k.kind);
        EXPECT_EQ(b->blockID, 42) << "the ids come after the names";
        const auto& list = gp()._rkBlockList;
        EXPECT_EQ(std::find(list.begin(), list.end(), b) != list.end(), k.listed);
        EXPECT_EQ(b->isBomb, k.bomb > 0);
        if (k.bomb > 0) {
            EXPECT_EQ(b->bombCounter, k.bomb);
        }
        EXPECT_EQ(filledCount(), k.filled ? 1 : 0);
    }
    // Emptied boards lay nothing and still set the flag.
    for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
        SCOPED_TRACE(GameModeName(m));
        TearDown();
        std::filesystem::remove_all(dir.path + "/prefs.sqlite");
        StartFirst(m);
        Tutorial* t = Tutorial::_instance;
        ASSERT_NE(t, nullptr);
        if (m == GameMode::CLASSIC) t->ResetTutLevelMode();
        if (m == GameMode::TIMED) t->ResetTutTimeMode(), t->nameTutTime2.clear();
        if (m == GameMode::BLAST) t->ResetTutBombMode();
        Seconds(1.1);
        EXPECT_EQ(filledCount(), 0);
        EXPECT_EQ(stored(m == GameMode::CLASSIC ? "leveltut" : m == GameMode::TIMED ? "timetut" : "bombtut"), 1);
    }
}

// The hand belongs to its game: the play screen going (Home, a restart, a revive) takes
// it away.
TEST_F(TutorialTest, TheHandGoesWithThePlayScreen) {
    StartFirst(GameMode::BLAST);
    Seconds(0.2);
    ASSERT_TRUE(Tap("BtnHelpBombClose"));
    Seconds(1.5);
    ASSERT_TRUE(shown("Help-Classic"));
    sc().Destroy(sc().FindWithTag("gameplay"));
    Seconds(0.5);
    EXPECT_FALSE(shown("Help-Classic"));
    EXPECT_EQ(sc().Find("HelpHand"), nullptr);
}

// The event trace of a first Time game played through the command line: the start on
// the prepared board, each help screen as it comes and goes, the board one second later.
TEST(TutorialTrace, NamesTheStartTheBoardAndEachHelpScreenAtItsTime) {
    TempDir d;
    const std::string script = d.path + "/s.txt", trace = d.path + "/trace.txt";
    std::ofstream(script) << "wait 0.5\ntap BtnHelpTimeClose\nwait 1\ndrop 0 3 4\nwait 0.5\n";
    CommandResult r = RunCommand(std::string(GAME_BINARY) + " --headless --mode time --seed 3 --data-dir " + d.path +
                                 " --script " + script + " --trace " + trace + " 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (l.find(" help ") != std::string::npos || l.find(" tutorial ") != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "0.017 tutorial start TIMED");
    EXPECT_EQ(lines[1], "0.017 help show Help-Classic");
    EXPECT_EQ(lines[2], "0.033 help show Help-TimeMode");
    EXPECT_EQ(lines[3].substr(lines[3].find(' ')), " help close Help-TimeMode");
    EXPECT_EQ(lines[4], "1.017 tutorial board TIMED");
    EXPECT_EQ(lines[5].substr(lines[5].find(' ')), " help close Help-Classic");
}
