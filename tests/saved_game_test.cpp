// Saved games: a board of every cell kind and a partly empty tray saved by each moment
// (Home, background, quit) comes back whole in a new process and plays its next drop as
// the uninterrupted game does; the key layout; the board as it stands once pending drops
// and clears have settled; the discards; damaged saves; a kill at any moment of a run of
// saves leaves one save whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/ads.hpp"
#include "engine/files.hpp"
#include "engine/prefs.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/Admob.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/LevelTable.hpp"
#include "game/persist/GameOver.hpp"
#include "game/persist/SavedGame.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/rules/PlayRules.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"

using json = nlohmann::json;

namespace {

enum class Moment { Home, Background, Quit };
const char* momentName(Moment m) {
    return m == Moment::Home ? "Home" : m == Moment::Background ? "Background" : "Quit";
}
const char* modeFlag(GameMode m) { return m == GameMode::TIMED ? "time" : m == GameMode::BLAST ? "blast" : "level"; }

// What a cell holds, as the state dump writes it.
struct CellState {
    std::string kind, overlay;
    int id = -1, hits = 0;
    std::optional<int> bomb;
    std::optional<double> clock;
};
std::vector<CellState> cellsOf(const json& dump) {
    std::vector<CellState> out;
    for (const auto& c : dump["board"]["cells"]) {
        CellState s;
        s.kind = c["kind"];
        s.overlay = c["overlay"];
        s.id = c["blockID"];
        s.hits = c["hits"];
        if (!c["bomb"].is_null()) s.bomb = c["bomb"].get<int>();
        if (!c["clock"].is_null()) s.clock = c["clock"].get<double>();
        out.push_back(s);
    }
    return out;
}
std::vector<int> trayOf(const json& dump) {
    std::vector<int> ids;
    for (const auto& t : dump["tray"]) ids.push_back(t.is_null() ? 0 : t["id"].get<int>());
    return ids;
}
int scoreOf(const json& dump, GameMode m) {
    return dump["scores"][m == GameMode::TIMED ? "_CoinTime" : m == GameMode::BLAST ? "_CoinBomb" : "_Coin"];
}

// Same kinds, ids, hits, bomb counters and clocks cell for cell; a clock's seconds are
// compared whole (`clockSlack`: how far the later board's clock may have run since).
void ExpectSameBoard(const std::vector<CellState>& want, const std::vector<CellState>& got, double clockSlack,
                     const std::string& what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(what + ", cell " + std::to_string(i));
        EXPECT_EQ(want[i].kind, got[i].kind);
        EXPECT_EQ(want[i].id, got[i].id);
        EXPECT_EQ(want[i].hits, got[i].hits);
        EXPECT_EQ(want[i].bomb, got[i].bomb);
        EXPECT_EQ(want[i].overlay, got[i].overlay);
        ASSERT_EQ(want[i].clock.has_value(), got[i].clock.has_value());
        if (want[i].clock) {
            const double whole = std::floor(*want[i].clock);
            EXPECT_LE(*got[i].clock, whole + 1e-6);
            EXPECT_GE(*got[i].clock, whole - clockSlack);
        }
    }
}

std::string readFile(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SavedGameTest : public GameFixture {
protected:
    json Dump() { return json::parse(DumpState(*app)); }

    void Empty(Block* b) {
        rules::ClearClock(*b);
        rules::RemoveCounter(*b);
        b->StopHighlighting();
        b->blockID = -1;
        b->_itemch = 0;
        b->ResetBlock();
    }
    void Sprite(int r, int c, const std::string& name, int id = 7) {
        cell(r, c)->SetBlockImage(eng::res::LoadSprite("Sprites/" + name), id);
    }

    // Every cell kind of the mode on the board, row 7 one square short of full (the next
    // drop, a single square on (7, 7), clears it), and the tray {single, domino, empty}.
    void BuildBoard(GameMode mode) {
        for (Block* b : gp().blockGrid) Empty(b);
        Frames(1);
        for (int c = 0; c < 7; ++c) Sprite(7, c, std::to_string(c % 6 + 1), 20 + c);
        Sprite(7, 5, "4star", 25);
        Sprite(0, 0, "1", 3);
        Sprite(0, 1, "2star", 4);
        Sprite(0, 2, "3", 5);
        rules::ConvertToItemRocket(*cell(0, 2));
        // Cells 20 to 29 hold kinds and items of their own: the Time families that used
        // to share keys with those of cells 2 and 5 ("Playertime2" + 5 = "Playertime" + 25).
        for (int i = 20; i < 30; ++i) Sprite(i / 8, i % 8, std::to_string(i % 6 + 1), i);
        if (mode == GameMode::CLASSIC) {
            cell(4, 0)->ConvertToItemchan();
            cell(4, 1)->ConvertToItemchan();
            rules::SetItemChan(*cell(4, 1));  // cracked: one more hit breaks it
            cell(7, 3)->ConvertToItemchan();
            rules::SetItemChan(*cell(7, 3));  // cracked, in the row the next drop clears
        } else if (mode == GameMode::TIMED) {
            Sprite(0, 5, "6", 8);
            rules::ConvertToTIMEE(*cell(0, 5), 9);  // cell 5
            rules::ConvertToTIMEE(*cell(3, 1), 8);  // cell 25
            rules::ConvertToTIMEE(*cell(7, 2), 6);  // in the row the next drop clears
            Sprite(5, 5, "star", 9);                // the Time tutorial's star cell
        } else {
            Sprite(0, 5, "2", 8);
            rules::ConvertToBomb(*cell(0, 5), 6);
            rules::ConvertToBomb(*cell(3, 1), 2);
            rules::ConvertToBomb(*cell(5, 5), 4);
            rules::ConvertToBomb(*cell(7, 4), 5);  // in the row the next drop clears
        }
        SetTray({shapes::Single, shapes::DominoH, 0});
        Frames(2);
    }

    // The game up to the moment the board is built: after the first fill and Level
    // mode's intro.
    void StartBuilt(GameMode mode) {
        {
            // The one-time help screens are behind this player too.
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            for (const char* k : {"isHelpShown_TIMED", "isHelpShown_BLAST", "isHelpShown_ADVANCE"}) pre.SetInt(k, 1);
            pre.Save();
        }
        StartGame(mode, 7);
        Seconds(2);
        BuildBoard(mode);
    }

    void DoMoment(Moment m) {
        switch (m) {
            case Moment::Home:
                Back();
                Seconds(0.5);
                ASSERT_TRUE(Tap("BtnPauseHome"));
                Frames(2);
                break;
            case Moment::Background: {
                eng::FrameInput in;
                in.appState = -1;
                Frames(1, in);
                break;
            }
            case Moment::Quit: break;  // the shutdown below sends it
        }
        app->Shutdown();
        app.reset();
    }

    // The real executable on `dataDir`, playing `script`; its dumps, by file name.
    json RunGame(const std::string& dataDir, GameMode mode, const std::string& script, const std::string& dumpName,
                 std::string* output = nullptr) {
        std::ofstream(dataDir + "/script.txt") << script;
        CommandResult r = RunCommand(std::string(GAME_BINARY) + " --headless --seed 7 --mode " + modeFlag(mode) +
                                     " --data-dir " + dataDir + " --script " + dataDir + "/script.txt 2>&1");
        if (output) *output = r.out;
        EXPECT_EQ(r.code, 0) << r.out;
        std::string text = readFile(dataDir + "/" + dumpName);
        EXPECT_FALSE(text.empty()) << "no dump " << dumpName << "\n" << r.out;
        return text.empty() ? json::object() : json::parse(text);
    }
};

// ------------------------------------------------------------ the round trip --------

struct RoundTrip {
    GameMode mode;
    Moment moment;
};
void PrintTo(const RoundTrip& r, std::ostream* os) { *os << modeFlag(r.mode) << " " << momentName(r.moment); }

class SavedGameRoundTrip : public SavedGameTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SavedGameRoundTrip, ComesBackWholeInANewProcessAndPlaysItsNextDropAsWithoutTheInterruption) {
    const RoundTrip p = GetParam();
    // Without the interruption: the next drop, on the same board, same seed.
    StartBuilt(p.mode);
    ASSERT_TRUE(Drop(0, 7, 7));
    Seconds(2);
    const json uninterrupted = Dump();
    app->Shutdown();
    app.reset();

    // The same board, saved by the moment, in another data folder.
    TempDir saved;
    std::swap(dir.path, saved.path);
    StartBuilt(p.mode);
    const json before = Dump();
    DoMoment(p.moment);
    std::swap(dir.path, saved.path);

    // A new process resumes it and plays the same drop.
    const char* settle = p.mode == GameMode::CLASSIC ? "0.6" : "0.3";
    const std::string& d = saved.path;
    std::string script = std::string("wait ") + settle + "\ndump " + d +
                         "/restored.json\nwait 2\ndrop 0 7 7\nwait 2\ndump " + d + "/after.json\n";
    json restored = RunGame(saved.path, p.mode, script, "restored.json");
    json after = json::parse(readFile(saved.path + "/after.json"));

    ExpectSameBoard(cellsOf(before), cellsOf(restored), 0.5, "restored");
    std::vector<int> tray = trayOf(restored);
    EXPECT_EQ(tray, (std::vector<int>{shapes::Single, shapes::DominoH, 0}));
    // The tray comes back in its colours.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_FALSE(before["tray"][i].is_null());
        EXPECT_EQ(restored["tray"][i]["colour"], before["tray"][i]["colour"]) << "slot " << i;
    }
    EXPECT_EQ(scoreOf(restored, p.mode), scoreOf(before, p.mode));
    ExpectSameBoard(cellsOf(uninterrupted), cellsOf(after), 3.0, "after the next drop");
    EXPECT_EQ(scoreOf(after, p.mode), scoreOf(uninterrupted, p.mode));
}

INSTANTIATE_TEST_SUITE_P(
    , SavedGameRoundTrip,
    ::testing::Values(RoundTrip{GameMode::CLASSIC, Moment::Home}, RoundTrip{GameMode::CLASSIC, Moment::Background},
                      RoundTrip{GameMode::CLASSIC, Moment::Quit}, RoundTrip{GameMode::TIMED, Moment::Home},
                      RoundTrip{GameMode::TIMED, Moment::Background}, RoundTrip{GameMode::TIMED, Moment::Quit},
                      RoundTrip{GameMode::BLAST, Moment::Home}, RoundTrip{GameMode::BLAST, Moment::Background},
                      RoundTrip{GameMode::BLAST, Moment::Quit}),
    [](const auto& info) { return std::string(modeFlag(info.param.mode)) + "_" + momentName(info.param.moment); });

// ------------------------------------------------------------ the key layout --------

// No two saved values share a key: no indexed key of one family is an indexed key of
// another or a count key, in any mode (the families of 64 cells, and far beyond).
TEST(SavedGameKeys, NoTwoSavedValuesShareAKey) {
    std::map<std::string, std::string> owner;
    for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
        const SavedGame::Layout& k = SavedGame::LayoutOf(m);
        for (const char* c : {k.namesCount, k.overlayCount, k.idsCount, k.extraCount, k.trayCount}) {
            if (!c) continue;
            auto [it, fresh] = owner.emplace(c, std::string("count ") + c);
            EXPECT_TRUE(fresh || it->second == std::string("count ") + c) << c;
        }
        for (const char* f : {k.names, k.overlay, k.ids, k.extra, k.tray}) {
            if (!f) continue;
            for (int i = 0; i < 400; ++i) {
                std::string key = SavedGame::Indexed(f, i);
                auto [it, fresh] = owner.emplace(key, f);
                EXPECT_TRUE(fresh) << key << " is written by " << f << " and by " << it->second;
            }
        }
    }
    EXPECT_EQ(owner.count("shap3"), 0u);
}

// The written form is the one read back: a Time save's clock of cell 5 and the kind of
// cell 25 each have their own key.
TEST_F(SavedGameTest, ATimeSaveKeepsCellsTwentyToTwentyNineApartFromTheClocks) {
    StartBuilt(GameMode::TIMED);
    DoMoment(Moment::Background);
    eng::PrefStore st(dir.path + "/prefs.sqlite");
    EXPECT_EQ(st.GetString("Playertime25"), "2");  // cell 25: a plain "2" under its clock
    EXPECT_EQ(st.GetString("Playertime2_25"), "Layer 113");
    EXPECT_EQ(st.GetString("Playertime2_5"), "Layer 113");
    EXPECT_EQ(st.GetInt("blockidtime25"), 0);  // a clock cell's id
    EXPECT_EQ(st.GetInt("blockidtime24"), 24);
    // The clocks' seconds, run a little since they were set to 9 and 8, whole.
    EXPECT_EQ(st.GetInt("blockidtime2_5"), 8);
    EXPECT_EQ(st.GetInt("blockidtime2_25"), 7);
    EXPECT_EQ(st.GetInt("Counttime"), 64);
    EXPECT_EQ(st.GetInt("Count2time2"), 64);
    EXPECT_EQ(st.GetInt("CountShape2"), 2);
    EXPECT_EQ(st.GetInt("shap3"), 64);
}

// ------------------------------------------------------------ settled boards --------

namespace {
std::vector<std::string> savedKinds(const std::string& dataDir) {
    eng::PrefStore st(dataDir + "/prefs.sqlite");
    std::vector<std::string> k;
    for (int i = 0; i < st.GetInt("Count"); ++i) k.push_back(st.GetString(SavedGame::Indexed("Player", i)));
    return k;
}
std::vector<int> savedTray(const std::string& dataDir, const char* base = "blockidshape1",
                           const char* count = "CountShape1") {
    eng::PrefStore st(dataDir + "/prefs.sqlite");
    std::vector<int> t;
    for (int i = 0; i < st.GetInt(count, -1); ++i) t.push_back(st.GetInt(SavedGame::Indexed(base, i)));
    return t;
}
}  // namespace

struct Pending {
    const char* name;
    void (*act)(SavedGameTest&);
    std::vector<int> emptyCells;                     // saved as empty
    std::vector<std::pair<int, std::string>> kinds;  // saved with this kind
    std::vector<int> tray;
};
void PrintTo(const Pending& p, std::ostream* os) { *os << p.name; }

class SavedGameSettles : public SavedGameTest, public ::testing::WithParamInterface<Pending> {
public:
    using SavedGameTest::Drop;
    using SavedGameTest::Frames;
    using SavedGameTest::Hold;
    using SavedGameTest::Seconds;
};

TEST_P(SavedGameSettles, TheSaveRecordsTheBoardAsItStandsOnceEverythingPendingHasSettled) {
    const Pending& p = GetParam();
    StartBuilt(GameMode::CLASSIC);
    p.act(*this);
    DoMoment(Moment::Background);
    std::vector<std::string> kinds = savedKinds(dir.path);
    ASSERT_EQ(kinds.size(), 64u);
    for (int i : p.emptyCells) EXPECT_EQ(kinds[static_cast<size_t>(i)], "") << "cell " << i;
    for (auto& [i, k] : p.kinds) EXPECT_EQ(kinds[static_cast<size_t>(i)], k) << "cell " << i;
    EXPECT_EQ(savedTray(dir.path), p.tray);
}

INSTANTIATE_TEST_SUITE_P(, SavedGameSettles,
                         ::testing::Values(
                             // The domino held over (2, 2) shows its preview there; it is back in its container.
                             Pending{"MidDrag",
                                     [](SavedGameTest& t) { static_cast<SavedGameSettles&>(t).Hold(1, 2, 2); },
                                     {18, 19},
                                     {},
                                     {shapes::Single, shapes::DominoH}},
                             // Released on an empty cell, its step not run yet: placed; the tray holds the rest.
                             Pending{"DropPending",
                                     [](SavedGameTest& t) { static_cast<SavedGameSettles&>(t).Drop(0, 2, 2); },
                                     {},
                                     {{18, "3"}},
                                     {shapes::DominoH}},
                             // Released on the last cell of row 7, step pending: the row will clear, the cracked
                             // barrier on it breaks.
                             Pending{"DropCompletingARow",
                                     [](SavedGameTest& t) { static_cast<SavedGameSettles&>(t).Drop(0, 7, 7); },
                                     {56, 57, 58, 59, 60, 61, 62, 63},
                                     {{32, "block block_"}, {33, "rock 2"}},
                                     {shapes::DominoH}},
                             // The row is being cleared cell by cell: shrinking cells and cells not reached yet.
                             Pending{"MidClear",
                                     [](SavedGameTest& t) {
                                         auto& s = static_cast<SavedGameSettles&>(t);
                                         s.Drop(0, 7, 7);
                                         s.Frames(9);  // 0.1 s to the step, then two cells of the row
                                     },
                                     {56, 57, 58, 59, 60, 61, 62, 63},
                                     {{0, "1"}},
                                     {shapes::DominoH}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Going to the background before the resumed board is laid keeps the save as it was.
TEST_F(SavedGameTest, BackgroundBeforeTheResumedBoardIsLaidKeepsTheSave) {
    StartBuilt(GameMode::CLASSIC);
    const json before = Dump();
    DoMoment(Moment::Quit);
    StartGame(GameMode::CLASSIC, 7);  // the resumed board comes 0.5 s after the start
    eng::FrameInput bg;
    bg.appState = -1;
    Frames(1, bg);
    app->Shutdown();
    app.reset();
    StartGame(GameMode::CLASSIC, 7);
    Seconds(0.6);
    ExpectSameBoard(cellsOf(before), cellsOf(Dump()), 0.5, "resumed twice");
}

// Every count is written, zero included: an empty tray does not bring back the last one.
TEST_F(SavedGameTest, AnEmptyTrayIsSavedAsEmpty) {
    StartBuilt(GameMode::CLASSIC);
    eng::FrameInput bg;
    bg.appState = -1;
    Frames(1, bg);
    EXPECT_EQ(eng::PrefStore::current().GetInt("CountShape1"), 2);
    SetTray({0, 0, 0});
    Frames(1, bg);
    EXPECT_EQ(eng::PrefStore::current().GetInt("CountShape1", -1), 0);
    auto* gen = GameBoardGenerator::_gameboard.get();
    SavedGame::Load(*gen);
    EXPECT_TRUE(gen->blocksaveShapeClassic.empty());
    EXPECT_EQ(gen->Name.size(), 64u);
}

// ------------------------------------------------------------ discards --------------

struct Leave {
    const char* name;
    void (*leave)(SavedGameTest&);
};
void PrintTo(const Leave& l, std::ostream* os) { *os << l.name; }
class SavedGameLeavesGameOver : public SavedGameTest, public ::testing::WithParamInterface<Leave> {
public:
    using SavedGameTest::Back;
    using SavedGameTest::Frames;
    using SavedGameTest::Tap;
};

// After a revive earlier in the run (the last reward asked for is still the revive),
// leaving the game-over screen by any way discards the lost game: its score and board.
TEST_P(SavedGameLeavesGameOver, DiscardsTheLostGameWhateverTheLastRewardKind) {
    StartBuilt(GameMode::BLAST);
    eng::FrameInput bg;
    bg.appState = -1;
    Frames(1, bg);  // a saved game of this mode
    ASSERT_EQ(eng::PrefStore::current().GetInt("Countbomb"), 64);
    profile().Add_CoinBomb(120);
    profile().Add_ViewWhatvideoRiveBomd(10);  // the offer was made: the end goes to game over
    ASSERT_NE(AdmobController::_ad, nullptr);
    AdmobController::_ad->_plusskill = plusSkill::rive;
    for (Block* b : gp().blockGrid)
        if (!b->isFilled) b->SetBlockImage(eng::res::LoadSprite("Sprites/3"), 1);
    SetTray({shapes::Square3, shapes::Square3, shapes::Square3});
    spawner().CheckOnBoardShapeStatus();
    for (int i = 0; i < 300 && !eng::Scene::current().Find("GameOver"); ++i) Frames(1);
    ASSERT_NE(eng::Scene::current().Find("GameOver"), nullptr);
    // The interstitial asked for 0.5 s after the screen opened goes first.
    eng::ads::AdNetwork& net = AdManager::_ads->AdmobHandler()->network();
    for (int i = 0; i < 180 && !net.overlayShown(); ++i) Frames(1);
    if (net.overlayShown()) {
        net.CloseOverlay();
        ASSERT_TRUE(net.WaitIdle());
    }
    Seconds(1);
    GetParam().leave(*this);
    Seconds(1);
    EXPECT_EQ(profile()._CoinBomb, 0);
    EXPECT_EQ(eng::PrefStore::current().GetInt("Countbomb"), 0);
    EXPECT_EQ(eng::PrefStore::current().GetInt("CountShape3"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , SavedGameLeavesGameOver,
    ::testing::Values(Leave{"Home", [](SavedGameTest& t) { static_cast<SavedGameLeavesGameOver&>(t).Tap("btnHome"); }},
                      Leave{"Replay",
                            [](SavedGameTest& t) { static_cast<SavedGameLeavesGameOver&>(t).Tap("btnReplay"); }},
                      Leave{"BackKey", [](SavedGameTest& t) { static_cast<SavedGameLeavesGameOver&>(t).Back(); }},
                      Leave{"SettingsQuit",
                            [](SavedGameTest& t) {
                                auto& s = static_cast<SavedGameLeavesGameOver&>(t);
                                s.Tap("btnSettings");
                                s.Frames(30);
                                s.Tap("BtnQuitGame");
                            }},
                      Leave{"ResetSaveBlock",
                            [](SavedGameTest&) {
                                if (auto* g = eng::Scene::current().Find("GameOver"))
                                    if (auto* go = g->GetInChildren<GameOver>()) go->ResetSaveBlock();
                            }},
                      Leave{"CloseButton",
                            [](SavedGameTest&) {
                                if (auto* g = eng::Scene::current().Find("GameOver"))
                                    if (auto* go = g->GetInChildren<GameOver>()) go->ClosepoupGameOver();
                            }},
                      Leave{"Background",
                            [](SavedGameTest& t) {
                                eng::FrameInput in;
                                in.appState = -1;
                                static_cast<SavedGameLeavesGameOver&>(t).Frames(1, in);
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

// The app going to the background in the 3 s between a pass and the next level saves
// the next level's empty board, not the passed one.
TEST_F(SavedGameTest, BackgroundBetweenAPassAndTheNextLevelSavesTheNextLevelsEmptyBoard) {
    StartBuilt(GameMode::CLASSIC);
    const int level = profile()._txtlevel;
    profile().Add_CoinReset(0);
    profile().Add_Coin(LevelTable::current().target(level) - 5);
    ASSERT_TRUE(Drop(0, 7, 7));  // a line and more than 5 points: the level is passed
    Seconds(1);
    ASSERT_TRUE(LevelMode::_lv && LevelMode::_lv->_checkPasslevel);
    eng::FrameInput bg;
    bg.appState = -1;
    Frames(1, bg);
    app.reset();  // killed there, before the next level's board
    eng::PrefStore st(dir.path + "/prefs.sqlite");
    EXPECT_EQ(st.GetInt("Count"), 0);
    EXPECT_EQ(st.GetInt("Count2"), 0);
    EXPECT_EQ(st.GetInt("_Coin"), 0);
    StartGame(GameMode::CLASSIC, 7);
    EXPECT_EQ(profile()._txtlevel, level + 1);
    Seconds(2);
    for (Block* b : gp().blockGrid) {
        const std::string k = b->kind();
        EXPECT_TRUE(k.empty() || k == "block block_") << "cell " << b->boardIndex() << " " << k;
    }
}

// A game end empties the saved board at once: a kill on the game-over screen does not
// bring the lost game back.
TEST_F(SavedGameTest, AGameEndEmptiesTheSavedBoard) {
    StartBuilt(GameMode::TIMED);
    eng::FrameInput bg;
    bg.appState = -1;
    Frames(1, bg);
    ASSERT_EQ(eng::PrefStore::current().GetInt("Counttime"), 64);
    profile()._timeSur = 0.05f;
    Seconds(1);
    EXPECT_EQ(eng::PrefStore::current().GetInt("Counttime"), 0);
    EXPECT_EQ(eng::PrefStore::current().GetInt("CountShape2"), 0);
}

// ------------------------------------------------------------ damaged saves ---------

struct Damage {
    const char* name;
    const char* fileText;  // null: the file stays as written
    const char* prefs;     // --set-prefs lines, or empty
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
class SavedGameDamaged : public SavedGameTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SavedGameDamaged, IsDiscardedWithOneLineAndTheModeStartsNew) {
    const Damage& d = GetParam();
    StartBuilt(GameMode::BLAST);
    DoMoment(Moment::Background);
    if (d.fileText) std::ofstream(dir.path + "/PlayerSavebomb.json") << d.fileText;
    std::string args;
    if (*d.prefs) {
        std::ofstream(dir.path + "/edits.txt") << d.prefs;
        args = " --set-prefs " + dir.path + "/edits.txt";
    }
    std::ofstream(dir.path + "/script.txt") << "wait 0.3\ndump " + dir.path + "/restored.json\n";
    CommandResult r = RunCommand(std::string(GAME_BINARY) + " --headless --seed 7 --mode blast --data-dir " + dir.path +
                                 args + " --script " + dir.path + "/script.txt 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    size_t lines = 0;
    for (size_t at = r.out.find("saved Blast game is discarded"); at != std::string::npos;
         at = r.out.find("saved Blast game is discarded", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << r.out;
    json restored = json::parse(readFile(dir.path + "/restored.json"));
    for (const CellState& c : cellsOf(restored)) EXPECT_EQ(c.kind, "");
    EXPECT_EQ(trayOf(restored), (std::vector<int>{0, 0, 0}));  // the first fill comes at 0.5 s
}

INSTANTIATE_TEST_SUITE_P(, SavedGameDamaged,
                         ::testing::Values(Damage{"FileNotJson", "{\"Position\": [1, 2", ""},
                                           Damage{"PositionNotANumber", "{\"Position\": [\"x\", 0, 0]}", ""},
                                           Damage{"PositionNotFinite", "{\"Position\": [1e999, 0, 0]}", ""},
                                           Damage{"CountLargerThanTheBoard", nullptr, "Countbomb\tint\t65\n"},
                                           Damage{"IdCountLargerThanTheBoard", nullptr, "Count2bomb\tint\t100000\n"},
                                           Damage{"TrayCountLargerThanTheTray", nullptr, "CountShape3\tint\t4\n"},
                                           Damage{"NegativeCount", nullptr, "Countbomb\tint\t-3\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Kept as designed: without its position file a present save is not resumed.
TEST_F(SavedGameTest, AMissingPositionFileStartsTheModeNew) {
    StartBuilt(GameMode::CLASSIC);
    DoMoment(Moment::Quit);
    ASSERT_EQ(eng::PrefStore(dir.path + "/prefs.sqlite").GetInt("Count"), 64);
    std::filesystem::remove(dir.path + "/PlayerSave.json");
    StartGame(GameMode::CLASSIC, 7);
    Seconds(0.6);
    EXPECT_TRUE(GameBoardGenerator::_gameboard->Name.empty());
    EXPECT_EQ(cell(0, 0)->kind(), "");
}

// ------------------------------------------------------------ script lines ----------

// `background` saves; `kill` ends the process with no quit notice and no flush, so what
// was played after the last save is gone.
TEST_F(SavedGameTest, ScriptBackgroundSavesAndKillEndsWithoutTheQuitSave) {
    {
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        pre.SetInt("bombtut", 1);
        pre.SetInt("isHelpShown_BLAST", 1);
        pre.Save();
    }
    const std::string d = dir.path;
    std::ofstream(d + "/run1.txt")
        << "wait 1\ndrop 0 0 0\nwait 1\nbackground\nwait 0.5\nforeground\ndrop 0 4 4\nwait 1\n"
           "dump " +
               d + "/played.json\nkill\ndump " + d + "/never.json\n";
    CommandResult r = RunCommand(std::string(GAME_BINARY) + " --headless --seed 3 --mode blast --data-dir " + d +
                                 " --script " + d + "/run1.txt --dump-state " + d + "/exit.json 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(d + "/never.json"));
    EXPECT_FALSE(std::filesystem::exists(d + "/exit.json"));
    json played = json::parse(readFile(d + "/played.json"));
    ASSERT_NE(cellsOf(played)[36].kind, "");  // the drop after the save

    std::ofstream(d + "/run2.txt") << "wait 0.3\ndump " + d + "/restored.json\n";
    r = RunCommand(std::string(GAME_BINARY) + " --headless --seed 3 --mode blast --data-dir " + d + " --script " + d +
                   "/run2.txt 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    auto restored = cellsOf(json::parse(readFile(d + "/restored.json")));
    EXPECT_EQ(restored[0].kind, cellsOf(played)[0].kind);
    EXPECT_NE(restored[0].kind, "");
    EXPECT_EQ(restored[36].kind, "");
}

// The bot goes to the background and back on every play screen, and resumes the game it
// left through Home by picking its mode again; it still finishes its games.
TEST(SavedGameBot, GoesToTheBackgroundAndResumesGamesLeftThroughHome) {
    TempDir dir;
    CommandResult r = RunCommand(std::string(GAME_BINARY) + " --bot 10 --seed 5 --mode blast --data-dir " + dir.path +
                                 " --trace " + dir.path + "/trace.txt 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("games: 10"), std::string::npos) << r.out;
    std::ifstream in(dir.path + "/trace.txt");
    int saves = 0, resumed = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string t, ev, mode;
        int cells = 0;
        ls >> t >> ev >> mode >> cells;
        if (ev == "save" && cells > 0) ++saves;
        if (ev == "resume" && cells > 0) ++resumed;
    }
    EXPECT_GE(saves, 2);
    EXPECT_GE(resumed, 1);
}

// ------------------------------------------------------------ kill -9 ---------------

namespace {
// Board n of the run of saves: every cell's kind and id differ from board n - 1's.
std::string kindOf(int n, int cell) { return std::to_string((n + cell) % 6 + 1); }

// The saving side: its own scene with a board generator, saving boards 0, 1, 2, ... as
// fast as it can, telling the parent after each save has returned.
[[noreturn]] void saveForever(const std::string& dataDir, int out) {
    eng::files::setPersistentDataPath(dataDir);
    eng::PrefStore store(dataDir + "/prefs.sqlite");
    eng::PrefStore::setCurrent(&store);
    eng::Scene scene;
    eng::Scene::setCurrent(&scene);
    auto* gen = scene.Create("Board")->Add<GameBoardGenerator>();
    for (int n = 0;; ++n) {
        gen->Namebomb.clear();
        gen->blockidSavebomb.clear();
        gen->blockidSavebombCount.clear();
        for (int i = 0; i < 64; ++i) {
            gen->Namebomb.push_back(kindOf(n, i));
            gen->blockidSavebomb.push_back(n);
            gen->blockidSavebombCount.push_back(n % 9);
        }
        gen->blocksaveShapebomb = {n % 7 + 1, n % 5 + 1};
        gen->object().setLocalPosition({static_cast<float>(n % 100), 0});
        if (!SavedGame::Write(*gen, GameMode::BLAST)) _exit(3);
        if (write(out, &n, sizeof n) != sizeof n) _exit(4);
    }
}
}  // namespace

// A kill -9 at random moments of a run of saves leaves either the last save that
// returned or the one after it, whole, in the store; the position file is whole too.
TEST(SavedGameKill, AKillAtAnyMomentLeavesThePreviousOrTheNewSaveWhole) {
    std::mt19937 rng(20261224);
    int sawNewer = 0, fileAhead = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            saveForever(dir.path, fds[1]);
        }
        close(fds[1]);
        int first = -1;
        ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;
        int last = first, n;
        while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) last = n;
        close(fds[0]);

        eng::PrefStore st(dir.path + "/prefs.sqlite");
        ASSERT_EQ(st.GetInt("Countbomb"), 64);
        ASSERT_EQ(st.GetInt("Count2bomb"), 64);
        ASSERT_EQ(st.GetInt("CountShape3"), 2);
        const int saved = st.GetInt("blockidbomb0");
        ASSERT_TRUE(saved == last || saved == last + 1) << "saved board " << saved << ", last save returned " << last;
        sawNewer += saved == last + 1;
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(st.GetString(SavedGame::Indexed("Playerbomb", i)), kindOf(saved, i)) << "cell " << i;
            ASSERT_EQ(st.GetInt(SavedGame::Indexed("blockidbomb", i)), saved) << "cell " << i;
            ASSERT_EQ(st.GetInt(SavedGame::Indexed("blockidbomb2_", i)), saved % 9) << "cell " << i;
        }
        EXPECT_EQ(st.GetInt("blockidshape30"), saved % 7 + 1);
        EXPECT_EQ(st.GetInt("blockidshape31"), saved % 5 + 1);
        json file = json::parse(readFile(dir.path + "/PlayerSavebomb.json"), nullptr, false);
        ASSERT_FALSE(file.is_discarded()) << "the position file is not whole";
        const double x = file["Position"][0];
        // The file is written before the keys: it is the saved board's or the next one's.
        EXPECT_TRUE(x == saved % 100 || x == (saved + 1) % 100) << x;
        fileAhead += x == (saved + 1) % 100;
    }
    std::printf("kills between a save's file and its flush: %d of 24; after its flush, before it returned: %d\n",
                fileAhead, sawNewer);
}

}  // namespace
