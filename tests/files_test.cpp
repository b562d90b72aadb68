// Tests of whole-file text in the data folder (round trip, replacing, names that would
// leave the folder, a folder made on demand, no temporary file left behind) and of the
// host's filter on the addresses it opens.
// Depends on: engine/files, engine/host, GoogleTest.
#include "engine/files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/host.hpp"
#include "engine/log.hpp"

namespace fs = std::filesystem;
namespace files = eng::files;

namespace {

// Each test gets its own temporary directory, with the data folder as a child that does not exist
// yet. The data path is shared by the whole process, so it is saved here and put back in TearDown.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/files_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        saved_ = files::persistentDataPath();
        files::setPersistentDataPath(dir_ + "/data");  // not there yet
    }
    void TearDown() override {
        files::setPersistentDataPath(saved_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Sorted because directory_iterator gives no fixed order. It throws if the folder is missing,
    // so call it only after a successful write.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir_ + "/data")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir_, saved_;
};

}  // namespace

TEST_F(Files, WriteThenReadWithOrWithoutTheLeadingSlash) {
    EXPECT_FALSE(files::Exists("/PlayerSave.json"));
    EXPECT_EQ(files::ReadAllText("/PlayerSave.json"), std::nullopt);
    ASSERT_TRUE(files::WriteAllText("/PlayerSave.json", "{\"a\":1}"));
    EXPECT_TRUE(files::Exists("/PlayerSave.json"));
    EXPECT_TRUE(files::Exists("PlayerSave.json"));
    EXPECT_EQ(files::ReadAllText("PlayerSave.json"), "{\"a\":1}");

    // The explicit length keeps all 5 bytes; without it the string would stop at the NUL after
    // "x". It is also shorter than the 7 bytes already in the file, so a stale tail would show.
    const std::string binary("x\0y\n\xff", 5);
    ASSERT_TRUE(files::WriteAllText("/PlayerSave.json", binary));
    EXPECT_EQ(files::ReadAllText("/PlayerSave.json"), binary);
    // An empty file reads as "", while a missing one reads as nullopt.
    ASSERT_TRUE(files::WriteAllText("/PlayerSavetime.json", ""));
    EXPECT_EQ(files::ReadAllText("/PlayerSavetime.json"), "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"PlayerSave.json", "PlayerSavetime.json"}));  // no leftovers

    EXPECT_TRUE(files::Delete("/PlayerSave.json"));
    EXPECT_FALSE(files::Exists("/PlayerSave.json"));
    EXPECT_FALSE(files::Delete("/PlayerSave.json"));
}

TEST_F(Files, NamesThatLeaveTheFolderAreRefused) {
    // This write also creates the data folder, so "../outside.json" would resolve to the real file
    // made next.
    ASSERT_TRUE(files::WriteAllText("/inside.json", "in"));
    std::ofstream(dir_ + "/outside.json") << "out";
    eng::log::SetEnabled(true);
    // "x..json" would stay inside the folder but is still refused: the rule is stricter than
    // resolving the path.
    for (const char* name :
         {"/../outside.json", "../outside.json", "/sub/x.json", "a/b", "//x", "/", "", "..", "/.", "x..json"}) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(files::WriteAllText(name, "bad"));
        EXPECT_EQ(files::ReadAllText(name), std::nullopt);
        EXPECT_FALSE(files::Exists(name));
        EXPECT_FALSE(files::Delete(name));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    }
    std::ifstream in(dir_ + "/outside.json");
    std::string text;
    in >> text;
    // An overwritten or deleted file would leave other text or none here.
    EXPECT_EQ(text, "out");
    EXPECT_EQ(entries(), std::vector<std::string>{"inside.json"});
}

TEST_F(Files, AFolderThatCannotBeMadeFailsTheWrite) {
    std::ofstream(dir_ + "/plain") << "x";
    // The parent is a regular file, so creating the folder fails even for root, which permission
    // bits would not ensure.
    files::setPersistentDataPath(dir_ + "/plain/data");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(files::WriteAllText("/PlayerSave.json", "{}"));
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(files::ReadAllText("/PlayerSave.json"), std::nullopt);
}

// Only web addresses leave the game; anything else (a file, a script, a command) is refused
// before it reaches the desktop's opener.
TEST(Host, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/app", true}, {"http://example.com", true},  {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},    {"HTTP://example.com", false}, {"", false},
        {" http://example.com", false},    {"ftp://example.com", false},  {"httpx://example.com", false},
    };
    std::vector<std::string> reached;
    eng::host::Actions a;
    a.openUrl = [&](const std::string& u) { reached.push_back(u); };
    eng::host::setActions(a);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        // Cleared so that the count below belongs to this address alone.
        reached.clear();
        EXPECT_EQ(eng::host::OpenURL(k.url), k.opened);
        EXPECT_EQ(reached.size(), k.opened ? 1u : 0u);
    }
    // The action holds a reference to the local vector, so it is replaced before that vector goes
    // away.
    eng::host::setActions({});
}
