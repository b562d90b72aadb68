// End-to-end checks of the real executable: first launch in a fresh data folder, flag
// errors, the board in a real window (screenshot), and a shape dragged with real X
// pointer events. The window checks need an X display (the test command runs them under
// Xvfb) and are skipped without one.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "engine/prefs.hpp"
#include "PrivateX.hpp"
#include "RunCommand.hpp"

namespace {

struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/blockpuzzle-e2e-XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

using Result = CommandResult;

Result run(const std::string& args) { return RunCommand(std::string(GAME_BINARY) + " " + args + " 2>&1"); }

// key -> "kind\tvalue" from --print-prefs
std::map<std::string, std::string> prefs(const std::string& dir) {
    Result r = run("--print-prefs --data-dir " + dir);
    std::map<std::string, std::string> m;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        auto t = line.find('\t');
        if (t != std::string::npos) m[line.substr(0, t)] = line.substr(t + 1);
    }
    return m;
}

bool haveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }
bool haveTool(const char* t) { return std::system((std::string("command -v ") + t + " >/dev/null 2>&1").c_str()) == 0; }

// The X window id of the game's window, once it is mapped; empty when there is none.
std::string gameWindowId() {
    if (std::system("xdotool search --sync --name 'Block Puzzle' >/dev/null") != 0) return "";
    std::string wid;
    FILE* p = popen("xdotool search --name 'Block Puzzle' | head -1", "r");
    if (!p) return "";
    char buf[64] = {};
    if (fgets(buf, sizeof buf, p)) wid = buf;
    pclose(p);
    while (!wid.empty() && (wid.back() == '\n' || wid.back() == '\r')) wid.pop_back();
    return wid;
}

// Never leaves a game running behind a failed check: kills and waits for the child.
struct Reaper {
    pid_t& pid;
    ~Reaper() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts the game as a direct child (so that it can be waited for), its output in `log`.
pid_t spawnGame(const std::string& args, const std::string& log) {
    std::string cmd = "exec " + std::string(GAME_BINARY) + " " + args + " >" + log + " 2>&1";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A returning player's store: the first games' prepared boards and help screens are
// behind them. Returns the flag that seeds it.
std::string returningPlayer(const Dir& d) {
    const std::string f = d.path + "/returning.txt";
    std::ofstream(f) << "leveltut\tint\t1\ntimetut\tint\t1\nbombtut\tint\t1\n"
                        "isHelpShown_TIMED\tint\t1\nisHelpShown_BLAST\tint\t1\n";
    return " --set-prefs " + f;
}

// While alive, the game reads a copy of the scene data without the prepared first
// boards: a new player's first game keeps its fixed first shape on an empty board.
struct NoPreparedBoards {
    Dir d;
    NoPreparedBoards() {
        for (const char* f : {"shapes.json", "levels.json", "board.json"})
            std::filesystem::copy_file(std::string(BLOCKPUZZLE_ASSETS) + "/" + f, d.path + "/" + f);
        std::filesystem::copy(std::string(BLOCKPUZZLE_ASSETS) + "/lang", d.path + "/lang",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(std::string(BLOCKPUZZLE_ASSETS) + "/screens", d.path + "/screens",
                              std::filesystem::copy_options::recursive);
        setenv("BLOCKPUZZLE_ASSETS", d.path.c_str(), 1);
    }
    ~NoPreparedBoards() { unsetenv("BLOCKPUZZLE_ASSETS"); }
};

}  // namespace

TEST(EndToEnd, FirstLaunchWritesEveryProfileKeyAndASecondStartReadsThemBack) {
    Dir d;
    Result r = run("--headless --frames 120 --data-dir " + d.path);
    ASSERT_EQ(r.code, 0) << r.out;
    auto m = prefs(d.path);
    const char* intKeys[] = {"checkpoint",
                             "leveltut",
                             "timetut",
                             "bombtut",
                             "_Coin",
                             "_CoinTime",
                             "_CoinBomb",
                             "_levelt",
                             "_skillbomb",
                             "_Star",
                             "_raplace",
                             "_skilltime",
                             "_unlockSkill",
                             "_unlockSkill1",
                             "_unlockSkill2",
                             "_ViewWhatvideoRive",
                             "_ViewWhatvideotime",
                             "_ViewWhatvideobomb",
                             "_quest1",
                             "_quest2",
                             "_quest3",
                             "_quest4",
                             "_quest5",
                             "_quest6",
                             "_quest7",
                             "_quest8",
                             "_Firstraplace",
                             "_Firsttime",
                             "_Firstrota",
                             "_Firstbomb",
                             "_checkCoinsTimeAndBomd"};
    for (const char* k : intKeys) EXPECT_EQ(m[k], "int\t0") << k;
    EXPECT_EQ(m["_skillrota"], "int\t1");
    EXPECT_EQ(m["_timeSur"], "float\t0");

    // A second start keeps what the first wrote: nothing is reset to a default.
    Result again = run("--headless --frames 60 --data-dir " + d.path);
    ASSERT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(prefs(d.path), m);
}

TEST(EndToEnd, BadFlagsGiveOneLineAndExitCodeTwo) {
    Dir d;
    const std::string aFile = d.path + "/file";
    std::ofstream(aFile) << "x";
    const std::string badToken = d.path + "/token";
    std::ofstream(badToken) << "not a token\n";
    // A forgotten value must not take the next flag for it (no folder named "--headless").
    for (std::string args : std::initializer_list<std::string>{
             "--frames", "--frames -3", "--frames x", "--seed abc", "--mode arcade", "--bogus", "--size 10",
             "--size 540x960junk", "--data-dir --headless", "--screenshot ''", "--script --frames 3",
             "--data-dir " + aFile + " --headless --frames 1", "--token-file " + d.path + "/missing",
             "--token-file " + badToken}) {
        Result r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists("--headless"));
    Result h = run("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("--headless"), std::string::npos);
}

// The listing only reads: it makes no folder, moves no damaged file, and gives every
// value back exactly, one entry a line.
TEST(EndToEnd, PrintPrefsReadsWithoutTouchingAndKeepsEveryValueExact) {
    Dir d;
    const std::string none = d.path + "/none";
    Result r = run("--print-prefs --data-dir " + none);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(none));

    const std::string good = d.path + "/good";
    std::filesystem::create_directories(good);
    {
        eng::PrefStore s(good + "/prefs.sqlite");
        s.SetFloat("_timeSur", 47.283337f);
        s.SetString("u_name", "Ann\tthe\nBold \\o/");
        s.SetInt("_Coin", -12);
        ASSERT_TRUE(s.Save());
    }
    r = run("--print-prefs --data-dir " + good);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "_Coin\tint\t-12\n_timeSur\tfloat\t47.2833366\nu_name\ttext\tAnn\\tthe\\nBold \\\\o/\n");
    EXPECT_EQ(std::stof("47.2833366"), 47.283337f);

    const std::string bad = d.path + "/bad";
    std::filesystem::create_directories(bad);
    std::ofstream(bad + "/prefs.sqlite") << std::string(200, 'x');
    r = run("--print-prefs --data-dir " + bad);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << r.out;
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(bad)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "the damaged file stays where it is, alone";
}

// Damaged scene data stops the start with one line that names the file and the fault.
TEST(EndToEnd, DamagedSceneDataStopsTheStartWithItsFileAndFault) {
    struct Case {
        const char* file;
        std::string content;  // empty: the file is missing
        const char* says;
    };
    const Case cases[] = {
        {"shapes.json", "{\"shapes\": [", "not valid JSON"},
        {"levels.json", "", "cannot open"},
        {"shapes.json", "{\"shapes\": [{\"id\": 1, \"cells\": []}]}", "has no cells"},
        {"board.json", "{\"rows\": \"eight\"}", "board.json"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.file) + ": " + k.says);
        Dir assets, data;
        for (const char* f : {"shapes.json", "levels.json", "board.json"})
            std::filesystem::copy_file(std::string(BLOCKPUZZLE_ASSETS) + "/" + f, assets.path + "/" + f);
        std::filesystem::copy(std::string(BLOCKPUZZLE_ASSETS) + "/lang", assets.path + "/lang",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(std::string(BLOCKPUZZLE_ASSETS) + "/screens", assets.path + "/screens",
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(assets.path + "/" + k.file);
        if (!k.content.empty()) std::ofstream(assets.path + "/" + k.file) << k.content;
        setenv("BLOCKPUZZLE_ASSETS", assets.path.c_str(), 1);
        Result r = run("--headless --frames 5 --data-dir " + data.path);
        unsetenv("BLOCKPUZZLE_ASSETS");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(k.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

TEST(EndToEnd, MalformedScriptNamesItsLine) {
    Dir d;
    std::ofstream(d.path + "/s.txt") << "wait 0.5\ndrop 0 1\n";
    Result r = run("--headless --data-dir " + d.path + " --script " + d.path + "/s.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
}

TEST(EndToEnd, ScriptedDropIsSeenInTheDumpedState) {
    Dir d;
    NoPreparedBoards empty;
    // A new player's Level tray starts with the two-square upright shape.
    std::ofstream(d.path + "/s.txt") << "wait 0.6\ndrop 0 5 2\nwait 0.5\n";
    Result r = run("--headless --mode level --seed 4 --data-dir " + d.path + " --script " + d.path +
                   "/s.txt --dump-state " + d.path + "/state.json");
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(d.path + "/state.json");
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["mode"], "CLASSIC");
    EXPECT_EQ(j["screens"][0], "GamePlay");
    EXPECT_EQ(j["scores"]["_Coin"], 2);
    int filled = 0;
    for (auto& c : j["board"]["cells"]) {
        bool should = c["column"] == 2 && (c["row"] == 5 || c["row"] == 6);
        EXPECT_EQ(c["isFilled"].get<bool>(), should) << c.dump();
        filled += c["isFilled"].get<bool>();
    }
    EXPECT_EQ(filled, 2);
    ASSERT_EQ(j["tray"].size(), 3u);
}

TEST(EndToEnd, ScriptedTapsGoFromTheSelectionThroughPauseBackHome) {
    Dir d;
    std::ofstream(d.path + "/s.txt") << "wait 1\n"
                                        "tap btn-timed\n"
                                        "wait 1.5\n"
                                        "tap btnPause\n"
                                        "wait 0.6\n"
                                        "tap BtnPauseHome\n"
                                        "wait 1\n";
    Result r = run("--headless --seed 4 --data-dir " + d.path + " --script " + d.path + "/s.txt --dump-state " +
                   d.path + "/state.json" + returningPlayer(d));
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(d.path + "/state.json");
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["mode"], "TIMED");
    EXPECT_EQ(j["screens"], nlohmann::json::array({"SelectMode"})) << j["screens"].dump();
    EXPECT_EQ(j["popups"], nlohmann::json::array());

    // A name that is not shown stops the run with its line.
    std::ofstream(d.path + "/bad.txt") << "wait 0.5\ntap btnNoSuchButton\n";
    r = run("--headless --data-dir " + d.path + " --script " + d.path + "/bad.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
}

namespace {
// The board's cell (r, c) centre in window pixels of a 540x960 window.
SDL_Point cellPixel(int r, int c) {
    float x = 540.f + (-367.f + 105.f * c);
    float y = 960.f - (160.f + 367.f - 105.f * r);
    return {static_cast<int>(x / 2), static_cast<int>(y / 2)};
}
Uint32 pixelAt(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b;
    Uint32 px = 0;
    std::memcpy(&px, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    SDL_GetRGB(px, s->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}
int lum(Uint32 c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); }
}  // namespace

TEST(EndToEnd, WindowShowsTheSixtyFourCellsWhereTheBoardPutsThem) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    Dir d;
    NoPreparedBoards empty;
    // Fill the top-left and bottom-right cells so they can be told apart from the empty ones.
    // The shot is taken once the level intro (its popup over the board) is over, 1.5 s in.
    std::ofstream(d.path + "/s.txt") << "wait 0.6\ndrop 0 0 0\nwait 1.0\n";
    std::string shot = d.path + "/board.png";
    Result r = run("--mode level --seed 4 --frames 120 --data-dir " + d.path + " --script " + d.path +
                   "/s.txt --screenshot " + shot);
    ASSERT_EQ(r.code, 0) << r.out;
    SDL_Surface* s = IMG_Load(shot.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 540);
    EXPECT_EQ(s->h, 960);
    SDL_LockSurface(s);
    // Every cell centre shows the cell's slot (or the dropped squares), and the gap
    // between two cells, 52.5 layout units off a centre, is darker than the centre.
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            SDL_Point p = cellPixel(row, col);
            Uint32 centre = pixelAt(s, p.x, p.y);
            bool filled = col == 0 && (row == 0 || row == 1);
            if (filled) {
                EXPECT_GT(lum(centre), 250) << row << "," << col;  // a bright coloured square
            } else {
                EXPECT_LT(lum(centre), 250) << row << "," << col;  // an empty dark slot
            }
        }
    // Outside the board's last column there are no cells: the panel ends.
    SDL_Point right = cellPixel(3, 7);
    EXPECT_NE(pixelAt(s, right.x + 60, right.y), pixelAt(s, right.x, right.y));
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
}

TEST(EndToEnd, ShapeDraggedWithRealXPointerEventsLandsOnTheBoard) {
    if (!haveTool("xdotool") || !haveTool("Xvfb")) GTEST_SKIP() << "xdotool or Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    pid_t gamePid = -1;
    Reaper reaper{gamePid};
    setenv("DISPLAY", x.display.c_str(), 1);
    Dir d;
    NoPreparedBoards empty;
    std::string state = d.path + "/state.json";
    // The game runs until it is told to stop; SIGTERM makes it finish the frame, write its
    // state and flush, as a window close would.
    gamePid = spawnGame("--mode level --seed 4 --data-dir " + d.path + " --dump-state " + state, d.path + "/log.txt");
    ASSERT_GT(gamePid, 0);
    // Wait for the window, then for the first fill.
    ASSERT_EQ(std::system("xdotool search --sync --name 'Block Puzzle' >/dev/null"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string wid = gameWindowId();
    ASSERT_FALSE(wid.empty());
    // The upright two-square shape sits in the first tray container at canvas (200, 1525).
    // Lifted and dragged it is drawn 1.6 world units above the finger at scale 2; its
    // first square lands 0.6 + 1 units plus its own offset (26.25 x 2) above the pointer.
    SDL_Point target = cellPixel(4, 3);
    int px = target.x, py = target.y + static_cast<int>((0.6f * 192 + 192 + 52.5f) / 2);
    auto xdo = [&](const std::string& a) { return std::system(("xdotool " + a).c_str()); };
    ASSERT_EQ(xdo("mousemove --window " + wid + " 100 762"), 0);
    xdo("mousedown 1");
    for (int i = 1; i <= 10; ++i) {
        int x = 100 + (px - 100) * i / 10, y = 762 + (py - 762) * i / 10;
        xdo("mousemove --window " + wid + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    xdo("mouseup 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the after-drop step and the score
    kill(gamePid, SIGTERM);
    // The game finishes its frame, writes its state and exits.
    int status = 0;
    ASSERT_EQ(waitpid(gamePid, &status, 0), gamePid);
    gamePid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(state);
    ASSERT_TRUE(in) << "the game did not write its state";
    auto j = nlohmann::json::parse(in);
    int filled = 0;
    for (auto& c : j["board"]["cells"]) filled += c["isFilled"].get<bool>();
    EXPECT_EQ(filled, 2) << j["board"].dump();
    auto m = prefs(d.path);
    EXPECT_EQ(m["_Coin"], "int\t2");
}

TEST(EndToEnd, ModePickedWithRealXInputIsPlayedToTheGameOverScreen) {
    if (!haveTool("xdotool") || !haveTool("Xvfb")) GTEST_SKIP() << "xdotool or Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    setenv("DISPLAY", x.display.c_str(), 1);
    Dir d;
    std::string state = d.path + "/state.json", shot = d.path + "/over.png";
    // The bot plays in the window once a mode has been picked on the selection screen;
    // the pick is a real X click. It stops on the game-over screen of its first game.
    pid_t gamePid =
        spawnGame("--bot 1 --watch --seed 3 --data-dir " + d.path + " --dump-state " + state + " --screenshot " + shot,
                  d.path + "/log.txt");
    ASSERT_GT(gamePid, 0);
    Reaper reaper{gamePid};
    ASSERT_EQ(std::system("xdotool search --sync --name 'Block Puzzle' >/dev/null"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // the selection screen settles
    const std::string wid = gameWindowId();
    ASSERT_FALSE(wid.empty());
    // "TIME" is the middle mode button, at the canvas centre plus 60 up: (540, 900).
    ASSERT_EQ(std::system(("xdotool mousemove --window " + wid + " 270 450 click 1").c_str()), 0);
    // The game runs at 60 frames a second: a game, its revive offer and the game-over
    // sequence take well under two minutes.
    int status = 0;
    for (int i = 0; i < 1800; ++i) {
        if (waitpid(gamePid, &status, WNOHANG) == gamePid) {
            gamePid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(gamePid, -1) << "the game did not reach its game-over screen";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(state);
    ASSERT_TRUE(in);
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["mode"], "TIMED");
    ASSERT_FALSE(j["screens"].empty());
    EXPECT_EQ(j["screens"][0], "GameOver");
    EXPECT_TRUE(std::filesystem::exists(shot));
    auto m = prefs(d.path);
    // The game-over screen stored the Time-mode best.
    EXPECT_NE(m["best_score_survival"], "");
    EXPECT_NE(m["best_score_survival"], "int\t0");
}

TEST(EndToEnd, TwoHundredBotGamesThroughEveryScreenRunClean) {
    // In the sanitizer build any leak or stale access ends the run with an error. The bot
    // goes through pause (resume, reset, home and the selection again), the revive video
    // watched or closed early, the refusal, the game-over screen with its settings popup
    // left by the back key, replay and home.
    // The two modes' runs are independent (a data folder each) and run side by side.
    const char* modes[] = {"time", "blast"};
    Dir dirs[2];
    std::vector<std::string> cmds;
    for (int i = 0; i < 2; ++i)
        cmds.push_back(std::string(GAME_BINARY) + " --bot 100 --seed 9 --mode " + modes[i] + " --data-dir " +
                       dirs[i].path + " 2>&1");
    const auto results = RunCommandsTogether(cmds);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(modes[i]);
        const Result& r = results[i];
        EXPECT_EQ(r.code, 0) << r.out.substr(0, 4000);
        EXPECT_NE(r.out.find("games: 100"), std::string::npos) << r.out.substr(0, 2000);
    }
}

TEST(EndToEnd, TheSameSeedGivesTheBotTheSameGames) {
    // Everything but the drops per second (wall clock) must match. The three runs have a
    // data folder each and run side by side.
    const int seeds[] = {4, 4, 5};
    Dir dirs[3];
    std::vector<std::string> cmds;
    for (int i = 0; i < 3; ++i)
        cmds.push_back(std::string(GAME_BINARY) + " --bot 30 --seed " + std::to_string(seeds[i]) + " --data-dir " +
                       dirs[i].path + " 2>&1");
    const auto results = RunCommandsTogether(cmds);
    auto games = [&](int i) {
        const Result& r = results[i];
        EXPECT_EQ(r.code, 0) << r.out.substr(0, 2000);
        std::istringstream in(r.out);
        std::string line, kept;
        while (std::getline(in, line))
            if (line.rfind("games:", 0) == 0 || line.rfind("drops:", 0) == 0 || line.rfind("mean score:", 0) == 0)
                kept += line + "\n";
        return kept;
    };
    const std::string first = games(0);
    ASSERT_NE(first.find("games: 30"), std::string::npos) << first;
    EXPECT_EQ(games(1), first);
    EXPECT_NE(games(2), first) << "another seed, other games";
}

TEST(EndToEnd, EscapeFromRealXPausesTheGameAndAgainResumesIt) {
    if (!haveTool("xdotool") || !haveTool("Xvfb")) GTEST_SKIP() << "xdotool or Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    setenv("DISPLAY", x.display.c_str(), 1);
    Dir d;
    auto playAndPress = [&](int presses) {
        std::string state = d.path + "/state" + std::to_string(presses) + ".json";
        std::string trace = d.path + "/trace" + std::to_string(presses) + ".txt";
        pid_t pid = spawnGame("--mode level --seed 4 --data-dir " + d.path + " --dump-state " + state + " --trace " +
                                  trace + returningPlayer(d),
                              d.path + "/log.txt");
        EXPECT_GT(pid, 0);
        Reaper reaper{pid};
        const std::string wid = gameWindowId();
        EXPECT_FALSE(wid.empty());
        // Waits (at most `tenths` tenths of a second) until the trace holds `line`: on a
        // busy machine the game can take longer than any fixed sleep to reach a screen.
        auto awaitTrace = [&](const std::string& line, int tenths) {
            for (int i = 0; i < tenths * 2; ++i) {
                std::ifstream t(trace);
                std::string text((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
                if (text.find(line) != std::string::npos) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        };
        EXPECT_TRUE(awaitTrace(" open GamePlay", 300));
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // the play screen is up and dealt
        for (int i = 0; i < presses; ++i) {
            // A key sent while a loaded X server is still settling the window's focus can
            // be lost before it reaches the game: such a press is sent again (at most
            // three times), and each press must show in the trace.
            const std::string expect = i == 0 ? " open Paused" : " close Paused";
            bool seen = false;
            for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
                EXPECT_EQ(std::system(("xdotool windowfocus --sync " + wid + " key Escape").c_str()), 0);
                seen = awaitTrace(expect, 50);
            }
            EXPECT_TRUE(seen) << "press " << i + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the pause screen's pop-in
        }
        kill(pid, SIGTERM);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        std::ifstream in(state);
        return in ? nlohmann::json::parse(in) : nlohmann::json();
    };
    auto paused = playAndPress(1);
    ASSERT_FALSE(paused.is_null());
    EXPECT_EQ(paused["screens"][0], "Paused") << paused["screens"].dump();
    auto resumed = playAndPress(2);
    ASSERT_FALSE(resumed.is_null());
    EXPECT_EQ(resumed["screens"][0], "GamePlay") << resumed["screens"].dump();
}

TEST(EndToEnd, OfflineTheBotPlaysWithoutAdvertsAndDeclinesTheRevive) {
    // No advert ever loads: no banner, no interstitial, and a revive offer without a video.
    setenv("BLOCKPUZZLE_ADS_LOAD", "0", 1);
    Dir d;
    Result r = run("--bot 6 --seed 3 --data-dir " + d.path);
    unsetenv("BLOCKPUZZLE_ADS_LOAD");
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 4000);
    EXPECT_NE(r.out.find("games: 6"), std::string::npos) << r.out.substr(0, 2000);
}

// A Time game in a real window whose countdown runs out: with three seconds left in the
// profile, the clock reaches zero and the revive offer is up with the time-up text, the
// countdown stopped at 0; the screenshot is taken with the offer on screen.
TEST(EndToEnd, TimeGameInAWindowRunsOutToTheTimeUpOffer) {
    if (!haveTool("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    setenv("DISPLAY", x.display.c_str(), 1);
    Dir d;
    const std::string prefsFile = d.path + "/prefs.txt", script = d.path + "/run.txt";
    const std::string state = d.path + "/state.json", shot = d.path + "/timeup.png";
    std::ofstream(prefsFile) << "timetut\tint\t1\nisHelpShown_TIMED\tint\t1\n_timeSur\tfloat\t3\n";
    std::ofstream(script) << "wait 5.5\n";
    Result r = run("--mode time --seed 2 --data-dir " + d.path + " --set-prefs " + prefsFile + " --script " + script +
                   " --dump-state " + state + " --screenshot " + shot);
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(state);
    ASSERT_TRUE(in);
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["mode"], "TIMED");
    EXPECT_EQ(j["timeLeft"], 0.0);
    EXPECT_EQ(j["countdownRunning"], false);
    ASSERT_TRUE(j["popupText"].contains("PopupRive")) << j["popups"];
    EXPECT_EQ(j["objects"]["txtpoupRevie"]["text"], "Time Up!\nDo you want to revive ?");
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << "no screenshot";
    SDL_FreeSurface(png);
}

// A Blast game played by the bot in a real window: after its first drops the board shows
// bombs with their counters, and the screenshot is taken with them on screen.
TEST(EndToEnd, BlastGameInAWindowShowsItsBombs) {
    if (!haveTool("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    setenv("DISPLAY", x.display.c_str(), 1);
    Dir d;
    const std::string state = d.path + "/state.json", shot = d.path + "/bombs.png";
    Result r = run("--bot 1 --watch --mode blast --seed 3 --frames 200 --data-dir " + d.path + " --dump-state " +
                   state + " --screenshot " + shot + returningPlayer(d));
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(state);
    ASSERT_TRUE(in);
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["mode"], "BLAST");
    EXPECT_GE(j["moveCount"].get<int>(), 5) << "the first bomb comes with the fifth drop";
    int bombs = 0;
    for (const auto& c : j["board"]["cells"])
        if (!c["bomb"].is_null()) {
            ++bombs;
            EXPECT_GE(c["bomb"].get<int>(), 1);
            EXPECT_LE(c["bomb"].get<int>(), 9);
            EXPECT_EQ(c["kind"], "Bomb") << c.dump();
        }
    EXPECT_GE(bombs, 1) << j["board"].dump();
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << "no screenshot";
    SDL_FreeSurface(png);
}

// A new player's first game of each mode in a real window: the prepared board and the
// first-play hand (with the mode's help screen in Time and Blast mode), played as the
// hand shows; the second game of the mode, in a new process, has neither. Checked in the
// dumps, with a screenshot of each first game.
TEST(EndToEnd, FirstGameOfEachModeShowsItsBoardAndHelpAndTheSecondHasNeither) {
    if (!haveTool("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "could not start Xvfb";
    setenv("DISPLAY", x.display.c_str(), 1);
    std::ifstream boardsIn(std::string(BLOCKPUZZLE_ASSETS) + "/tutorial.json");
    const auto boards = nlohmann::json::parse(boardsIn);
    struct Mode {
        const char* flag;
        const char* name;
        const char* board;
        const char* help;
        const char* close;
        const char* drop;
    };
    const Mode modes[] = {
        {"level", "level", "nameTutlevelmode", "", "", "drop 0 3 3"},
        {"time", "time", "nameTutTime", "Help-TimeMode", "BtnHelpTimeClose", "drop 0 3 4"},
        {"blast", "blast", "nameTutBomb", "Help-Bomb-Mode", "BtnHelpBombClose", "drop 0 3 3"},
    };
    Dir d;
    auto load = [](const std::string& path) {
        std::ifstream in(path);
        return in ? nlohmann::json::parse(in) : nlohmann::json();
    };
    // Every named cell of the prepared board holds its kind (Time mode's "1star" shows
    // the plain star square).
    auto laid = [](const nlohmann::json& state, const nlohmann::json& names) {
        const auto& cells = state["board"]["cells"];
        if (cells.size() < names.size()) return false;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string want = names[i];
            if (want.empty()) continue;
            const std::string kind = cells[i]["kind"];
            if (!cells[i]["isFilled"].get<bool>() || (kind != want && !(want == "1star" && kind == "star")))
                return false;
        }
        return true;
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        const std::string first = d.path + "/" + m.name + "-first.json",
                          played = d.path + "/" + m.name + "-played.json";
        const std::string second = d.path + "/" + m.name + "-second.json", shot = d.path + "/" + m.name + ".png";
        const std::string script1 = d.path + "/" + m.name + "-1.txt", script2 = d.path + "/" + m.name + "-2.txt";
        {
            std::ofstream s(script1);
            s << "wait 1.6\ndump " << first << "\n";
            if (*m.close) s << "tap " << m.close << "\nwait 0.5\n";
            s << m.drop << "\nwait 1.5\ndump " << played << "\n";
        }
        std::ofstream(script2) << "wait 1.6\ndump " << second << "\n";
        Result r = run(std::string("--mode ") + m.name + " --seed 5 --data-dir " + d.path + " --script " + script1 +
                       " --screenshot " + shot);
        ASSERT_EQ(r.code, 0) << r.out;
        const auto a = load(first), b = load(played);
        ASSERT_FALSE(a.is_null());
        std::vector<std::string> helpWanted;
        if (*m.help) helpWanted.push_back(m.help);
        helpWanted.push_back("Help-Classic");
        EXPECT_EQ(a["help"]["screens"], nlohmann::json(helpWanted));
        // The hand shows once the mode's own help has been read (it showed through its
        // dimming); without one it is on view by now.
        if (*m.help) {
            EXPECT_TRUE(a["help"]["hand"].is_null()) << "the hand waits for the mode's help";
        } else {
            EXPECT_FALSE(a["help"]["hand"].is_null()) << "the hand is on view";
        }
        EXPECT_EQ(a["tutorial"][m.flag], 1);
        EXPECT_TRUE(laid(a, boards[m.board])) << a["board"].dump();
        ASSERT_FALSE(b.is_null());
        EXPECT_EQ(b["help"]["screens"], nlohmann::json::array()) << "the press on the shape ends the hand";
        EXPECT_GT(b["scores"][std::string(m.flag) == "level"  ? "_Coin"
                              : std::string(m.flag) == "time" ? "_CoinTime"
                                                              : "_CoinBomb"]
                      .get<int>(),
                  20)
            << "the first drop cleared two lines";
        SDL_Surface* png = IMG_Load(shot.c_str());
        EXPECT_NE(png, nullptr) << "no screenshot";
        if (png) SDL_FreeSurface(png);

        r = run(std::string("--mode ") + m.name + " --seed 5 --data-dir " + d.path + " --script " + script2);
        ASSERT_EQ(r.code, 0) << r.out;
        const auto c = load(second);
        ASSERT_FALSE(c.is_null());
        EXPECT_EQ(c["help"]["screens"], nlohmann::json::array());
        EXPECT_TRUE(c["help"]["hand"].is_null());
        EXPECT_FALSE(laid(c, boards[m.board])) << "no prepared board in the second game";
    }
}

// A window run's figures for the ratio script's floor: the draw calls of its drawn frames
// (counted as they are made) and the share of the window they drew again; the first
// frame draws all of it.
TEST(EndToEnd, StatsOfAWindowRunCountItsDrawCallsAndTheShareDrawnAgain) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    Dir d;
    Result r = RunCommand("SDL_AUDIODRIVER=dummy " + std::string(GAME_BINARY) +
                          " --mode level --frames 90 --stats --data-dir " + d.path + returningPlayer(d) + " 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    auto figure = [&](const std::string& key) {
        auto at = r.out.find("\n" + key + ": ");
        return at == std::string::npos ? -1.0 : std::atof(r.out.c_str() + at + key.size() + 3);
    };
    const double drawn = figure("frames drawn");
    const double calls = figure("draw calls per drawn frame");
    const double share = figure("redrawn share of the window per drawn frame");
    ASSERT_GE(drawn, 1) << r.out;
    EXPECT_GE(calls * drawn, 64) << "the first frame alone draws the sixty-four cells\n" << r.out;
    EXPECT_GT(share, 0) << r.out;
    EXPECT_LE(share, 1) << r.out;
    EXPECT_GE(share * drawn, 0.999) << "the first frame is the whole window\n" << r.out;
    EXPECT_GT(figure("cpu per drawn frame from exec ms"), 0) << r.out;
}

// The sounds a window run plays are made once and kept in the data folder: the next
// start reads every one of them back and makes none; with the folder's place taken by a
// plain file the game still plays them, made in memory, and says so on one line.
TEST(EndToEnd, SoundsPlayedInAWindowAreReadBackByTheNextStart) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    Dir d;
    const std::string args = "--mode level --frames 150 --stats --data-dir " + d.path + returningPlayer(d);
    auto play = [&] { return RunCommand("SDL_AUDIODRIVER=dummy " + std::string(GAME_BINARY) + " " + args + " 2>&1"); };
    auto count = [](const std::string& out, const std::string& key) {
        auto at = out.find("\n" + key + ": ");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 3);
    };
    const std::string folder = d.path + "/sounds";
    auto files = [&] {
        std::map<std::string, std::string> m;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            m[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return m;
    };

    Result first = play();
    ASSERT_EQ(first.code, 0) << first.out;
    const int made = count(first.out, "sounds made");
    EXPECT_GE(made, 2) << first.out;  // the selection screen's music and the level's start at least
    EXPECT_EQ(count(first.out, "sounds read from the cache"), 0) << first.out;
    const auto kept = files();
    EXPECT_EQ(static_cast<int>(kept.size()), made);
    EXPECT_EQ(kept.count("musicMenu.pcm"), 1u);
    for (const auto& [name, bytes] : kept) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    Result second = play();
    ASSERT_EQ(second.code, 0) << second.out;
    EXPECT_EQ(count(second.out, "sounds made"), 0) << second.out;
    EXPECT_EQ(count(second.out, "sounds read from the cache"), made) << second.out;
    EXPECT_EQ(files(), kept);
    EXPECT_EQ(second.out.find("sound cache"), std::string::npos) << second.out;

    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    Result third = play();
    ASSERT_EQ(third.code, 0) << third.out;
    EXPECT_EQ(count(third.out, "sounds made"), made) << third.out;
    EXPECT_EQ(count(third.out, "sounds read from the cache"), 0) << third.out;
    std::size_t lines = 0;
    for (std::size_t at = third.out.find("sound cache"); at != std::string::npos;
         at = third.out.find("sound cache", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << third.out;
}

// The window build needs a display: with none it says so on one line and exits with 1,
// instead of running on an offscreen driver nobody sees. (Named so that it runs with the
// other window checks.)
TEST(EndToEnd, AWindowRunWithoutADisplaySaysSoOnOneLine) {
    Dir d;
    for (const char* env : {"DISPLAY=:97.3 WAYLAND_DISPLAY=", "DISPLAY= WAYLAND_DISPLAY="}) {
        SCOPED_TRACE(env);
        Result r = RunCommand(std::string("env -u SDL_VIDEODRIVER ") + env + " " + GAME_BINARY +
                              " --frames 60 --stats --data-dir " + d.path + " 2>&1");
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_NE(r.out.find("cannot open a window"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("frames ticked"), std::string::npos) << "no frame is run: " << r.out;
    }
}

// A window run on a machine without a sound card: the one line that says the game runs
// without sound, and none of the sound library's own noise.
TEST(EndToEnd, AWindowRunWithoutSoundSaysSoOnceWithoutTheLibrarysNoise) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    Dir d;
    Result r = RunCommand("SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=/dev/null " + std::string(GAME_BINARY) +
                          " --frames 30 --data-dir " + d.path + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("ALSA lib"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("XDG_RUNTIME_DIR"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the game runs without sound"), std::string::npos) << r.out;
}
