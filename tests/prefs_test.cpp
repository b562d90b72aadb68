// Tests of the preference store on a real SQLite file in a temporary folder: values of the
// three kinds across a reopen, what a flush keeps, files that are not ours, an unwritable
// folder, a flush the disk refuses, and kill -9 of a writer at any moment.
// Depends on: engine/prefs, SQLite (to make foreign files), GoogleTest, POSIX fork/kill.
#include "engine/prefs.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using eng::PrefStore;

namespace {

// Owns one fresh folder for a test. Tests declare it before their stores, so in reverse order of
// destruction the stores close first and the folder goes last, with the database and its log
// inside.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp rewrites the six X characters in place, so the template must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/prefs_test_XXXXXX";
        char* p = ::mkdtemp(tmpl);
        if (!p) throw std::runtime_error("mkdtemp failed");
        path = p;
    }
    ~TempDir() {
        // The error_code overload keeps remove_all from reporting a failure by exception, which
        // would end the process when thrown out of a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Returns the whole file as raw bytes, zero bytes included. A file that cannot be opened gives an
// empty string, so comparisons with it need a file known to exist.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content. The string carries its own length, so bytes of value zero inside it
// are written too.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Files next to `path` whose names start with "<name>.corrupt-".
std::vector<std::string> movedAside(const std::string& path) {
    std::vector<std::string> out;
    std::string prefix = fs::path(path).filename().string() + ".corrupt-";
    for (auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
        std::string n = e.path().filename().string();
        // rfind with position 0 can match at the start only, which makes it a starts-with test. A
        // moved log such as "prefs.db.corrupt-X-wal" is skipped, so one store set aside with its
        // log still counts as one.
        if (n.rfind(prefix, 0) == 0 && n.find("-wal") == std::string::npos) out.push_back(e.path().string());
    }
    return out;
}

// Runs a script through a plain SQLite connection that is closed again before returning, so it
// holds no lock when a store opens the file. A failing ASSERT leaves this helper but not its
// caller: the test is marked failed and carries on.
void sql(const std::string& dbPath, const std::string& script) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
    // The message has to be copied before sqlite3_free releases it. On success err stays null and
    // the copy is empty.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Compares the stored bits, because == calls 0.0f and -0.0f equal and would hide a lost sign.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---------------------------------------------------------------- values --------------

TEST(PrefStore, ValuesOfEveryKindSurviveReopen) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    // Both ends of the 32-bit range are here to show a value that is narrowed or loses its sign on
    // the way to the file and back.
    const std::vector<std::pair<std::string, std::int32_t>> ints = {{"zero", 0},
                                                                    {"minus", -1},
                                                                    {"min", std::numeric_limits<std::int32_t>::min()},
                                                                    {"max", std::numeric_limits<std::int32_t>::max()}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},  // not exact in binary: must come back as the same float
        {"neg", -3.5f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"big", std::numeric_limits<float>::max()},
        {"inf", std::numeric_limits<float>::infinity()},
        {"negzero", -0.0f}};
    // The explicit length 3 keeps the zero byte and the "b" after it, which the plain const char*
    // constructor would drop. The quoted text would break a statement built by pasting values into
    // SQL, and the empty text must come back as stored and not as the default "def".
    const std::vector<std::pair<std::string, std::string>> texts = {{"empty", ""},
                                                                    {"name", "Jos\xc3\xa9 \xe2\x98\x85"},
                                                                    {"nul", std::string("a\0b", 3)},
                                                                    {"long", std::string(20000, 'x')},
                                                                    {"quote", "it's \"quoted\"; DROP TABLE prefs; --"}};
    {
        // This store closes at the end of the block, so the checks below can get their values from
        // the file alone.
        PrefStore s(path);
        ASSERT_EQ(s.lastError(), "");
        for (auto& [k, v] : ints) s.SetInt(k, v);
        for (auto& [k, v] : floats) s.SetFloat(k, v);
        for (auto& [k, v] : texts) s.SetString(k, v);
        // NaN stands apart from the table because it is checked with isnan: it must stay a NaN,
        // but its exact bits are not compared.
        s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(s.Save());
    }
    PrefStore s(path);
    ASSERT_EQ(s.lastError(), "");
    for (auto& [k, v] : ints) {
        EXPECT_EQ(s.KindOf(k), PrefStore::Kind::Int) << k;
        // The default 12345 is not among the stored values, so a lost key cannot pass by accident.
        EXPECT_EQ(s.GetInt(k, 12345), v) << k;
    }
    for (auto& [k, v] : floats) {
        EXPECT_EQ(s.KindOf(k), PrefStore::Kind::Float) << k;
        EXPECT_TRUE(sameBits(s.GetFloat(k, 9.f), v)) << k << " read " << s.GetFloat(k, 9.f);
    }
    for (auto& [k, v] : texts) {
        EXPECT_EQ(s.KindOf(k), PrefStore::Kind::Text) << k;
        EXPECT_EQ(s.GetString(k, "def"), v) << k;
    }
    EXPECT_TRUE(std::isnan(s.GetFloat("nan")));
    auto keys = s.Keys();
    // 4 ints, 6 floats, 5 texts and the separate "nan" make 16 keys.
    EXPECT_EQ(keys.size(), ints.size() + floats.size() + texts.size() + 1);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// Kinds are not converted into one another: the int 5 is not read as 5.0, and the text "7" is not
// parsed as 7. A key of another kind reads like an absent one but still counts for HasKey. The
// store here is built without a path, as no file is needed.
TEST(PrefStore, ReadingAKeyAsAnotherKindGivesTheDefault) {
    PrefStore s;
    s.SetInt("i", 5);
    s.SetFloat("f", 2.5f);
    s.SetString("t", "7");
    EXPECT_EQ(s.GetInt("f", -4), -4);
    EXPECT_EQ(s.GetInt("t", -4), -4);
    EXPECT_EQ(s.GetFloat("i", 1.5f), 1.5f);
    EXPECT_EQ(s.GetFloat("t", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("i", "d"), "d");
    EXPECT_EQ(s.GetString("f", "d"), "d");
    EXPECT_EQ(s.GetInt("absent"), 0);
    EXPECT_EQ(s.GetString("absent"), "");
    EXPECT_TRUE(s.HasKey("f"));
    EXPECT_FALSE(s.HasKey("absent"));
}

TEST(PrefStore, WritingANewKindReplacesTheOldOneOnDisk) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    {
        PrefStore s(path);
        s.SetInt("k", 3);
        // Saving between the two writes puts the int in the file first, so the float has to
        // replace a committed value and not just a pending one.
        s.Save();
        s.SetFloat("k", 0.25f);
        s.SetString("t", "x");
        s.Save();
        s.SetInt("t", 9);
        s.Save();
    }
    PrefStore s(path);
    EXPECT_EQ(s.KindOf("k"), PrefStore::Kind::Float);
    EXPECT_EQ(s.GetFloat("k"), 0.25f);
    // The old int must be gone as well: had it been left beside the float, this would read 3.
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.KindOf("t"), PrefStore::Kind::Int);
    EXPECT_EQ(s.GetInt("t"), 9);
    EXPECT_EQ(s.GetString("t", "none"), "none");
}

// While a FrameHold lives, Save returns true but commits nothing; the request is carried out once,
// when the outermost hold ends. The count therefore stays 0 inside the block and is 1 after it,
// whatever the number of Save calls.
TEST(PrefStore, TheSavesOfOneFrameGoInOneCommitAtItsEnd) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    PrefStore s(path);
    {
        PrefStore::FrameHold frame(&s);
        s.SetInt("score", 10);
        EXPECT_TRUE(s.Save());
        {
            PrefStore::FrameHold inner(&s);  // held twice: the outer end commits
            s.SetInt("coins", 3);
            EXPECT_TRUE(s.Save());
        }
        // Deleting and setting the same key within one frame must end with the last write, so the
        // file gets 11 and neither 10 nor a missing key.
        s.DeleteKey("score");
        s.SetInt("score", 11);
        EXPECT_TRUE(s.Save());
        EXPECT_EQ(s.flushCount(), 0u);
        // A second store on the same path sees committed data only, which makes it a probe for an
        // early write.
        EXPECT_FALSE(PrefStore(path).HasKey("coins")) << "written before the frame ended";
    }
    EXPECT_EQ(s.flushCount(), 1u);
    PrefStore reopened(path);
    EXPECT_EQ(reopened.GetInt("score"), 11);
    EXPECT_EQ(reopened.GetInt("coins"), 3);
    {
        // The end of a hold commits only if Save was asked for inside it. Here it was not, so the
        // count stays at 1 and the change stays pending.
        PrefStore::FrameHold frame(&s);
        s.SetInt("unsaved", 1);  // changed but never asked to be saved: waits as before
    }
    EXPECT_EQ(s.flushCount(), 1u);
    EXPECT_TRUE(s.unsaved());
}

TEST(PrefStore, OnlyFlushedChangesSurviveAReopen) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    {
        // The block ends with changes pending, so this also checks that closing a store does not
        // flush: "a" must read 2 afterwards and not 5.
        PrefStore s(path);
        s.SetInt("a", 1);
        s.SetString("gone", "soon");
        s.SetInt("kept", 4);
        EXPECT_TRUE(s.Save());
        // Flushed: a change, a new key, a deletion.
        s.SetInt("a", 2);
        // The three sorts of change share one flush with a count of 2, so a reopened store must
        // show them together: the new value, the new key and the missing one.
        s.SetFloat("b", 3.f);
        s.DeleteKey("gone");
        EXPECT_TRUE(s.Save());
        EXPECT_EQ(s.flushCount(), 2u);
        // Not flushed: the same three, and a deleted key coming back.
        s.SetInt("a", 5);
        s.SetInt("c", 7);
        s.DeleteKey("kept");
        s.SetString("gone", "back");
    }
    PrefStore s(path);
    EXPECT_EQ(s.GetInt("a"), 2);
    EXPECT_EQ(s.GetFloat("b"), 3.f);
    EXPECT_EQ(s.GetInt("kept"), 4);
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_FALSE(s.HasKey("c"));

    // The wipe is pending like any other change. The store itself lists just "only", while another
    // reader still finds a at 2 until Save commits the wipe and the new key together.
    s.DeleteAll();
    s.SetInt("only", 1);
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"only"});
    PrefStore before(path);  // nothing flushed yet
    EXPECT_EQ(before.GetInt("a"), 2);
    EXPECT_TRUE(s.Save());
    PrefStore after(path);
    EXPECT_EQ(after.Keys(), std::vector<std::string>{"only"});
}

// A bot saves hundreds of times a second, and the log is then copied back into the file
// only now and then: a reader of the file and the next open still find every commit.
TEST(PrefStore, SavesWaitingInTheLogAreReadAndKept) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    {
        PrefStore s(path);
        for (int i = 0; i < 300; ++i) {
            s.SetInt("n", i);
            // Seven keys are rewritten in turn with 600 bytes each, so the log grows with repeated
            // versions of the same data and the newest one has to win.
            s.SetString("blob" + std::to_string(i % 7), std::string(600, static_cast<char>('a' + i % 26)));
            ASSERT_TRUE(s.Save());
        }
        std::string error;
        // The read-only copy is opened while the writer is still open, so it has to take commits
        // from the log that may not be in the main file yet. A null result means failure, with the
        // reason in error.
        auto copy = PrefStore::ReadOnly(path, error);
        ASSERT_TRUE(copy) << error;
        EXPECT_EQ(copy->GetInt("n"), 299);
    }
    PrefStore again(path);
    EXPECT_EQ(again.GetInt("n"), 299);
    // The last seven rounds, 293 to 299, touch each of the seven keys once and so hold their final
    // values. For 299 that is "blob5" with 600 times 'n', as 299 % 7 is 5 and 299 % 26 is 13.
    for (int i = 293; i < 300; ++i)
        EXPECT_EQ(again.GetString("blob" + std::to_string(i % 7)), std::string(600, static_cast<char>('a' + i % 26)));
}

// The game writes many values it already holds (a score of 0 over 0); those cost no
// commit, and a value set back over an unsaved change, a sign of zero, a kind or a wipe
// still reach the disk.
TEST(PrefStore, RewritingTheHeldValueCommitsNothingButEveryRealChangeIsSaved) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    {
        PrefStore s(path);
        s.SetInt("a", 1);
        s.SetFloat("zero", 0.f);
        s.SetInt("kind", 3);
        s.SetString("wiped", "x");
        ASSERT_TRUE(s.Save());
        // The log's size serves as a commit detector, since a commit adds to it. It must be
        // measured while the store is open, because the last close folds the log into the main
        // file and removes it.
        const auto wal = fs::file_size(path + "-wal");
        // Both values equal what is already stored, so this Save has nothing to write and still
        // returns true.
        s.SetInt("a", 1);
        s.SetString("wiped", "x");
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(fs::file_size(path + "-wal"), wal) << "a commit for nothing";

        s.SetInt("a", 2);
        s.SetInt("a", 1);  // back to the stored value while 2 waits: still a change to save
        // -0.f == 0.f is true, so a plain comparison of values would drop this change.
        s.SetFloat("zero", -0.f);
        // The number 3 is unchanged and just its kind differs, so the check for a real change has
        // to look at the kind too.
        s.SetFloat("kind", 3.f);
        ASSERT_TRUE(s.Save());
        EXPECT_GT(fs::file_size(path + "-wal"), wal);
    }
    {
        PrefStore s(path);
        EXPECT_EQ(s.GetInt("a"), 1);
        EXPECT_TRUE(std::signbit(s.GetFloat("zero")));
        EXPECT_EQ(s.KindOf("kind"), PrefStore::Kind::Float);
        // After the wipe "a" gets the very value the file still holds. Judged against the file it
        // would look unchanged and be skipped, and then be lost when the wipe is committed.
        s.DeleteAll();
        s.SetInt("a", 1);  // the wipe goes to disk with the key written again
        ASSERT_TRUE(s.Save());
    }
    PrefStore s(path);
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"a"});
    EXPECT_EQ(s.GetInt("a"), 1);
}

// flushCount counts Save calls that succeed, not commits: two calls with nothing to write still
// make 2.
TEST(PrefStore, SaveWithNothingChangedStillCountsAsAFlush) {
    TempDir dir;
    PrefStore s(dir.file("prefs.db"));
    EXPECT_TRUE(s.Save());
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.flushCount(), 2u);
}

// ---------------------------------------------------------------- foreign files -------

struct ForeignFile {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores
    // only.
    const char* name;
    // Builds the file at the given path before the store under test opens it.
    std::function<void(const std::string& path)> make;
    // Whether the store is expected to rename the file and start afresh. False means the file is
    // used where it stands, without a message.
    bool movedAside;
};
// GoogleTest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ForeignFile& f, std::ostream* os) { *os << f.name; }

class PrefStoreForeignFile : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(PrefStoreForeignFile, IsMovedAsideAndAFreshStoreWorks) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    GetParam().make(path);
    // Read before the store opens, so the file set aside can be compared byte for byte with what
    // was there.
    const std::string original = readBytes(path);

    ::testing::internal::CaptureStderr();
    {
        PrefStore s(path);
        // The capture ends right after the constructor, so err holds what opening printed and
        // nothing from later writes.
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.lastError(), "");
        auto aside = movedAside(path);
        if (GetParam().movedAside) {
            // This must be an ASSERT: the next lines index aside[0], which does not exist when
            // nothing was moved.
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readBytes(aside[0]), original);
            EXPECT_NE(err.find("moved it to " + aside[0]), std::string::npos) << err;
            // One newline means the whole event is told in a single line of the log.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_TRUE(s.Keys().empty());
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(err, "");
        }
        // Whatever was found at the path, the store must be usable afterwards; the value is saved
        // here and read again through a new store below.
        s.SetInt("fresh", 5);
        ASSERT_TRUE(s.Save());
    }
    PrefStore s(path);
    EXPECT_EQ(s.lastError(), "");
    EXPECT_EQ(s.GetInt("fresh"), 5);
}

// A store of ours, then a page of its table overwritten with garbage.
void damagedStore(const std::string& path) {
    {
        PrefStore s(path);
        // 300 values of 60 bytes come to 18000 bytes before keys and overhead, enough to spread
        // the table over several blocks of 4096.
        for (int i = 0; i < 300; ++i) s.SetString("key" + std::to_string(i), std::string(60, 'a' + i % 26));
        s.Save();
    }  // the last close folds the log into the file
    // Rows still waiting in a log could cover the bytes overwritten below and hide the damage, so
    // the log has to be gone first.
    ASSERT_FALSE(fs::exists(path + "-wal"));
    std::string bytes = readBytes(path);
    // Ensures the overwritten range lies inside the file, which must be longer than 12288 bytes.
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Bytes 4096 to 8191 are replaced by a fixed pattern. The first 4096 bytes, with SQLite's file
    // header, stay intact, so the application id and version still look right and the damage shows
    // only when the content is examined.
    for (size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = static_cast<char>((i * 7919) & 0xff);
    writeBytes(path, bytes);
}

// Each entry runs the test above once, and the lambda at the end turns the entry's name into the
// test's suffix. The empty file is the one case expected to stay in place, as there is nothing in
// it to keep.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefStoreForeignFile,
    ::testing::Values(
        ForeignFile{"GarbageBytes",
                    [](const std::string& p) {
                        // The bytes follow from the index, so each run sees the same junk. The
                        // first are 7 and 38, which is not how an SQLite file begins.
                        std::string junk;
                        for (int i = 0; i < 3000; ++i) junk.push_back(static_cast<char>((i * 31 + 7) & 0xff));
                        writeBytes(p, junk);
                    },
                    true},
        ForeignFile{"ShortText", [](const std::string& p) { writeBytes(p, "hello"); }, true},
        ForeignFile{"OtherAppsDatabase",
                    [](const std::string& p) { sql(p, "CREATE TABLE scores(name TEXT, points INTEGER);"); }, true},
        ForeignFile{"OurTableWrongApplicationId",
                    [](const std::string& p) {
                        // The table has the right name but the id is 1234: a matching name is not
                        // enough for the file to count as ours.
                        sql(p,
                            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                            "ivalue INTEGER, fvalue REAL, tvalue TEXT) WITHOUT ROWID;"
                            "PRAGMA application_id = 1234; PRAGMA user_version = 1;");
                    },
                    true},
        ForeignFile{"OurIdButNoTable",
                    [](const std::string& p) {
                        { PrefStore s(p); }
                        // The reverse case: the store created the file and marked it, then its
                        // table is dropped, so the mark alone is not enough either.
                        sql(p, "DROP TABLE prefs; CREATE TABLE other(x);");
                    },
                    true},
        ForeignFile{"DamagedPage", damagedStore, true},
        ForeignFile{"EmptyFile", [](const std::string& p) { writeBytes(p, ""); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A later game's store is the player's profile, not damage: an older game leaves it
// where it is, unchanged, and plays on in memory.
TEST(PrefStore, NewerSchemaVersionIsLeftAsItIs) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    {
        PrefStore s(path);
        s.SetInt("x", 1);
        ASSERT_TRUE(s.Save());
    }
    // Raising the version after the store has closed gives a file that is ours in all but that
    // number. The bytes for the later comparison are read after this change.
    sql(path, "PRAGMA user_version = 2;");
    const std::string original = readBytes(path);
    ::testing::internal::CaptureStderr();
    {
        PrefStore s(path);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("newer version"), std::string::npos) << err;
        EXPECT_TRUE(movedAside(path).empty());
        s.SetInt("x", 7);
        s.Save();
        // The change stays in memory and is still reported as unsaved, so a caller can tell it did
        // not reach the file.
        EXPECT_TRUE(s.unsaved());
    }
    // Compared after the store has closed, so a write made while closing would show as well.
    EXPECT_EQ(readBytes(path), original);
}

TEST(PrefStore, StaleLogOfAMovedFileIsNotReplayedOntoTheFreshOne) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    writeBytes(path, std::string(4096, 'z'));
    // A log is tied to its database by name alone here. Left behind after the main file is moved,
    // it would lie next to the fresh file under the name SQLite looks for.
    writeBytes(path + "-wal", std::string(8192, 'w'));
    ::testing::internal::CaptureStderr();
    PrefStore s(path);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.lastError(), "");
    // The helper skips "-wal" names, so the count is 1 whether or not the log was moved along.
    EXPECT_EQ(movedAside(path).size(), 1u);
    s.SetInt("k", 1);
    EXPECT_TRUE(s.Save());
}

// ---------------------------------------------------------------- failures ------------

TEST(PrefStore, UnwritableFolderRunsInMemory) {
    TempDir dir;
    // A regular file in place of a folder makes creating the path fail for root too, whom missing
    // write permission would not stop.
    writeBytes(dir.file("plainfile"), "x");
    const std::string path = dir.file("plainfile/sub/prefs.db");  // a file where a folder must be
    ::testing::internal::CaptureStderr();
    PrefStore s(path);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The reason stays in lastError, yet the store goes on working: Save returns true below and
    // the value can be read back.
    EXPECT_NE(s.lastError(), "");
    EXPECT_NE(err.find("in memory"), std::string::npos) << err;
    s.SetInt("k", 3);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.GetInt("k"), 3);
    EXPECT_EQ(readBytes(dir.file("plainfile")), "x");
}

TEST(PrefStore, FlushRefusedKeepsChangesAndRetries) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    PrefStore s(path);
    s.SetInt("a", 1);
    ASSERT_TRUE(s.Save());

    // Another writer holds the file's write lock longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for its first
    // write and block nobody.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s.SetInt("a", 2);
    s.SetInt("b", 3);
    ::testing::internal::CaptureStderr();
    // Returns false only after the store has waited for the lock, so this test lasts at least that
    // long.
    EXPECT_FALSE(s.Save());
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(s.lastError(), "");
    // A refused flush is not counted, and the new values stay readable in memory.
    EXPECT_EQ(s.flushCount(), 1u);
    EXPECT_EQ(s.GetInt("a"), 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Neither value is set again after the lock is released, so this Save has to write the changes
    // kept from the refused one. Its success also clears lastError.
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.lastError(), "");
    PrefStore reader(path);
    EXPECT_EQ(reader.GetInt("a"), 2);
    EXPECT_EQ(reader.GetInt("b"), 3);
}

// EXPECT_DEATH runs the call in a child process and matches the pattern against its stderr, so the
// message must name setCurrent.
TEST(PrefStoreDeathTest, CurrentWithoutAStoreSaysWhatToDo) {
    PrefStore::setCurrent(nullptr);
    EXPECT_DEATH(PrefStore::current(), "setCurrent");
}

// A store that is current must withdraw itself when destroyed. Otherwise current() would return a
// reference to freed memory instead of ending with a message.
TEST(PrefStoreDeathTest, DestroyedCurrentStoreIsUnset) {
    auto s = std::make_unique<PrefStore>();
    PrefStore::setCurrent(s.get());
    EXPECT_EQ(&PrefStore::current(), s.get());
    s.reset();
    EXPECT_DEATH(PrefStore::current(), "no preference store");
}

// ---------------------------------------------------------------- kill -9 -------------

namespace {

// Runs `body` in a child process that reports through `fd`; returns its pid.
template <class F>
pid_t spawn(int fds[2], F body) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a pid.
    EXPECT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The child leaves through _exit right after the body, so it neither goes on with the
        // parent's tests nor flushes output buffers copied by fork.
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // With the parent's copy of the write end closed, reads from fds[0] reach end of file once the
    // child is dead; otherwise a loop that drains the pipe would wait forever. The caller has to
    // close fds[0].
    return pid;
}

// SIGKILL cannot be caught, so no destructor or exit handler runs in the child. Waiting for it
// also makes sure its file locks are gone before the test reopens the store.
void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that left through _exit, with code 2 for a failed report or 3 for a refused Save,
    // was not ended by the signal and fails here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;
}

// Loops because read may deliver fewer bytes than asked. Returns false at end of file or on an
// error, and out may then hold part of a value, so callers use it after true only.
bool readInt(int fd, std::int32_t& out) {
    size_t got = 0;
    char* p = reinterpret_cast<char*>(&out);
    while (got < sizeof out) {
        ssize_t n = ::read(fd, p + got, sizeof out - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TEST(PrefStoreKill, UnflushedWritesOfAKilledProcessAreLost) {
    TempDir dir;
    const std::string path = dir.file("prefs.db");
    int fds[2];
    pid_t pid = spawn(fds, [&](int out) {
        PrefStore s(path);
        s.SetInt("key", 1);
        s.Save();
        s.SetInt("key", 2);
        for (int i = 0; i < 200; ++i) s.SetString("other" + std::to_string(i), "v");
        // The report is sent after the unflushed writes, so the kill cannot come before them.
        std::int32_t ready = 1;
        if (::write(out, &ready, sizeof ready) != sizeof ready) ::_exit(2);
        // Keeps the store open and its changes pending until the signal; leaving the body would
        // close the store in the normal way.
        for (;;) ::pause();
    });
    std::int32_t ready = 0;
    ASSERT_TRUE(readInt(fds[0], ready));
    killAndReap(pid);
    ::close(fds[0]);

    PrefStore s(path);
    EXPECT_EQ(s.lastError(), "");
    EXPECT_EQ(s.GetInt("key"), 1);
    // None of the 200 "other" keys may appear, and "key" must hold 1 and not the pending 2.
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"key"});
}

// A child flushes generation after generation (every key of a generation holds the same
// value N) and reports each N once committed; it is killed at a different moment each
// round. The reopened store must hold one whole generation, the last reported or the one
// being committed at the kill.
TEST(PrefStoreKill, KillDuringFlushesLeavesOneWholeGeneration) {
    // Makes each commit wide: 60 fill keys plus a, f, s, b and c are 65 rows, which gives a
    // half-written commit many places to show.
    constexpr int kFill = 60;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::string path = dir.file("prefs.db");
        int fds[2];
        pid_t pid = spawn(fds, [&](int out) {
            PrefStore s(path);
            for (std::int32_t n = 1;; ++n) {
                s.SetInt("a", n);
                for (int i = 0; i < kFill; ++i) s.SetInt("fill" + std::to_string(i), n);
                s.SetFloat("f", static_cast<float>(n));
                s.SetString("s", std::to_string(n));
                s.SetInt("b", n);
                s.SetInt("c", n);
                if (!s.Save()) ::_exit(3);
                // Reported after Save has returned, so a number in the pipe stands for a commit
                // that must survive the kill.
                if (::write(out, &n, sizeof n) != sizeof n) ::_exit(2);
                // Leaves a marker pending between flushes; the next round overwrites it before
                // saving. If it ever reached the file, "a" would be negative and the check below
                // would fail.
                s.SetInt("a", -n);  // never flushed on its own
            }
        });
        std::int32_t last = 0;
        // Waiting for the first report makes sure one generation is committed before the delay
        // starts.
        ASSERT_TRUE(readInt(fds[0], last));
        // The delay grows from 300 microseconds in round 0 to 19000 in round 11, so the kills fall
        // at different points of the child's work.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 1700));
        killAndReap(pid);
        // Reports written before the kill are still in the pipe. Reading to its end leaves the
        // newest one in last.
        for (std::int32_t n; readInt(fds[0], n);) last = n;
        ::close(fds[0]);

        PrefStore s(path);
        ASSERT_EQ(s.lastError(), "");
        std::int32_t a = s.GetInt("a", -999);
        // last + 1 is valid too: the child may have committed that generation and died before
        // reporting it.
        EXPECT_TRUE(a == last || a == last + 1) << "a=" << a << " last reported=" << last;
        // The remaining keys are compared with "a" and not with last, since what matters is that
        // they come from the same commit.
        EXPECT_EQ(s.GetInt("b", -999), a);
        EXPECT_EQ(s.GetInt("c", -999), a);
        EXPECT_EQ(s.GetFloat("f", -999.f), static_cast<float>(a));
        EXPECT_EQ(s.GetString("s", "none"), std::to_string(a));
        for (int i = 0; i < kFill; ++i) EXPECT_EQ(s.GetInt("fill" + std::to_string(i), -999), a) << i;
        EXPECT_EQ(s.Keys().size(), kFill + 5u);
    }
}
