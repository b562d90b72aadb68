// Damaged and hostile inputs, one row each, through the real executable: scene data the
// game cannot play, stores it may only read or cannot write, outputs that cannot be
// written, script numbers out of range and scores at the end of their range. Each row
// says what the player must see: the exit code, the words of the message, and, where
// it matters, what was kept.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/prefs.hpp"
#include "RunCommand.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One row's world: a copy of the scene data, a data folder, and a folder anybody may
// write (for the outputs of a run as another user).
struct World {
    // All four are paths below one temporary root, so removing root clears the whole row. The data
    // folder can be locked for a row while out stays writable.
    std::string root, assets, data, out;
    std::string env;       // assignments put before the command
    bool asOther = false;  // run as a user that does not own the data folder

    World() {
        // mkdtemp writes the final name over the six X characters, so it needs a writable array
        // and not a string literal.
        char t[] = "/tmp/blockpuzzle-damaged-XXXXXX";
        // mkdtemp makes the folder with mode 0700. The chmod after it opens the path to the other
        // user, who otherwise could not reach the assets or out folders below.
        root = mkdtemp(t);
        ::chmod(root.c_str(), 0755);
        assets = root + "/assets";
        data = root + "/data";
        out = root + "/out";
        fs::create_directories(assets);
        fs::create_directories(data);
        fs::create_directories(out);
        ::chmod(out.c_str(), 0777);
        // tutorial.json is not among the copied files, so a row that needs prepared boards writes
        // its own, and the other rows run without one.
        for (const char* f : {"shapes.json", "levels.json", "board.json"})
            fs::copy_file(std::string(BLOCKPUZZLE_ASSETS) + "/" + f, assets + "/" + f);
        fs::copy(std::string(BLOCKPUZZLE_ASSETS) + "/lang", assets + "/lang", fs::copy_options::recursive);
        fs::copy(std::string(BLOCKPUZZLE_ASSETS) + "/screens", assets + "/screens", fs::copy_options::recursive);
    }
    ~World() {
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    json read(const std::string& name) const {
        std::ifstream in(assets + "/" + name);
        return json::parse(in);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the game is started.
    void write(const std::string& name, const json& j) const { std::ofstream(assets + "/" + name) << j.dump(); }
    void writeRaw(const std::string& name, const std::string& text) const {
        std::ofstream(assets + "/" + name) << text;
    }
    // Edits one scene file as JSON.
    void edit(const std::string& name, const std::function<void(json&)>& f) const {
        // The whole file is parsed, changed in place and written back, so the fields that f leaves
        // alone keep their values. A file that does not parse throws here and fails the row.
        json j = read(name);
        f(j);
        write(name, j);
    }
    std::string store() const { return data + "/prefs.sqlite"; }
    // Const because it changes the disk and not the fields of World. A failed ASSERT returns from
    // this function only: the failure is recorded, but the row's setup goes on.
    void storeInts(std::initializer_list<std::pair<const char*, int>> kv) const {
        eng::PrefStore s(store());
        for (auto& [k, v] : kv) s.SetInt(k, v);
        ASSERT_TRUE(s.Save());
    }
    // The data folder and its store become another owner's: this run may read them only.
    void readOnlyData() {
        // Root is not held back by permission bits, so for root the flag makes run() switch to
        // another user. For an ordinary user taking the write bits off the folder is enough. Call
        // this after the store has been filled, since the test itself may be unable to write there
        // afterwards.
        asOther = true;
        if (::geteuid() != 0) ::chmod(data.c_str(), 0555);
    }
    std::string file(const std::string& name) const { return out + "/" + name; }
};

using Result = CommandResult;

Result run(const World& w, const std::string& args) {
    std::string who;
    // 65534 is neither root nor the owner of the data folder. Clearing the groups matters too,
    // because the process would otherwise keep root's supplementary groups.
    if (w.asOther && ::geteuid() == 0) who = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // The assignments stand before setpriv, which hands its environment on to the game. Files
    // written under a relative name land in out, and 2>&1 joins messages and normal output into
    // the one text that the rows search.
    std::string cmd = "cd " + w.out + " && BLOCKPUZZLE_ASSETS=" + w.assets + " " + w.env + " " + who + GAME_BINARY +
                      " " + args + " 2>&1";
    return RunCommand(cmd);
}

// A missing or broken dump gives a null value instead of an exception, so a check can assert
// is_object() and show the game's own output as the reason.
json dumped(const std::string& path) {
    std::ifstream in(path);
    if (!in) return json();
    try {
        return json::parse(in);
    } catch (...) {
        return json();
    }
}

// One row of the table. The test calls setup first, then runs the game with the flags it returned,
// compares code and says, and calls check last if there is one.
struct Case {
    const char* name;
    // Prepares the world and returns the flags of the run.
    std::function<std::string(World&)> setup;
    int code;
    std::vector<std::string> says;  // every one of these is in the output
    std::function<void(const World&, const Result&)> check = nullptr;
};
// GoogleTest finds this by argument lookup and prints the row's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kStart = "--headless --frames 5 ";
// The leading blank lets this follow a flag directly, as in "--print-prefs" + dataDir(w).
std::string dataDir(const World& w) { return " --data-dir " + w.data; }
// Counts line ends, so a last line without its newline is not counted.
int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// A stopped start says it on one line.
void oneLine(const World&, const Result& r) { EXPECT_EQ(lines(r.out), 1) << r.out; }

// A shape of shapes.json, by position.
std::function<std::string(World&)> shapeEdit(int pos, std::function<void(json&)> f) {
    // pos and f are captured by value because the lambda is kept in kCases and runs long after
    // shapeEdit has returned. Positions count from 0 while the ids in the messages count from 1,
    // so position 2 is reported as "shapes[2] (id 3)".
    return [pos, f](World& w) {
        w.edit("shapes.json", [&](json& j) { f(j["shapes"][static_cast<size_t>(pos)]); });
        return kStart + dataDir(w);
    };
}
std::function<std::string(World&)> boardEdit(std::function<void(json&)> f) {
    // f gets the whole board object. One row sets rows to 4294967304, which is 2^32 + 8: cut to 32
    // bits it would read as a plausible 8, so the row shows that the range is checked on the full
    // value.
    return [f](World& w) {
        w.edit("board.json", f);
        return kStart + dataDir(w);
    };
}

// A store whose first writer was killed in the middle of a transaction: its journal is
// hot and must be rolled back before the file can be read.
void hotJournal(const World& w) {
    // 77 is the committed value. The child changes it to 5 without committing, so a reader that
    // shows 77 has undone the child's work.
    w.storeInts({{"_Coin", 77}});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(w.store().c_str(), &db), SQLITE_OK);
    // DELETE mode keeps the old pages in a "-journal" file beside the store, the file looked for
    // at the end. In WAL mode the changes would go to a different file.
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    // Closed before the fork because an SQLite connection must not be carried into a child
    // process; the child opens its own.
    sqlite3_close(db);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* c = nullptr;
        sqlite3_open(w.store().c_str(), &c);
        // With room for one page in the cache, SQLite has to write changed pages into the database
        // file before any commit. That leaves the file half changed and makes the journal
        // necessary for reading it.
        sqlite3_exec(c, "PRAGMA cache_size = 1; BEGIN; UPDATE prefs SET ivalue = 5 WHERE key = '_Coin';", nullptr,
                     nullptr, nullptr);
        // 400 rows of 200 characters are 80,000 bytes of text, far more than the small cache
        // holds, so pages spill to disk.
        for (int i = 0; i < 400; ++i) {
            std::string q = "INSERT INTO prefs VALUES ('junk" + std::to_string(i) + "', 2, NULL, NULL, '" +
                            std::string(200, 'j') + "')";
            sqlite3_exec(c, q.c_str(), nullptr, nullptr, nullptr);
        }
        ::_exit(0);  // no commit, no rollback: the journal stays hot
    }
    int st = 0;
    // Once the child has ended its file locks are gone. SQLite treats a journal as hot only when
    // no live writer holds its lock.
    waitpid(pid, &st, 0);
    ASSERT_TRUE(fs::exists(w.store() + "-journal"));
}

// Adding a case means adding a row. The name becomes part of the test's name, so it must be unique
// and use only letters, digits and underscores. The rows use kStart, which has to stay defined
// above them in this file.
const Case kCases[] = {
    // ---------------------------------------------------------------- scene data
    {"F1_SceneFileThatIsAFolder",
     [](World& w) {
         // The name has to be free before a folder can take it.
         fs::remove(w.assets + "/board.json");
         fs::create_directory(w.assets + "/board.json");
         return kStart + dataDir(w);
     },
     1,
     {"board.json", "it is a folder"},
     oneLine},
    {"F2_HugeShapeWeight",
     shapeEdit(0, [](json& s) { s["weight"] = 2000000000; }),
     1,
     {"shapes.json", "shapes[0] (id 1) weight: 2000000000 is out of range"},
     oneLine},
    {"F3_HugeCellSide",
     boardEdit([](json& b) { b["cellSide"] = 2000000000; }),
     1,
     {"board.json", "cellSide: 2000000000 is out of range"},
     oneLine},
    {"F3_HugeBlockSpace",
     boardEdit([](json& b) { b["blockSpace"] = 2000000000; }),
     1,
     {"board.json", "blockSpace: 2000000000 is out of range"},
     oneLine},
    {"F4_HugeShapeCell",
     shapeEdit(1,
               [](json& s) {
                   // The expected message names cells[2], the third cell, as the shape has two
                   // before this one is added. The value is the largest 32-bit int, so it converts
                   // without loss and only a range check can refuse it.
                   s["cells"].push_back({2147483647, 2147483647});
               }),
     1,
     {"shapes.json", "shapes[1] (id 2) cells[2] row: 2147483647 is out of range"},
     oneLine},
    {"F5_FloatTooLargeForALevelTarget",
     [](World& w) {
         w.edit("levels.json", [](json& j) { j["targets"][3] = 1e30; });
         return kStart + dataDir(w);
     },
     1,
     {"levels.json", "targets[3]: 1e+30 is not a whole number"},
     oneLine},
    {"F5_FloatTooLargeForAShapeId",
     shapeEdit(4, [](json& s) { s["id"] = 1e30; }),
     1,
     {"shapes.json", "shapes[4] id: 1e+30 is not a whole number"},
     oneLine},
    {"F5_RowsBeyondThirtyTwoBits",
     boardEdit([](json& b) { b["rows"] = 4294967304LL; }),
     1,
     {"board.json", "rows: 4294967304 is out of range (1 to 20)"},
     oneLine},
    {"F6_ShapeWithOnlyNegativeCells",
     shapeEdit(2, [](json& s) { s["cells"] = json::parse("[[-5,-5],[-4,-5]]"); }),
     1,
     {"shapes.json", "shapes[2] (id 3) cells[0] row: -5 is out of range (0 to 19)"},
     oneLine},
    {"FractionalRows",
     boardEdit([](json& b) { b["rows"] = 8.9; }),
     1,
     {"board.json", "rows: 8.9 is not a whole number"},
     oneLine},
    // The prepared first boards: more entries than the board has cells, a name that is
    // not a text, an id out of range.
    {"TutorialBoardLargerThanTheBoard",
     [](World& w) {
         // 65 is one more than the 8 x 8 = 64 cells of the board, the smallest list that is too
         // long.
         w.write("tutorial.json", json{{"nameTutBomb", json(std::vector<std::string>(65, "1"))}});
         return kStart + dataDir(w);
     },
     1,
     {"tutorial.json", "nameTutBomb: 65 entries for a board of 64 cells"},
     oneLine},
    {"TutorialNameThatIsNoText",
     [](World& w) {
         w.write("tutorial.json", json::parse(R"({"nameTutTime": ["1", 2]})"));
         return kStart + dataDir(w);
     },
     1,
     {"tutorial.json", "nameTutTime[1]: not a text"},
     oneLine},
    {"TutorialIdOutOfRange",
     [](World& w) {
         w.write("tutorial.json", json::parse(R"({"BlockIdTutLevelMode": [1, -7]})"));
         return kStart + dataDir(w);
     },
     1,
     {"tutorial.json", "BlockIdTutLevelMode[1]: -7 is out of range"},
     oneLine},
    {"ZeroCellSide",
     boardEdit([](json& b) { b["cellSide"] = 0; }),
     1,
     {"board.json", "cellSide: 0 is out of range"},
     oneLine},
    {"NoShapeCanBeDealt",
     [](World& w) {
         w.edit("shapes.json", [](json& j) {
             // A weight of 0 is accepted for a single shape; the start is refused because none is
             // left with a weight to be dealt by.
             for (auto& s : j["shapes"]) s["weight"] = 0;
         });
         return kStart + dataDir(w);
     },
     1,
     {"shapes.json", "no unlocked shape has a weight above 0"},
     oneLine},

    // ---------------------------------------------------------------- the store
    {"F7_ReadOnlyDataFolderStillLoadsTheProfile",
     [](World& w) {
         w.storeInts({{"_Coin", 1234}, {"_CoinTime", 56}});
         w.readOnlyData();
         // The dump goes to out, which stays writable, so the loaded profile can be inspected
         // although the data folder is locked.
         return kStart + dataDir(w) + " --dump-state " + w.file("state.json");
     },
     1,
     {"cannot be saved", "were not saved"},
     [](const World& w, const Result& r) {
         json j = dumped(w.file("state.json"));
         ASSERT_TRUE(j.is_object()) << r.out;
         EXPECT_EQ(j["scores"]["_Coin"], 1234);
         EXPECT_EQ(j["scores"]["_CoinTime"], 56);
     }},
    {"F8_PrintPrefsRollsBackAHotJournalInACopy",
     [](World& w) {
         hotJournal(w);
         return "--print-prefs" + dataDir(w);
     },
     0,
     {"_Coin\tint\t77\n"},
     [](const World& w, const Result& r) {
         // The junk rows were inserted in the uncommitted transaction, so none may show after the
         // rollback.
         EXPECT_EQ(r.out.find("junk"), std::string::npos) << r.out;
         EXPECT_TRUE(fs::exists(w.store() + "-journal")) << "the reader leaves the journal where it is";
     }},
    {"F8_PrintPrefsReadsAReadOnlyFolder",
     [](World& w) {
         w.storeInts({{"_Coin", 31}});
         w.readOnlyData();
         return "--print-prefs" + dataDir(w);
     },
     0,
     {"_Coin\tint\t31\n"}},
    {"F9_DumpStateToAFullDevice",
     [](World& w) { return kStart + dataDir(w) + " --dump-state /dev/full"; },
     1,
     {"--dump-state: cannot write /dev/full"}},
    {"F9_ScreenshotToAFullDevice",
     [](World& w) { return kStart + dataDir(w) + " --screenshot /dev/full"; },
     1,
     {"cannot write the screenshot /dev/full"}},
    {"F9_EverySaveRefusedIsNotASuccess",
     [](World& w) {
         w.storeInts({{"_Coin", 9}});
         w.readOnlyData();
         // Start a Level game: the profile changes, and none of it can be kept.
         std::ofstream(w.file("s.txt")) << "wait 0.6\ndrop 0 5 2\nwait 0.5\n";
         return "--headless --mode level --seed 4" + dataDir(w) + " --script " + w.file("s.txt");
     },
     1,
     {"cannot be saved", "were not saved"}},
    {"NewerStoreIsKeptForTheNewerGame",
     [](World& w) {
         w.storeInts({{"_Coin", 5}});
         sqlite3* db = nullptr;
         sqlite3_open(w.store().c_str(), &db);
         // user_version is a number in the database header that SQLite leaves to the application.
         // The row relies on 2 being above the version this game writes.
         sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return kStart + dataDir(w);
     },
     1,
     {"newer version of the game"},
     [](const World& w, const Result&) {
         int files = 0;
         for (auto& e : fs::directory_iterator(w.data))
             files += e.path().string().find(".corrupt-") != std::string::npos;
         EXPECT_EQ(files, 0) << "nothing was moved aside";
         std::string err;
         // A null result means the store is still refused, so the run did not rewrite its version.
         auto s = eng::PrefStore::ReadOnly(w.store(), err);
         EXPECT_EQ(s, nullptr) << "still the newer game's store";
     }},
    {"PrintPrefsShowsNulAndControlCharacters",
     [](World& w) {
         {
             eng::PrefStore s(w.store());
             // The length 3 is needed: built from the bare literal, the string would end at the
             // NUL and the key would be just "a".
             s.SetInt(std::string("a\0b", 3), 1);
             s.SetString("bell", "ding\x07");
             // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda must
             // return the flags.
             EXPECT_TRUE(s.Save());
         }
         return "--print-prefs" + dataDir(w);
     },
     0,
     {"a\\x00b\tint\t1\n", "bell\ttext\tding\\x07\n"}},
    {"PrintPrefsOnAFileAsDataFolder",
     [](World& w) {
         std::ofstream(w.file("plain")) << "x";
         return "--print-prefs --data-dir " + w.file("plain");
     },
     2,
     {"--data-dir: cannot use"},
     oneLine},
    {"PrintPrefsOnAFolderThatCannotBeMade",
     [](World& w) {
         std::ofstream(w.file("plain")) << "x";
         // The parent of "sub" is a plain file, so making the folder fails even for root.
         return "--print-prefs --data-dir " + w.file("plain") + "/sub";
     },
     2,
     {"--data-dir: cannot use"},
     oneLine},

    // ---------------------------------------------------------------- scripts and flags
    {"F10_WaitTooLong",
     [](World& w) {
         std::ofstream(w.file("s.txt")) << "wait 1e300\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 1", "wait SECONDS"}},
    {"F10_WaitBeyondTheFrameCount",
     [](World& w) {
         // At 60 frames a second, 2e17 seconds are 1.2e19 frames, above the signed 64-bit limit of
         // about 9.2e18, although the seconds alone would fit. The valid first line shows that the
         // message counts lines from 1.
         std::ofstream(w.file("s.txt")) << "wait 1\nwait 2e17\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 2", "wait SECONDS"}},
    {"F10_DropSlotTooLarge",
     [](World& w) {
         std::ofstream(w.file("s.txt")) << "drop 1e300 0 0\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 1", "drop SLOT ROW COL"}},
    // A text-field line without its name or text, with a stray word, or naming no field.
    {"TypeWithoutText",
     [](World& w) {
         std::ofstream(w.file("s.txt")) << "wait 0.1\ntype InputName\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 2", "type NAME TEXT"}},
    {"ClearWithAStrayWord",
     [](World& w) {
         std::ofstream(w.file("s.txt")) << "clear InputName now\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 1", "clear NAME"}},
    {"SubmitToAnObjectThatIsNoField",
     [](World& w) {
         std::ofstream(w.file("s.txt")) << "wait 0.5\nsubmit BtnRate\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 2", "\"BtnRate\" is no text field"}},
    {"ScriptThatIsAFolder",
     [](World& w) {
         // On Linux a folder can be opened for reading and only the read fails, so a successful
         // open does not prove that there is a script.
         fs::create_directory(w.file("sdir"));
         return "--headless" + dataDir(w) + " --script " + w.file("sdir");
     },
     2,
     {"it is a folder"},
     oneLine},
    {"ScriptErrorQuotesAShortPartOfAHugeLine",
     [](World& w) {
         // 5 << 20 is 5,242,880 digits, and the x at the end keeps them from being a number. The
         // check then wants less than 300 bytes of output in all.
         std::ofstream(w.file("s.txt")) << "wait " << std::string(5 << 20, '9') << "x\n";
         return "--headless" + dataDir(w) + " --script " + w.file("s.txt");
     },
     2,
     {"script line 1"},
     [](const World&, const Result& r) { EXPECT_LT(r.out.size(), 300u) << r.out.substr(0, 300); }},
    {"SizeWithALeadingBlank",
     [](World& w) { return kStart + dataDir(w) + " --size ' 540x960'"; },
     2,
     {"--size"},
     oneLine},
    {"OfflineValueThatIsNotZeroOrOne",
     [](World& w) {
         // Goes into the environment of this one command only. The bad value is reported, yet the
         // run is expected to go on and end with 0.
         w.env = "BLOCKPUZZLE_OFFLINE=yes";
         return kStart + dataDir(w);
     },
     0,
     {"BLOCKPUZZLE_OFFLINE: expected 0 or 1, got \"yes\""}},

    // ---------------------------------------------------------------- scores
    {"F11_RunningScoreAtTheTopStaysThere",
     [](World& w) {
         // A new player's first Time game with the mode's help seen: the tray's first
         // square waits under the first-play hand.
         w.storeInts({{"_CoinTime", INT_MAX}, {"isHelpShown_TIMED", 1}});
         std::ofstream(w.file("s.txt")) << "wait 0.6\ndrop 0 3 3\nwait 0.5\n";
         return "--headless --mode time --seed 4" + dataDir(w) + " --script " + w.file("s.txt") + " --dump-state " +
                w.file("state.json");
     },
     0,
     {},
     [](const World& w, const Result& r) {
         json j = dumped(w.file("state.json"));
         ASSERT_TRUE(j.is_object()) << r.out;
         int filled = 0;
         // Shows that the drop really happened; without it an unchanged score would prove nothing.
         // INT_MAX plus any points would overflow, so the score has to stay exactly there.
         for (auto& c : j["board"]["cells"]) filled += c["isFilled"].get<bool>();
         EXPECT_GT(filled, 0) << "the drop landed";
         EXPECT_EQ(j["scores"]["_CoinTime"], INT_MAX);
     }},
};

class DamagedInput : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedInput, IsReportedAndNothingWorkingIsLost) {
    const Case& c = GetParam();
    // Each row gets a fresh world, which lives until the test returns, so check can still read the
    // store and the dumps.
    World w;
    // Must come before run(), because setup may also set env and asOther, which run() reads from
    // the world.
    std::string args = c.setup(w);
    Result r = run(w, args);
    EXPECT_EQ(r.code, c.code) << r.out.substr(0, 2000);
    for (const auto& s : c.says)
        EXPECT_NE(r.out.find(s), std::string::npos) << "missing: " << s << "\n" << r.out.substr(0, 2000);
    // The undefined-behaviour sanitizer prints "runtime error" and may let the program go on, and
    // a row that expects code 1 could mistake a sanitizer stop for the right refusal. Searching
    // the output catches both.
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out.substr(0, 2000);
    if (c.check) c.check(w, r);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
