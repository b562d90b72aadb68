// Tests of the sound layer: the synthesised effects and music loops (audible, unclipped,
// silent at the edges, loops that join cleanly, distinct), the WAV writer, the silent
// device's records, the process-wide device, and the SDL_mixer device on SDL's dummy
// audio driver (plus its fall-back to silence).
// Depends on: engine/audio, engine/synth, engine/sdl/MixerAudio, game/shell/audio/GameSounds,
// GoogleTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.hpp"
#include "engine/sdl/MixerAudio.hpp"
#include "engine/synth.hpp"
#include "game/shell/audio/GameSounds.hpp"

namespace {

using eng::Sound;
namespace synth = eng::synth;

constexpr double kFullScale = 32767.0;

// The sounds tested here are the game's, registered once for the test binary as the game
// registers them at start.
class GameSoundsEnvironment : public testing::Environment {
public:
    void SetUp() override { RegisterGameSounds(); }
};
testing::Environment* const kGameSounds = testing::AddGlobalTestEnvironment(new GameSoundsEnvironment);

double peakOf(const Sound& s) {
    int p = 0;
    for (std::int16_t v : s.samples()) p = std::max(p, std::abs(static_cast<int>(v)));
    return p / kFullScale;
}
double rmsOf(const Sound& s) {
    double acc = 0;
    for (std::int16_t v : s.samples()) acc += static_cast<double>(v) * v;
    return s.samples().empty() ? 0 : std::sqrt(acc / s.samples().size()) / kFullScale;
}
double dbfs(double x) { return 20 * std::log10(x); }

// Sign changes per second on the left channel: a rough brightness measure.
double zeroCrossingRate(const Sound& s) {
    const auto& x = s.samples();
    int crossings = 0;
    for (std::size_t i = 2; i < x.size(); i += 2)
        if ((x[i - 2] < 0) != (x[i] < 0)) ++crossings;
    return crossings / s.seconds();
}

TEST(Synth, EveryEffectIsAudibleUnclippedAndStartsAndEndsOnSilence) {
    for (const auto& name : synth::EffectNames()) {
        SCOPED_TRACE(name);
        const Sound& s = synth::Get(name);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.name, name);
        EXPECT_EQ(s.samples().size() % 2, 0u);
        EXPECT_GT(s.seconds(), 0.03);
        EXPECT_LT(s.seconds(), 2.5);              // effects stay short
        EXPECT_NEAR(dbfs(peakOf(s)), -6.0, 0.3);  // normalised, far from clipping
        EXPECT_GT(dbfs(rmsOf(s)), -40.0);         // not silent
        const auto& x = s.samples();
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, x.size() - 2, x.size() - 1})
            EXPECT_LT(std::abs(x[i]), 0.01 * kFullScale) << "sample " << i;
    }
}

TEST(Synth, MusicLoopsAreTheRightLengthAndJoinWithoutAClick) {
    for (const auto& name : synth::MusicNames()) {
        SCOPED_TRACE(name);
        const Sound& s = synth::Get(name);
        ASSERT_FALSE(s.empty());
        EXPECT_GE(s.seconds(), 8.0);
        EXPECT_LE(s.seconds(), 16.0);
        EXPECT_NEAR(dbfs(peakOf(s)), -9.0, 0.3);
        EXPECT_GT(dbfs(rmsOf(s)), -35.0);
        // Played on repeat the last frame is followed by the first: that step must look
        // like any other step of the loop (a cut tail or filter reset would stand out).
        const auto& x = s.samples();
        const std::size_t n = s.frames();
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<int> steps;
            steps.reserve(n);
            for (std::size_t i = 1; i < n; ++i) steps.push_back(std::abs(x[2 * i + ch] - x[2 * (i - 1) + ch]));
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            const int p99 = steps[steps.size() * 99 / 100];
            const int junction = std::abs(x[ch] - x[2 * (n - 1) + ch]);
            EXPECT_LE(junction, p99) << "channel " << ch;
        }
        // Sound from the very first frames on: the tails of the end carry over.
        double early = 0;
        for (std::size_t i = 0; i < 2 * 2205; ++i) early = std::max(early, std::abs(x[i]) / kFullScale);
        EXPECT_GT(early, 0.002);
    }
}

TEST(Synth, EverySoundIsDistinct) {
    std::vector<std::string> names = synth::EffectNames();
    names.insert(names.end(), synth::MusicNames().begin(), synth::MusicNames().end());
    std::set<std::vector<std::int16_t>> seen;
    for (const auto& name : names) EXPECT_TRUE(seen.insert(synth::Get(name).samples()).second) << name;
}

TEST(Synth, LineClearsGetLongerAndBrighterWithEachLine) {
    for (int n = 1; n < 4; ++n) {
        const Sound& a = synth::Get("lineClear" + std::to_string(n));
        const Sound& b = synth::Get("lineClear" + std::to_string(n + 1));
        SCOPED_TRACE(n);
        EXPECT_GT(b.seconds(), a.seconds());
        EXPECT_GT(zeroCrossingRate(b), zeroCrossingRate(a));
    }
}

TEST(Synth, GetKeepsOneCopyAndUnknownNamesPlayNothing) {
    const Sound& a = synth::Get("star");
    EXPECT_EQ(&a, &synth::Get("star"));
    EXPECT_EQ(a.samples(), synth::Generate("star").samples());  // deterministic

    EXPECT_FALSE(synth::Has("noSuchSound"));
    const Sound& none = synth::Get("noSuchSound");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.name, "noSuchSound");
    EXPECT_EQ(none.frames(), 0u);
}

TEST(Synth, PreloadMakesTheSameSoundsOnItsThreads) {
    std::vector<std::string> names = synth::EffectNames();
    names.insert(names.end(), synth::MusicNames().begin(), synth::MusicNames().end());
    const std::vector<Sound> all = synth::GenerateAll();
    ASSERT_EQ(all.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].samples(), synth::Get(names[i]).samples()) << names[i];
    }
    const Sound* menu = &synth::Get("musicMenu");
    synth::Preload();  // everything is made already: nothing changes
    EXPECT_EQ(menu, &synth::Get("musicMenu"));
}

std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint16_t le16(const std::vector<char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

TEST(Synth, WavFileHoldsTheSoundAsStereoPcm) {
    auto dir = std::filesystem::temp_directory_path() / ("audio_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Sound& s = synth::Get("bomb");
    const auto path = (dir / "bomb.wav").string();
    ASSERT_TRUE(synth::WriteWav(s, path));

    std::ifstream f(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.data(), 4), "RIFF");
    EXPECT_EQ(std::string(b.data() + 8, 4), "WAVE");
    EXPECT_EQ(std::string(b.data() + 12, 4), "fmt ");
    EXPECT_EQ(le16(b, 20), 1);  // PCM
    EXPECT_EQ(le16(b, 22), 2);  // stereo
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le16(b, 34), 16);  // bits
    EXPECT_EQ(std::string(b.data() + 36, 4), "data");
    const std::uint32_t bytes = le32(b, 40);
    EXPECT_EQ(bytes, s.samples().size() * 2);
    EXPECT_EQ(le32(b, 4), 36 + bytes);
    ASSERT_EQ(b.size(), 44u + bytes);

    // Read back: same length, same peak, not silent.
    int peak = 0;
    for (std::size_t i = 44; i < b.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<std::int16_t>(le16(b, i))));
    EXPECT_NEAR(bytes / 4.0 / 44100.0, s.seconds(), 1e-9);
    EXPECT_NEAR(peak / kFullScale, synth::kEffectPeak, 0.002);

    EXPECT_FALSE(synth::WriteWav(s, (dir / "missing" / "x.wav").string()));
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- devices -----------

TEST(SilentAudio, RecordsAudibleOneShotsAndTracksTheMusicSource) {
    eng::SilentAudio dev;
    dev.PlayOneShot(synth::Get("button"));
    dev.PlayOneShot(synth::Get("star"));
    dev.SetSfxMuted(true);
    dev.PlayOneShot(synth::Get("bomb"));  // muted: not heard
    dev.SetSfxMuted(false);
    dev.PlayOneShot(synth::Get("button"));
    EXPECT_EQ(dev.played(), (std::vector<std::string>{"button", "star", "button"}));

    EXPECT_FALSE(dev.musicPlaying());
    dev.PlayMusic(synth::Get("musicMenu"), true);
    EXPECT_TRUE(dev.musicPlaying());
    EXPECT_TRUE(dev.musicLooping());
    dev.PauseMusic();
    EXPECT_FALSE(dev.musicPlaying());
    EXPECT_EQ(dev.musicName(), "musicMenu");  // the clip stays set while paused
    dev.ResumeMusic();
    EXPECT_TRUE(dev.musicPlaying());
    dev.SetMusicMuted(true);
    EXPECT_TRUE(dev.musicPlaying());  // muted music goes on silently
    dev.PlayMusic(synth::Get("musicGame"), false);
    EXPECT_EQ(dev.musicName(), "musicGame");
    dev.StopMusic();
    EXPECT_FALSE(dev.musicPlaying());
    EXPECT_EQ(dev.musicName(), "");
    EXPECT_EQ(dev.musicStarts(), (std::vector<std::string>{"musicMenu", "musicGame"}));
}

// A long run keeps the newest records only: thousands of games hold no growing history.
TEST(SilentAudio, RecordsKeepTheNewestAndStayBounded) {
    eng::SilentAudio dev;
    const std::size_t kept = eng::SilentAudio::kRecordKept;
    for (std::size_t i = 0; i < 20 * kept; ++i) {
        dev.PlayOneShot(synth::Get(i % 2 ? "star" : "button"));
        dev.PlayMusic(synth::Get(i % 2 ? "musicGame" : "musicMenu"), true);
        ASSERT_LE(dev.played().size(), 2 * kept);
        ASSERT_LE(dev.musicStarts().size(), 2 * kept);
    }
    dev.PlayOneShot(synth::Get("bomb"));
    ASSERT_GE(dev.played().size(), kept);
    EXPECT_EQ(dev.played().back(), "bomb");
    EXPECT_EQ(dev.played()[dev.played().size() - 2], "star");
    EXPECT_EQ(dev.musicStarts().back(), "musicGame");
}

TEST(SilentAudio, VolumesAreClampedAndMutingZeroesIt) {
    eng::SilentAudio dev;
    dev.SetSfxVolume(1.7f);
    dev.SetMusicVolume(-0.2f);
    EXPECT_EQ(dev.sfxVolume(), 1.f);
    EXPECT_EQ(dev.musicVolume(), 0.f);
    dev.SetSfxVolume(0.f);
    dev.PlayOneShot(synth::Get("button"));
    EXPECT_TRUE(dev.played().empty());
}

TEST(Audio, CurrentIsSilentUntilADeviceIsInstalled) {
    eng::AudioDevice* before = &eng::Audio::current();
    eng::Audio::setCurrent(nullptr);
    EXPECT_EQ(&eng::Audio::current(), &eng::Audio::builtinSilent());
    eng::SilentAudio mine;
    eng::Audio::setCurrent(&mine);
    eng::Audio::current().PlayOneShot(synth::Get("reward"));
    eng::Audio::setCurrent(nullptr);
    EXPECT_EQ(mine.played(), std::vector<std::string>{"reward"});
    EXPECT_EQ(&eng::Audio::current(), &eng::Audio::builtinSilent());
    eng::Audio::setCurrent(before == &eng::Audio::builtinSilent() ? nullptr : before);
}

// SDL reads the driver name when the audio subsystem starts.
class ScopedAudioDriver {
public:
    explicit ScopedAudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old, had_ = true;
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~ScopedAudioDriver() {
        if (had_) ::setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
        else ::unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string old_;
    bool had_ = false;
};

TEST(MixerAudio, PlaysOnTheDummyDriver) {
    ScopedAudioDriver driver("dummy");
    auto dev = eng::sdl::OpenMixerAudio();
    ASSERT_STREQ(dev->backendName(), "sdl_audio");

    // A second device cannot share the mixer: it falls back to silence.
    auto second = eng::sdl::OpenMixerAudio();
    EXPECT_STREQ(second->backendName(), "silent");

    dev->PlayMusic(synth::Get("musicMenu"), true);
    EXPECT_TRUE(dev->musicPlaying());
    EXPECT_EQ(dev->musicName(), "musicMenu");
    for (const auto& name : synth::EffectNames()) dev->PlayOneShot(synth::Get(name));
    dev->PlayOneShot(synth::Get("noSuchSound"));  // empty: ignored
    EXPECT_TRUE(dev->musicPlaying());             // effects never take the music's channel
    dev->PauseMusic();
    EXPECT_FALSE(dev->musicPlaying());
    dev->ResumeMusic();
    EXPECT_TRUE(dev->musicPlaying());
    dev->SetMusicMuted(true);
    EXPECT_TRUE(dev->musicPlaying());
    dev->StopMusic();
    EXPECT_FALSE(dev->musicPlaying());
    EXPECT_EQ(dev->musicName(), "");

    // Played once, a short sound ends by itself (made first on the device's thread, which
    // a loaded machine and the sanitizers slow down: the wait is bounded generously).
    dev->PlayMusic(synth::Get("button"), false);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dev->musicPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(dev->musicPlaying());
    EXPECT_EQ(dev->musicName(), "button");
}

// Every effect at once over the music, all at full volume, recorded through SDL's disk
// driver: the mix is loud but no sample reaches full scale.
TEST(MixerAudio, EveryEffectAtOnceOverTheMusicNeverClips) {
    const auto dir = std::filesystem::temp_directory_path() / ("mix-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "mix.raw").string();
    // Made before they play (a device makes a sound on its own thread when first played,
    // which on a busy machine could leave the short recording silent): this is about the
    // mix, not about when sounds are made.
    for (const auto& name : synth::EffectNames()) ASSERT_FALSE(synth::Get(name).samples().empty()) << name;
    ASSERT_FALSE(synth::Get("musicGame").samples().empty());
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        ScopedAudioDriver driver("disk");
        auto dev = eng::sdl::OpenMixerAudio();
        ASSERT_STREQ(dev->backendName(), "sdl_audio");
        dev->SetMusicVolume(1);
        dev->SetSfxVolume(1);
        dev->PlayMusic(synth::Get("musicGame"), true);
        for (int round = 0; round < 3; ++round) {
            for (const auto& name : synth::EffectNames()) dev->PlayOneShot(synth::Get(name));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        // Enough written: the disk driver plays in real time; bounded wait.
        for (int i = 0; i < 100 && std::filesystem::file_size(file) < 44100 * 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    ASSERT_GE(bytes.size(), 44100u * 4) << "the disk driver wrote too little";
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    int peak = 0, atFullScale = 0;
    for (std::int16_t x : pcm) {
        peak = std::max(peak, std::abs(static_cast<int>(x)));
        atFullScale += x >= 32767 || x <= -32767;
    }
    EXPECT_EQ(atFullScale, 0);
    EXPECT_GT(peak, 32768 * 3 / 4) << "the overlap should be loud enough to reach the limiter";
}

// The music alone, below the limiter's knee, comes out sample for sample as its samples
// times the volume, rounded half away from zero; effects at no volume add nothing to it.
// Recorded through SDL's disk driver, where the music starts on a callback's boundary.
TEST(MixerAudio, TheMusicAloneComesOutAsItsSamplesTimesTheVolume) {
    const auto dir = std::filesystem::temp_directory_path() / ("mixexact-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "mix.raw").string();
    const eng::Sound music = synth::Get("musicMenu");
    const std::vector<std::int16_t>& pcm = music.samples();
    ASSERT_GT(pcm.size(), 44100u * 2);
    for (const auto& name : synth::EffectNames()) ASSERT_FALSE(synth::Get(name).samples().empty()) << name;
    const float volume = 0.5f;
    auto expected = [&](std::size_t i) {
        const double x = static_cast<double>(pcm[i] * (volume / 32768.f) * 32767.f);
        return static_cast<std::int16_t>(x >= 0 ? static_cast<int>(x + 0.5) : -static_cast<int>(0.5 - x));
    };
    int peak = 0;
    for (std::int16_t x : pcm) peak = std::max(peak, std::abs(static_cast<int>(x)));
    ASSERT_LT(peak * volume, 32768 * 0.75f) << "the music at this volume stays below the knee";
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        ScopedAudioDriver driver("disk");
        auto dev = eng::sdl::OpenMixerAudio();
        ASSERT_STREQ(dev->backendName(), "sdl_audio");
        dev->SetMusicVolume(volume);
        dev->SetSfxVolume(0);
        dev->PlayMusic(music, true);
        for (const auto& name : synth::EffectNames()) dev->PlayOneShot(synth::Get(name));
        for (int i = 0; i < 200 && std::filesystem::file_size(file) < 44100 * 4 * 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    std::vector<std::int16_t> rec(bytes.size() / 2);
    std::memcpy(rec.data(), bytes.data(), rec.size() * 2);
    // Silence until the callback where the music started.
    std::size_t start = 0;
    while (start < rec.size() && rec[start] == 0) ++start;
    start -= start % 2048;
    ASSERT_GE(rec.size(), start + 44100 * 2) << "the disk driver wrote too little";
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < 44100 * 2; ++i)
        if (rec[start + i] != expected(i) && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at sample " << first << ": " << rec[start + first] << " against "
                          << expected(first);
}

TEST(MixerAudio, FallsBackToSilenceWithoutADriver) {
    ScopedAudioDriver driver("no_such_driver");
    testing::internal::CaptureStderr();
    auto dev = eng::sdl::OpenMixerAudio();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(dev->backendName(), "silent");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("without sound"), std::string::npos) << err;
    dev->PlayOneShot(synth::Get("button"));  // harmless
}

}  // namespace
