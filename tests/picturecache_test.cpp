// The picture cache through real files in a temporary folder: the pictures a start
// painted are read back identical by the next start, which paints none of them; a
// damaged, foreign or outdated file is refused for its fault, the pictures are painted
// again and the file written over; a picture given another painter is never taken from
// the cache nor written to it.
// Depends on: engine/picturecache, engine/res, engine/soundcache (the checksum), GoogleTest.
#include "engine/picturecache.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/res.hpp"
#include "engine/soundcache.hpp"

namespace fs = std::filesystem;
namespace pc = eng::picturecache;
using pc::Fault;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
void put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
void put64(std::string& s, std::size_t at, std::uint64_t v) { std::memcpy(s.data() + at, &v, 8); }
// The checksum of a file whose bytes were edited on purpose, made right again.
void reseal(std::string& s) { put64(s, s.size() - 8, eng::soundcache::Checksum(s.data(), s.size() - 8, 0)); }

class PictureCache : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/picturecache_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = dir_ + "/pictures.cache";
    }
    void TearDown() override {
        eng::res::UsePictureCache("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A start: the three pictures registered anew (as a new process would), the cache
    // opened, the pictures loaded in the start's batch and painted; then the cache saved.
    struct Start {
        int painted = 0, read = 0, written = 0;
        bool saved = false;
        std::string fault;
        std::vector<std::vector<std::uint32_t>> pixels;
    };
    Start start(std::uint32_t shade = 0) {
        auto calls = std::make_shared<std::atomic<int>>(0);
        const char* paths[] = {"CacheTest/a", "CacheTest/b", "CacheTest/c"};
        for (int i = 0; i < 3; ++i)
            eng::res::RegisterDeferredSprite(paths[i], 4 + i, 3, [calls, i, shade] {
                ++*calls;
                return std::vector<std::uint32_t>(static_cast<size_t>((4 + i) * 3), 0xFF000000u + shade + i);
            });
        eng::res::UsePictureCache(file_);
        std::vector<eng::SpritePtr> sprites;
        {
            eng::res::PaintBatch batch;
            for (const char* p : paths) sprites.push_back(eng::res::LoadSprite(p));
        }
        eng::res::FinishPainting();
        const bool saved = eng::res::SavePictureCache();
        const eng::res::PictureCounts after = eng::res::PictureCacheCounts();
        Start s;
        s.saved = saved;
        s.painted = calls->load();
        s.read = after.read;
        s.written = after.written;
        s.fault = after.fault;
        for (auto& sp : sprites) s.pixels.push_back(sp->pixels);
        return s;
    }
    std::string dir_, file_;
};

TEST_F(PictureCache, AStartsPicturesAreReadBackByTheNextStartAndNotPaintedAgain) {
    ASSERT_NE(pc::KeyOfThisBuild(), 0u) << "the test build has a build id";
    const Start first = start();
    EXPECT_EQ(first.fault, "missing");
    EXPECT_EQ(first.painted, 3);
    EXPECT_EQ(first.read, 0);
    EXPECT_EQ(first.written, 1);
    EXPECT_TRUE(first.saved);
    ASSERT_TRUE(fs::exists(file_));
    EXPECT_EQ(fs::directory_iterator(dir_)->path(), fs::path(file_)) << "no temporary file left behind";

    const Start second = start();
    EXPECT_EQ(second.fault, "whole");
    EXPECT_EQ(second.painted, 0);
    EXPECT_EQ(second.read, 3);
    EXPECT_EQ(second.written, 0) << "nothing new to write";
    EXPECT_EQ(second.pixels, first.pixels);
}

TEST_F(PictureCache, ABadFileIsRefusedForItsFaultAndWrittenAgain) {
    start();
    const std::string good = readBytes(file_);
    const std::uint64_t key = pc::KeyOfThisBuild();
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        Fault fault;
    };
    const Case cases[] = {
        {"cut inside the header", [](std::string s) { return s.substr(0, 20); }, Fault::Short},
        {"cut inside an entry", [](std::string s) { return s.substr(0, s.size() - 20); }, Fault::BadEntries},
        {"another format",
         [](std::string s) {
             s[0] = 'X';
             return s;
         },
         Fault::BadHeader},
        {"another version",
         [](std::string s) {
             put32(s, 8, pc::kFileVersion + 1);
             return s;
         },
         Fault::BadHeader},
        {"another build",
         [key](std::string s) {
             put64(s, 16, key ^ 2);
             return s;
         },
         Fault::WrongKey},
        {"a pixel changed",
         [](std::string s) {
             s[s.size() - 12] ^= 1;
             return s;
         },
         Fault::BadChecksum},
        {"one entry more than there are",
         [](std::string s) {
             put32(s, 12, 4);
             reseal(s);
             return s;
         },
         Fault::BadEntries},
        {"an entry larger than the file",
         [](std::string s) {
             put32(s, pc::kHeaderBytes + 4, 5000);  // the first entry's width
             reseal(s);
             return s;
         },
         Fault::BadEntries},
        {"empty", [](std::string) { return std::string(); }, Fault::Short},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file_, c.damage(good));
        pc::Pictures read;
        EXPECT_EQ(pc::ReadFile(file_, key, read), c.fault);
        EXPECT_TRUE(read.empty());
        // A start on it paints every picture and writes the file again, whole.
        const Start s = start();
        EXPECT_EQ(s.fault, pc::Describe(c.fault));
        EXPECT_EQ(s.painted, 3);
        EXPECT_EQ(s.written, 1);
        EXPECT_TRUE(s.saved);
        EXPECT_EQ(readBytes(file_), good);
    }
    // A folder in the file's place cannot be read, nor written: the start paints.
    fs::remove(file_);
    fs::create_directory(file_);
    const Start s = start();
    EXPECT_EQ(s.fault, pc::Describe(Fault::Unreadable));
    EXPECT_EQ(s.painted, 3);
    EXPECT_FALSE(s.saved) << "the write failed, and says so";
    EXPECT_TRUE(fs::is_directory(file_));
}

// A picture whose painter changed since the file was written (an option's look, say) is
// painted by its new painter, and what the file holds for it is never used.
TEST_F(PictureCache, ARepaintedPictureIsNeitherReadNorWritten) {
    start();
    eng::res::RegisterDeferredSprite("CacheTest/a", 4, 3, [] { return std::vector<std::uint32_t>(12, 1); });
    eng::res::UsePictureCache(file_);
    ASSERT_TRUE(eng::res::RepaintSprite("CacheTest/a", [] { return std::vector<std::uint32_t>(12, 7); }));
    eng::SpritePtr a;
    {
        eng::res::PaintBatch batch;
        a = eng::res::LoadSprite("CacheTest/a");
    }
    eng::res::FinishPainting();
    EXPECT_EQ(a->pixels, std::vector<std::uint32_t>(12, 7));
    // A picture repainted after the start loaded it is left out of the file.
    const Start again = start();
    EXPECT_EQ(again.read, 3);
    ASSERT_TRUE(eng::res::RepaintSprite("CacheTest/b", [] { return std::vector<std::uint32_t>(15, 9); }));
    EXPECT_TRUE(eng::res::SavePictureCache());
    pc::Pictures read;
    ASSERT_EQ(pc::ReadFile(file_, pc::KeyOfThisBuild(), read), Fault::None);
    EXPECT_EQ(read.count("CacheTest/b"), 0u);
    EXPECT_EQ(read.count("CacheTest/a"), 1u);
}

}  // namespace
