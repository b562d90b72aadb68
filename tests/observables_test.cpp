// What tests and tools read from outside: the event trace, the script's dump and prefs
// lines, --set-prefs; and the mends found while building them (a tween made in a frame
// ended a frame early; the back key went by the input gate).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/PrefsText.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"

namespace {

std::string run(const std::string& args, int& code) {
    CommandResult r = RunCommand(std::string(GAME_BINARY) + " " + args + " 2>&1");
    code = r.code;
    return r.out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The lines of a trace that are not about adverts (their load times are the network's).
std::vector<std::string> playLines(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string l;
    while (std::getline(in, l))
        if (l.find(" ad ") == std::string::npos) out.push_back(l);
    return out;
}

// A new player's first Time game without the prepared board and with the Time help seen:
// the tray's fixed single square on an empty board, under the first-play hand. While
// alive, the game reads scene data without tutorial.json; `prefs` is the flag that
// records the help as seen.
struct FirstTimeGameOnAnEmptyBoard {
    std::string assets, prefs;
    explicit FirstTimeGameOnAnEmptyBoard(const TempDir& d) {
        assets = d.path + "/assets";
        std::filesystem::create_directories(assets);
        for (const char* f : {"shapes.json", "levels.json", "board.json"})
            std::filesystem::copy_file(std::string(BLOCKPUZZLE_ASSETS) + "/" + f, assets + "/" + f);
        std::filesystem::copy(std::string(BLOCKPUZZLE_ASSETS) + "/lang", assets + "/lang",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(std::string(BLOCKPUZZLE_ASSETS) + "/screens", assets + "/screens",
                              std::filesystem::copy_options::recursive);
        setenv("BLOCKPUZZLE_ASSETS", assets.c_str(), 1);
        spit(d.path + "/seen.txt", "isHelpShown_TIMED\tint\t1\n");
        prefs = " --set-prefs " + d.path + "/seen.txt";
    }
    ~FirstTimeGameOnAnEmptyBoard() { unsetenv("BLOCKPUZZLE_ASSETS"); }
};

}  // namespace

// A scripted Time game: the lines of the shell and the play core at their exact times.
TEST(Trace, AScriptedGameGivesItsEventsAtExactTimes) {
    TempDir d;
    spit(d.path + "/s.txt",
         "wait 1\n"
         "drop 0 3 3\n"
         "wait 1\n"
         "key back\n"
         "wait 0.5\n"
         "tap BtnPauseClose\n"
         "wait 0.5\n");
    FirstTimeGameOnAnEmptyBoard first(d);
    int code = -1;
    std::string out = run("--headless --data-dir " + d.path + "/data --seed 3 --mode time --script " + d.path +
                              "/s.txt --trace " + d.path + "/t.txt" + first.prefs,
                          code);
    ASSERT_EQ(code, 0) << out;
    // The first Time game is the tutorial's: one single square is dealt, under the
    // first-play hand, which the press on the square takes away.
    const std::vector<std::string> want = {
        "0.000 sound button",
        "0.017 tutorial start TIMED",
        "0.017 deal 0 1",
        "0.017 help show Help-Classic",
        "0.017 open GamePlay8",
        "0.017 open Help-Classic",
        "0.017 popup Help-Classic",
        "1.017 sound blockSelect",
        "1.017 loop musicMenu on",
        "1.017 tutorial board TIMED",
        "1.017 help close Help-Classic",
        "1.017 close Help-Classic",
        "1.017 hide Help-Classic",
        "1.067 drop 0 3 3",
        "1.067 sound blockPlace",
        "1.167 deal 0 19",
        "1.167 deal 1 6",
        "1.167 deal 2 37",
        "2.083 sound button",
        "2.083 open Paused",
        "2.083 popup Paused",
        "2.617 sound button",
        "2.617 close Paused",
        "2.617 hide Paused",
        "3.117 save time 1",  // the quit at the end saves the game
    };
    EXPECT_EQ(playLines(slurp(d.path + "/t.txt")), want);
}

// Lines cleared at once, with the drop that cleared them, from a game set up in place.
class TraceGame : public GameFixture {
protected:
    std::string tracePath() { return dir.path + "/trace.txt"; }
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(eng::trace::Open(tracePath(), err)) << err;
    }
    void TearDown() override {
        GameFixture::TearDown();
        eng::trace::Close();
    }
    std::vector<std::string> events(const std::string& name) {
        eng::trace::Close();
        std::vector<std::string> out;
        std::istringstream in(slurp(tracePath()));
        std::string l;
        while (std::getline(in, l)) {
            auto sp = l.find(' ');
            if (l.compare(sp + 1, name.size() + 1, name + " ") == 0) out.push_back(l.substr(sp + 1));
        }
        return out;
    }
};

TEST_F(TraceGame, ARowAndAColumnClearedByOneDropAreTwoLines) {
    StartGame(GameMode::CLASSIC);
    FillRowExcept(4, {6});
    FillColumnExcept(6, {4});
    SetTray({shapes::Single, 0, 0});
    ASSERT_TRUE(Drop(0, 4, 6));
    Seconds(1);
    auto lines = events("lines");
    auto drops = events("drop");
    EXPECT_EQ(lines, std::vector<std::string>{"lines 2"});
    EXPECT_EQ(drops, std::vector<std::string>{"drop 0 4 6"});
}

TEST(Trace, AnUnwritableTraceIsAnError) {
    TempDir d;
    int code = -1;
    std::string out =
        run("--headless --frames 2 --data-dir " + d.path + " --trace " + d.path + "/no/such/folder/t.txt", code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("--trace"), std::string::npos) << out;
    // A full disk: the lines cannot be written, and the run says so at its end.
    out = run("--headless --frames 30 --mode time --data-dir " + d.path + " --trace /dev/full", code);
    EXPECT_EQ(code, 1) << out;
}

// --set-prefs, then a script's prefs line: what --print-prefs prints, entry for entry,
// escapes included; a later delete line takes the key away again.
TEST(SetPrefs, RoundTripsThroughPrintPrefs) {
    TempDir d;
    const std::string entries =
        "_Star\tint\t30\n"
        "_timeSur\tfloat\t12.5\n"
        "name\\twith tab\ttext\tline\\nbreak \\\\ and \\x01\n"
        "negative\tint\t-2147483648\n";
    spit(d.path + "/p.txt", entries + "leveltut\tint\t1\nleveltut\tdelete\n");
    spit(d.path + "/s.txt", "prefs " + d.path + "/mid.txt\nwait 0.1\n");
    int code = -1;
    std::string out =
        run("--headless --data-dir " + d.path + "/data --set-prefs " + d.path + "/p.txt --script " + d.path + "/s.txt",
            code);
    ASSERT_EQ(code, 0) << out;
    std::string printed = run("--print-prefs --data-dir " + d.path + "/data", code);
    ASSERT_EQ(code, 0) << printed;
    // Every entry set is listed as it was written; the deleted key is absent (the game
    // writes it again only when the profile saves it).
    std::string mid = slurp(d.path + "/mid.txt");
    std::istringstream want(entries);
    std::string line;
    while (std::getline(want, line)) {
        EXPECT_NE(mid.find(line + "\n"), std::string::npos) << line << "\n" << mid;
        EXPECT_NE(printed.find(line + "\n"), std::string::npos) << line;
    }
    EXPECT_EQ(mid.find("leveltut\tint\t1\n"), std::string::npos) << mid;
}

TEST(SetPrefs, ABadLineStopsTheStartWithItsNumber) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"a\tint\t1\nb\tint\t2147483648\n", "line 2"},
        {"a\tint\t1x\n", "line 1"},
        {"\n\na\tfloat\tnan\n", "line 3"},
        {"a\tfloat\t1e39\n", "line 1"},
        {"a\ttext\tbad \\q escape\n", "line 1"},
        {"a\ttext\tends in \\\n", "line 1"},
        {"a\ttext\t\\x4\n", "line 1"},
        {"a\tbool\t1\n", "line 1"},
        {"a\tint\n", "line 1"},
        {"a\tint\t1\textra\n", "line 1"},
        {"\tint\t1\n", "line 1"},
        {"a\tdelete\tnow\n", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<prefstext::Edit> edits;
        std::string err;
        EXPECT_FALSE(prefstext::ParseEdits(c.text, edits, err));
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // Through the command line: exit 2 before anything starts, no store made.
    TempDir d;
    spit(d.path + "/p.txt", "a\tint\tone\n");
    int code = -1;
    std::string out =
        run("--headless --frames 1 --data-dir " + d.path + "/data --set-prefs " + d.path + "/p.txt", code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("set-prefs line 1"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(d.path + "/data/prefs.sqlite"));
}

// A dump line in the middle of a script is the state of that frame; the bot takes a
// script of waits and writes beside it.
TEST(ScriptLines, ADumpMidScriptIsTheStateOfThatFrame) {
    TempDir d;
    spit(d.path + "/s.txt", "wait 1\ndrop 0 3 3\ndump " + d.path + "/mid.json\nwait 2\n");
    int code = -1;
    std::string out;
    {
        FirstTimeGameOnAnEmptyBoard first(d);
        out = run("--headless --data-dir " + d.path + "/data --seed 3 --mode time --script " + d.path +
                      "/s.txt --dump-state " + d.path + "/end.json" + first.prefs,
                  code);
    }
    ASSERT_EQ(code, 0) << out;
    auto mid = nlohmann::json::parse(slurp(d.path + "/mid.json"));
    auto end = nlohmann::json::parse(slurp(d.path + "/end.json"));
    // 60 frames of waiting, then the drop's four pointer events.
    EXPECT_EQ(mid["frame"], 64);
    EXPECT_EQ(end["frame"], 184);
    EXPECT_TRUE(mid["board"]["cells"][3 * 8 + 3]["isFilled"]);
    EXPECT_EQ(mid["tray"][0], nullptr);  // the dealt square is on the board, no refill yet

    spit(d.path + "/b.txt", "wait 2\ndump " + d.path + "/bot.json\n");
    out = run("--bot 1 --frames 200 --data-dir " + d.path + "/bot --seed 3 --script " + d.path + "/b.txt", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(nlohmann::json::parse(slurp(d.path + "/bot.json"))["frame"], 120);
    spit(d.path + "/c.txt", "wait 2\ntap btnPause\n");
    out = run("--bot 1 --frames 200 --data-dir " + d.path + "/bot --script " + d.path + "/c.txt", code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("script line 2"), std::string::npos) << out;
}

// ---------------------------------------------------------------- the mends ---------

class Mends : public GameFixture {
public:
    using GameFixture::Back;
    using GameFixture::Frames;
    using GameFixture::Seconds;
    using GameFixture::Tap;
    std::vector<std::string> screens() { return StackManager::instance->ScreenNames(); }
};

// Mended: a cleared cell read as empty 29 frames after it emptied; its shrink lasts 0.5 s.
TEST_F(Mends, AClearedCellShowsItsShrinkForThirtyFrames) {
    StartGame(GameMode::CLASSIC);
    FillRowExcept(2, {7});
    SetTray({shapes::Single, 0, 0});
    ASSERT_TRUE(Drop(0, 2, 7));
    int emptied = -1, gone = -1;
    for (int f = 0; f < 120 && gone < 0; ++f) {
        Frames(1);
        if (emptied < 0 && !cell(2, 0)->isFilled) emptied = f;
        if (emptied >= 0 && cell(2, 0)->kind().empty()) gone = f;
    }
    ASSERT_GE(emptied, 0);
    EXPECT_EQ(gone - emptied, 30);
}

// Every tween ends the number of frames its duration says after the moment it was made,
// whether it was made inside a frame or between two.
TEST_F(Mends, ATweenEndsItsDurationAfterItWasMade) {
    StartGame(GameMode::CLASSIC);
    struct Case {
        const char* name;
        std::function<eng::TweenPtr(eng::Object*)> make;
        int frames;
    };
    const Case cases[] = {
        {"scale 0.5 s", [](eng::Object* o) { return eng::DOScale(o, 0.f, 0.5f); }, 30},
        {"move 0.3 s",
         [](eng::Object* o) {
             return eng::DOLocalMove(o, {100, 0}, 0.3f);
         },
         18},
        {"blank 0.2 s unscaled",
         [](eng::Object* o) {
             auto t = eng::DOBlank(o, 0.2f);
             t->SetUpdate(true);
             return t;
         },
         12},
        {"value 1 s", [](eng::Object* o) { return eng::DOValue(o, 0, 1, 1.f, [](float) {}); }, 60},
    };
    for (const auto& c : cases)
        for (bool inFrame : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inFrame ? ", made in a frame" : ", made between frames"));
            eng::Object* o = eng::Scene::current().Create("probe");
            long madeAt = -1, doneAt = -1;
            auto make = [&] {
                madeAt = eng::Scene::current().frameCount();
                c.make(o)->OnComplete([&] { doneAt = eng::Scene::current().frameCount(); });
            };
            if (inFrame) gp().Invoke("probe", 0, make);
            else make();
            for (int i = 0; i < 200 && doneAt < 0; ++i) Frames(1);
            EXPECT_EQ(doneAt - madeAt, c.frames);
            eng::Scene::current().Destroy(o);
            Frames(1);
        }
}

// Mended: the back key went by the input gate. The key that opens the pause screen
// keeps taps off for 0.25 s and a press held across the key clicks nothing; the key
// itself is not a tap: a second key within the 0.25 s acts (it closes the pause screen).
TEST_F(Mends, TheBackKeyClosesTheGateForEveryPressAndRelease) {
    struct Case {
        const char* name;
        std::function<void(Mends&)> after;  // from the frame after the key opened the pause screen
        std::vector<std::string> screens;
    };
    const std::vector<Case> cases = {
        {"Home 0.1 s after",
         [](Mends& t) {
             t.Seconds(0.1);
             t.Tap("BtnPauseHome");
         },
         {"Paused", "GamePlay"}},
        // The key's frame is F; the gate opens in frame F + 15, after that frame's input.
        {"Home pressed in the gate's last frame",
         [](Mends& t) {
             t.Frames(14);
             t.Tap("BtnPauseHome");
         },
         {"Paused", "GamePlay"}},
        {"Home pressed once it opened",
         [](Mends& t) {
             t.Frames(15);
             t.Tap("BtnPauseHome");
         },
         {"SelectMode"}},
        {"the key again at once",
         [](Mends& t) {
             t.Frames(3);
             t.Back();
         },
         {"GamePlay"}},
        {"the key again after 0.25 s",
         [](Mends& t) {
             t.Frames(15);
             t.Back();
         },
         {"GamePlay"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (app) app->Shutdown();
        app.reset();
        StartGame(GameMode::CLASSIC);
        Seconds(0.5);
        Back();
        ASSERT_EQ(screens(), (std::vector<std::string>{"Paused", "GamePlay"}));
        c.after(*this);
        Seconds(0.5);
        EXPECT_EQ(screens(), c.screens);
    }
}
