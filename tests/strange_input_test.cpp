// Strange files and failing outputs, through the real executable: every file the game
// reads refused at once when it is a device, a pipe or far too large; every output it
// was asked for (the standard output included) failing the run when it cannot be
// written, and leaving no empty or cut file behind; a prepared first board on which the
// first shape cannot go ending as out of moves; stored values out of their range; the
// bot's games bounded for soaks; the store's log kept small; server times past 2038.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "engine/prefs.hpp"
#include "game/online/Datas.hpp"
#include "game/progress/TimeQuest.hpp"
#include "RunCommand.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A copy of the scene data, a data folder and a folder for the outputs.
struct Sandbox {
    std::string root, assets, data, out;
    Sandbox() {
        char t[] = "/tmp/blockpuzzle-strange-XXXXXX";
        root = mkdtemp(t);
        assets = root + "/assets";
        data = root + "/data";
        out = root + "/out";
        for (const std::string& d : {assets, data, out}) fs::create_directories(d);
        for (const char* f : {"shapes.json", "levels.json", "board.json", "tutorial.json"})
            fs::copy_file(std::string(BLOCKPUZZLE_ASSETS) + "/" + f, assets + "/" + f);
        for (const char* d : {"/lang", "/screens"})
            fs::copy(std::string(BLOCKPUZZLE_ASSETS) + d, assets + d, fs::copy_options::recursive);
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void storeInts(std::initializer_list<std::pair<const char*, int>> kv) const {
        eng::PrefStore s(data + "/prefs.sqlite");
        for (auto& [k, v] : kv) s.SetInt(k, v);
        ASSERT_TRUE(s.Save());
    }
    std::string file(const std::string& name) const { return out + "/" + name; }
    // The game with these flags and shell redirections; its standard error (and output,
    // unless redirected) is what the result holds. A run that hangs is killed at 60 s.
    CommandResult run(const std::string& args, const std::string& redirect = "2>&1") const {
        return RunCommand("cd " + out + " && BLOCKPUZZLE_ASSETS=" + assets + " timeout -s KILL 60 " + GAME_BINARY +
                          " " + args + " --data-dir " + data + " " + redirect);
    }
};

std::string quoted(const CommandResult& r) { return "exit " + std::to_string(r.code) + ":\n" + r.out.substr(0, 1500); }

// ------------------------------------------------------------- files that are no files

// What is put where the game reads a file.
enum class Kind { Device, Pipe, Huge };
struct KindCase {
    const char* name;
    Kind kind;
    const char* says;
};
const KindCase kKinds[] = {
    {"Device", Kind::Device, "it is a device, not a file"},
    {"Pipe", Kind::Pipe, "it is a pipe, not a file"},
    {"Huge", Kind::Huge, "it is 1073741824 bytes, more than the"},
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Makes `path` (whatever was there goes) a link to /dev/zero, a pipe nobody writes, or a
// sparse file of 1 GiB.
void makeStrange(const std::string& path, Kind k) {
    std::error_code ec;
    fs::remove(path, ec);
    switch (k) {
        case Kind::Device: fs::create_symlink("/dev/zero", path); break;
        case Kind::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case Kind::Huge:
            std::ofstream(path).close();
            fs::resize_file(path, 1ull << 30);
            break;
    }
}

// A reader of outside files: where its file goes, the flags of the run, and the exit
// code and words of the refusal.
struct ReaderCase {
    const char* name;
    std::function<std::string(const Sandbox&)> path;
    std::string flags;  // "{}" stands for the path
    int code;
    const char* names;  // the file, as the message names it
};
const ReaderCase kReaders[] = {
    {"Script", [](const Sandbox& s) { return s.file("s.txt"); }, "--headless --script {}", 2, "script"},
    {"SetPrefs", [](const Sandbox& s) { return s.file("p.txt"); }, "--headless --frames 3 --set-prefs {}", 2,
     "--set-prefs"},
    {"TokenFile", [](const Sandbox& s) { return s.file("token"); }, "--headless --frames 3 --token-file {}", 2,
     "--token-file"},
    {"OnlineSettings", [](const Sandbox& s) { return s.data + "/online.json"; }, "--headless --frames 3", 1,
     "online.json"},
    {"SceneFile", [](const Sandbox& s) { return s.assets + "/shapes.json"; }, "--headless --frames 3", 1,
     "shapes.json"},
    {"TutorialBoards", [](const Sandbox& s) { return s.assets + "/tutorial.json"; }, "--headless --frames 3", 1,
     "tutorial.json"},
    {"LanguageFile", [](const Sandbox& s) { return s.assets + "/lang/en.json"; }, "--headless --frames 3", 1,
     "lang/en.json"},
    {"ScreenLayout", [](const Sandbox& s) { return s.assets + "/screens/paused.json"; }, "--headless --frames 3", 1,
     "screens/paused.json"},
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class StrangeFile : public ::testing::TestWithParam<std::tuple<ReaderCase, KindCase>> {};

TEST_P(StrangeFile, IsRefusedAtOnceWithItsNameAndWhy) {
    const auto& [reader, kind] = GetParam();
    Sandbox s;
    const std::string path = reader.path(s);
    makeStrange(path, kind.kind);
    std::string flags = reader.flags;
    if (auto at = flags.find("{}"); at != std::string::npos) flags.replace(at, 2, path);
    const CommandResult r = s.run(flags);
    EXPECT_EQ(r.code, reader.code) << quoted(r);
    EXPECT_NE(r.out.find(reader.names), std::string::npos) << quoted(r);
    EXPECT_NE(r.out.find(kind.says), std::string::npos) << quoted(r);
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << quoted(r);
}

INSTANTIATE_TEST_SUITE_P(Table, StrangeFile,
                         ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// The server's files given by flag (its token, its store's address, the daily secret):
// a device, a pipe nobody writes or a huge file is refused at once, with the flag and
// the reason, and the server does not start.
class StrangeServerFile : public ::testing::TestWithParam<std::tuple<const char*, KindCase>> {};

TEST_P(StrangeServerFile, IsRefusedAtOnceWithItsNameAndWhy) {
    const auto& [flag, kind] = GetParam();
    Sandbox s;
    const std::string path = s.file("server-file");
    makeStrange(path, kind.kind);
    const CommandResult r = RunCommand("timeout -s KILL 60 " + std::string(SERVER_BINARY) + " --port 0 --data-dir " +
                                       s.data + " " + flag + " " + path + " 2>&1");
    EXPECT_EQ(r.code, 2) << quoted(r);
    EXPECT_NE(r.out.find(std::string(flag) + ": cannot read"), std::string::npos) << quoted(r);
    EXPECT_NE(r.out.find(kind.says), std::string::npos) << quoted(r);
}

INSTANTIATE_TEST_SUITE_P(Table, StrangeServerFile,
                         ::testing::Combine(::testing::Values("--token-file", "--store-file", "--daily-secret-file"),
                                            ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                             std::string f = std::get<0>(info.param) + 2;
                             f.erase(std::remove(f.begin(), f.end(), '-'), f.end());
                             return f + std::get<1>(info.param).name;
                         });

// The store and its log: a pipe there is neither opened (it would hold the start) nor
// moved aside; the run plays on in memory and says so, and the listing refuses it.
TEST(StrangeStore, APipeForTheStoreIsLeftAloneAndReported) {
    for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal"}) {
        Sandbox s;
        if (std::string(name) != "prefs.sqlite") s.storeInts({{"_Coin", 3}});
        ASSERT_EQ(::mkfifo((s.data + "/" + name).c_str(), 0644), 0);
        CommandResult r = s.run("--headless --frames 3");
        EXPECT_EQ(r.code, 1) << name << ": " << quoted(r);
        EXPECT_NE(r.out.find(std::string(name) + " is not a regular file"), std::string::npos) << quoted(r);
        r = s.run("--print-prefs");
        EXPECT_EQ(r.code, 1) << name << ": " << quoted(r);
        EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << quoted(r);
        struct stat st {};
        ASSERT_EQ(::stat((s.data + "/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left where it was";
    }
}

// ------------------------------------------------------------- outputs that fail

struct OutputCase {
    const char* name;
    std::string args;
};
const OutputCase kFullOutputs[] = {
    {"PrintPrefs", "--print-prefs"},
    {"BotSummary", "--bot 1 --mode blast --seed 3"},
    {"Help", "--help"},
    {"Stats", "--headless --frames 3 --stats"},
};
class FullStandardOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(FullStandardOutput, FailsTheRunAndSaysSo) {
    Sandbox s;
    s.storeInts({{"_Coin", 12}});
    // Standard error to the pipe read here, standard output to a device that is full.
    const CommandResult r = s.run(GetParam().args, "2>&1 >/dev/full");
    EXPECT_EQ(r.code, 1) << quoted(r);
    EXPECT_NE(r.out.find("cannot write the standard output: No space left on device"), std::string::npos) << quoted(r);
}
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, FullStandardOutput, ::testing::ValuesIn(kFullOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// A saved game whose position file cannot be written (a folder stands in its place) is
// reported when it happens and fails the run at its end.
TEST(FailedOutput, APositionFileThatCannotBeWrittenFailsTheRun) {
    Sandbox s;
    s.storeInts({{"leveltut", 1}});
    fs::create_directory(s.data + "/PlayerSave.json");
    std::ofstream(s.file("s.txt")) << "wait 1.5\nbackground\nwait 0.5\nforeground\nwait 0.5\n";
    const CommandResult r = s.run("--headless --mode level --seed 2 --script " + s.file("s.txt"));
    EXPECT_EQ(r.code, 1) << quoted(r);
    EXPECT_NE(r.out.find("cannot write the position file PlayerSave.json"), std::string::npos) << quoted(r);
    EXPECT_NE(r.out.find("to the data folder failed"), std::string::npos) << quoted(r);
}

// A state dump that the disk cannot take (here a file size limit of 8 KiB, below the
// dump's size) leaves the file that was there, or none: never an empty or cut one, and
// no temporary file beside it.
TEST(FailedOutput, ADumpTheDiskCannotTakeLeavesNoCutFile) {
    for (bool existing : {true, false}) {
        Sandbox s;
        const std::string dump = s.file("state.json");
        if (existing) std::ofstream(dump) << "{\"old\":1}";
        // SIGXFSZ ignored: a write past the limit fails with EFBIG instead of killing.
        const CommandResult r = RunCommand(
            "cd " + s.out + " && (trap '' XFSZ; ulimit -f 8; BLOCKPUZZLE_ASSETS=" + s.assets + " timeout -s KILL 60 " +
            GAME_BINARY + " --headless --frames 5 --data-dir " + s.data + " --dump-state " + dump + ") 2>&1");
        EXPECT_NE(r.code, 0) << quoted(r);
        EXPECT_NE(r.out.find("--dump-state: cannot write " + dump), std::string::npos) << quoted(r);
        if (existing) {
            std::ifstream in(dump);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(text, "{\"old\":1}") << "the old dump stays whole";
        } else {
            EXPECT_FALSE(fs::exists(dump)) << "no empty file left";
        }
        for (auto& e : fs::directory_iterator(s.out))
            EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

// ------------------------------------------------------------- play that must end

// A prepared first board on which no shape of the tray fits (every cell filled) ends as
// out of moves, in every mode, instead of waiting for a drop that cannot be made.
TEST(PreparedBoard, OnWhichTheFirstShapeCannotGoEndsAsOutOfMoves) {
    for (const char* mode : {"level", "blast", "time"}) {
        Sandbox s;
        json t;
        for (const char* k : {"nameTutlevelmode", "nameTutBomb", "nameTutTime"})
            t[k] = std::vector<std::string>(64, "1");
        for (const char* k : {"BlockIdTutLevelMode", "BlockIdTutBomd", "BlockIdTutTime"})
            t[k] = std::vector<int>(64, 1);
        std::ofstream(s.assets + "/tutorial.json") << t.dump();
        // Ten minutes of game time at most: the bot's game must be over long before.
        const CommandResult r =
            s.run(std::string("--bot 1 --seed 5 --frames 36000 --mode ") + mode + " --trace " + s.file("trace.txt"));
        EXPECT_EQ(r.code, 0) << mode << ": " << quoted(r);
        EXPECT_NE(r.out.find("games: 1\n"), std::string::npos) << mode << ": " << quoted(r);
        std::ifstream in(s.file("trace.txt"));
        std::string trace((std::istreambuf_iterator<char>(in)), {});
        // "T tutorial board MODE" and then, at the same time T, "T end OUT_OF_MOVES".
        const auto board = trace.find(" tutorial board ");
        ASSERT_NE(board, std::string::npos) << mode;
        const std::string when = trace.substr(trace.rfind('\n', board) + 1, board - trace.rfind('\n', board) - 1);
        EXPECT_NE(trace.find("\n" + when + " end OUT_OF_MOVES", board), std::string::npos)
            << mode << ": the laid board ends the game at once\n"
            << trace.substr(0, 3000);
    }
}

// Past its bound in game time, a bot game is played to its end: the planning bot, which
// can keep a Time game going for many minutes, ends it within the countdown's minute.
TEST(BotBound, EndsAGameThatRunsPastItsBound) {
    Sandbox s;
    const CommandResult r = s.run("--bot 1 --bot-skill plan --mode time --seed 11 --bot-game-seconds 20 --stats");
    EXPECT_EQ(r.code, 0) << quoted(r);
    EXPECT_NE(r.out.find("games: 1\n"), std::string::npos) << quoted(r);
    const auto at = r.out.find("frames ticked: ");
    ASSERT_NE(at, std::string::npos) << quoted(r);
    const long frames = std::stol(r.out.substr(at + 15));
    EXPECT_LT(frames, (20 + 120) * 60) << quoted(r);
    EXPECT_EQ(s.run("--headless --bot-game-seconds 20").code, 2) << "the bound goes with --bot";
    EXPECT_EQ(s.run("--bot 1 --bot-game-seconds 0").code, 2);
}

// ------------------------------------------------------------- stored values

// A stored score or level below 0 (a damaged or edited store) is read as 0, like the
// other values the profile cannot hold, and said once.
TEST(StoredValues, AScoreOrLevelBelowZeroIsReadAsZero) {
    Sandbox s;
    s.storeInts({{"_CoinTime", INT_MIN}, {"_Coin", -5}, {"_CoinBomb", -1}, {"_levelt", -3}});
    const CommandResult r = s.run("--headless --frames 5 --dump-state " + s.file("state.json"));
    EXPECT_EQ(r.code, 0) << quoted(r);
    EXPECT_NE(r.out.find("_CoinTime -2147483648 is out of range; read as 0"), std::string::npos) << quoted(r);
    std::ifstream in(s.file("state.json"));
    const json j = json::parse(in);
    EXPECT_EQ(j["scores"]["_CoinTime"], 0);
    EXPECT_EQ(j["scores"]["_Coin"], 0);
    EXPECT_EQ(j["scores"]["_CoinBomb"], 0);
}

// The write-ahead log stays small through thousands of flushes (a small disk holds it):
// checkpoints every few pages, and the file cut back after them.
TEST(StoreLog, StaysSmallThroughManyFlushes) {
    char t[] = "/tmp/blockpuzzle-wal-XXXXXX";
    const std::string dir = mkdtemp(t);
    std::uintmax_t largest = 0;
    {
        eng::PrefStore store(dir + "/prefs.sqlite");
        for (int save = 0; save < 1500; ++save) {
            for (int k = 0; k < 20; ++k)
                store.SetString("key" + std::to_string(k), std::string(200, static_cast<char>('a' + (save + k) % 26)));
            ASSERT_TRUE(store.Save());
            std::error_code ec;
            const auto size = fs::file_size(dir + "/prefs.sqlite-wal", ec);
            if (!ec) largest = std::max(largest, size);
        }
    }
    EXPECT_GT(largest, 0u) << "the store writes through its log";
    EXPECT_LE(largest, 256u * 1024) << "the log's largest size";
    fs::remove_all(dir);
}

// ------------------------------------------------------------- times past 2038

TEST(ServerTime, TimesPast2038AreTimesLikeAnyOther) {
    std::string why;
    const auto m = GetTimeOnlineModel::Parse(R"({"epoch_time":4102444800,"human_date":"2100-01-01 00:00:00"})", why);
    ASSERT_TRUE(m) << why;
    EXPECT_EQ(m->epoch_time, 4102444800LL);
    EXPECT_FALSE(GetTimeOnlineModel::Parse(R"({"epoch_time":-1,"human_date":"x"})", why));
    // A reward's start, stored in the store's 32 bits, reads back whole beside the
    // server's now, before 2038 (as stored so far) and after it.
    for (std::int64_t start : {1767225600LL, 2147483000LL, 2147490000LL, 4102444800LL}) {
        const auto stored = static_cast<std::int32_t>(static_cast<std::uint32_t>(start));
        for (std::int64_t later : {0LL, 3600LL, 10800LL, 86400LL * 400})
            EXPECT_EQ(TimeQuest::StoredStart(stored, start + later), start) << start << " + " << later;
        EXPECT_EQ(TimeQuest::StoredStart(stored, start - 60), start) << "a start a minute ahead of the server";
    }
}

}  // namespace
