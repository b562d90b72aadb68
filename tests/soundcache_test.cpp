// Tests of the disk cache of made sounds, through real files in a temporary folder: a
// sound made once is read back identical by the next start, a damaged or outdated file
// is refused for its fault, made again and written over, a changed recipe is made anew,
// and a folder that cannot be written still gives every sound.
// Depends on: engine/soundcache, engine/synth, game/shell/audio/GameSounds, GoogleTest.
#include "engine/soundcache.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/synth.hpp"
#include "game/shell/audio/GameSounds.hpp"

namespace fs = std::filesystem;
namespace synth = eng::synth;
namespace soundcache = eng::soundcache;
using soundcache::Fault;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class SoundCache : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameSounds();
        char tmpl[] = "/tmp/soundcache_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        folder_ = dir_ + "/data/sounds";  // not there yet: made by the first write
        synth::SetCacheFolder(folder_);
    }
    void TearDown() override {
        synth::SetCacheFolder("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return folder_ + "/" + name + ".pcm"; }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(folder_, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir_, folder_;
};

TEST_F(SoundCache, ASoundMadeOnceIsReadBackIdenticalOnTheNextStart) {
    const std::vector<std::string> names = {"button", "bomb", "lineClear3"};
    for (const auto& name : names) {
        synth::Source how = synth::Source::Loaded;
        const eng::Sound first = synth::MakeOrLoad(name, &how);
        EXPECT_EQ(how, synth::Source::Made) << name;
        ASSERT_FALSE(first.empty()) << name;
    }
    // One file a sound, and no temporary file left behind.
    EXPECT_EQ(entries(), (std::vector<std::string>{"bomb.pcm", "button.pcm", "lineClear3.pcm"}));
    const synth::CacheCounts before = synth::Counts();
    for (const auto& name : names) {
        synth::Source how = synth::Source::Made;
        const eng::Sound again = synth::MakeOrLoad(name, &how);
        EXPECT_EQ(how, synth::Source::Loaded) << name;
        EXPECT_EQ(again.samples(), synth::Generate(name).samples()) << name;
        EXPECT_EQ(again.name, name);
    }
    const synth::CacheCounts after = synth::Counts();
    EXPECT_EQ(after.made, before.made);
    EXPECT_EQ(after.loaded, before.loaded + 3);
}

// Each damage is refused for its own fault; the sound is made again, identical to a
// fresh one, and the file written over is whole again. Damage costs one log line; a
// file made from another recipe or synthesiser is simply made anew, silently.
struct Damage {
    const char* what;
    Fault fault;
    int logLines;
    std::function<std::string(const std::string& bytes, std::uint64_t key)> apply;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

std::string flip(std::string b, std::size_t at) {
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
}

const Damage kDamages[] = {
    {"empty", Fault::Short, 1, [](const std::string&, std::uint64_t) { return std::string(); }},
    {"cut inside the header", Fault::Short, 1, [](const std::string& b, std::uint64_t) { return b.substr(0, 20); }},
    {"cut in the samples", Fault::WrongLength, 1,
     [](const std::string& b, std::uint64_t) { return b.substr(0, b.size() / 2 + 1); }},
    {"bytes after the samples", Fault::WrongLength, 1,
     [](const std::string& b, std::uint64_t) { return b + std::string(4, '\0'); }},
    {"header counts fewer samples", Fault::WrongLength, 1,
     [](const std::string& b, std::uint64_t) {
         std::string d = b;
         d[32] = static_cast<char>(d[32] - 2);
         return d;
     }},
    {"not a sound file", Fault::BadHeader, 1, [](const std::string& b, std::uint64_t) { return flip(b, 0); }},
    {"another file version", Fault::BadHeader, 1, [](const std::string& b, std::uint64_t) { return flip(b, 8); }},
    {"another sample rate", Fault::BadHeader, 1, [](const std::string& b, std::uint64_t) { return flip(b, 13); }},
    {"a sample changed", Fault::BadChecksum, 1,
     [](const std::string& b, std::uint64_t) { return flip(b, soundcache::kHeaderBytes + (b.size() - 48) / 2); }},
    {"the last byte changed", Fault::BadChecksum, 1,
     [](const std::string& b, std::uint64_t) { return flip(b, b.size() - 1); }},
    {"the checksum changed", Fault::BadChecksum, 1, [](const std::string& b, std::uint64_t) { return flip(b, 45); }},
    {"made by another synthesiser version", Fault::WrongKey, 0,
     [](const std::string& b, std::uint64_t key) {
         std::vector<std::int16_t> pcm((b.size() - soundcache::kHeaderBytes) / 2);
         std::memcpy(pcm.data(), b.data() + soundcache::kHeaderBytes, pcm.size() * 2);
         return soundcache::Encode(key + 1, pcm);
     }},
};

class DamagedSoundFile : public SoundCache, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSoundFile, IsRefusedMadeAgainAndWrittenOver) {
    const Damage& d = GetParam();
    const std::string name = "blockPlace";
    synth::MakeOrLoad(name);
    const std::string whole = readBytes(file(name));
    ASSERT_GT(whole.size(), soundcache::kHeaderBytes);
    std::uint64_t key = 0;  // the key the game files this sound under
    std::memcpy(&key, whole.data() + 24, 8);
    writeBytes(file(name), d.apply(whole, key));

    std::vector<std::int16_t> pcm;
    EXPECT_EQ(soundcache::ReadFile(file(name), key, pcm), d.fault);
    EXPECT_TRUE(pcm.empty());

    testing::internal::CaptureStderr();
    synth::Source how = synth::Source::Loaded;
    const eng::Sound remade = synth::MakeOrLoad(name, &how);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(how, synth::Source::Made);
    EXPECT_EQ(remade.samples(), synth::Generate(name).samples());
    EXPECT_EQ(lines(err), d.logLines) << err;
    EXPECT_EQ(readBytes(file(name)), whole) << "the file was not written over";
    EXPECT_EQ(entries(), std::vector<std::string>{"blockPlace.pcm"});
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSoundFile, ::testing::ValuesIn(kDamages), [](const auto& info) {
    std::string n = info.param.what;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

// A recipe that changes (a new version of the game) is made anew, not read back as it
// was, although its file is whole.
TEST_F(SoundCache, AChangedRecipeIsMadeAnew) {
    static double hz = 660;
    synth::Register("cacheTestTone", synth::Kind::Effect, [] {
        synth::Score sc;
        sc.add(synth::tone(synth::Wave::Triangle, 0, 0.05, hz, 0.5f));
        return sc;
    });
    const eng::Sound first = synth::MakeOrLoad("cacheTestTone");
    hz = 440;
    synth::Source how = synth::Source::Loaded;
    const eng::Sound second = synth::MakeOrLoad("cacheTestTone", &how);
    EXPECT_EQ(how, synth::Source::Made);
    EXPECT_NE(second.samples(), first.samples());
    EXPECT_EQ(second.samples(), synth::Generate("cacheTestTone").samples());
    how = synth::Source::Made;
    EXPECT_EQ(synth::MakeOrLoad("cacheTestTone", &how).samples(), second.samples());
    EXPECT_EQ(how, synth::Source::Loaded);
}

// As root no permission bit stops a write, so the folder is made impossible instead: its
// place is taken by a plain file. Every sound is still there, made in memory, and the
// run says so once.
TEST_F(SoundCache, AFolderThatCannotBeWrittenStillGivesEverySound) {
    fs::create_directories(dir_ + "/data");
    writeBytes(folder_, "not a folder");
    testing::internal::CaptureStderr();
    for (const char* name : {"button", "star", "combo"}) {
        synth::Source how = synth::Source::Loaded;
        const eng::Sound s = synth::MakeOrLoad(name, &how);
        EXPECT_EQ(how, synth::Source::Made) << name;
        EXPECT_EQ(s.samples(), synth::Generate(name).samples()) << name;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("play from memory"), std::string::npos) << err;
    EXPECT_EQ(readBytes(folder_), "not a folder");
}

// The same through the device's path (Get): the deferred sound reads the cache.
TEST_F(SoundCache, TheSoundsTheDevicePlaysComeFromTheCache) {
    // A sound of its own, so that no other test of this process has made it already.
    synth::Register("cacheTestSweep", synth::Kind::Effect, [] {
        synth::Score sc;
        synth::Voice v = synth::tone(synth::Wave::Saw, 0, 0.04, 300, 0.5f);
        v.f1 = 900;
        v.glide = 0.04;
        sc.add(v);
        return sc;
    });
    synth::MakeOrLoad("cacheTestSweep");
    const synth::CacheCounts before = synth::Counts();
    EXPECT_EQ(synth::Get("cacheTestSweep").samples(), synth::Generate("cacheTestSweep").samples());
    EXPECT_EQ(synth::Counts().loaded, before.loaded + 1);
    EXPECT_EQ(synth::Counts().made, before.made);
}

}  // namespace
