// Tests of the audio service: the two switches and their inverted storage across a
// restart of the real store, the status events, effects silenced by the sound switch,
// play's sounds routed through the service, the background music's start and its
// following of the music switch, the toggle buttons tapped through the real input path,
// the shine sweep and AutoDestroy. Runs a bare scene with the silent device (1/60 s
// frames) and, for the wiring, the whole game on the headless backend.
// Depends on: game/shell audio files, engine (scene, prefs, audio, input, tween),
// tests/GameFixture.hpp, GoogleTest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "engine/scene.hpp"
#include "engine/tween.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/audio/BackgroundMusic.hpp"
#include "game/shell/audio/Sfx.hpp"
#include "game/shell/AudioToggle.hpp"
#include "game/shell/AutoDestroy.hpp"
#include "game/shell/Saoguang.hpp"
#include "GameFixture.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;

// The audio service on a bare scene over the real store in a temporary folder; Restart
// tears both down and opens them again, as a new run of the app would.
class AudioWorld : public ::testing::Test {
protected:
    TempDir dir;
    eng::SilentAudio device;
    std::unique_ptr<eng::PrefStore> store;
    std::unique_ptr<eng::Scene> scene;
    eng::Object* controller = nullptr;
    std::vector<std::string> events;  // "sound:0", "music:1", ... as raised
    int soundSub = 0, musicSub = 0;

    void SetUp() override {
        eng::Audio::setCurrent(&device);
        soundSub = AudioManager::OnSoundStatusChangedEvent.Add(
            [this](bool on) { events.push_back(std::string("sound:") + (on ? "1" : "0")); });
        musicSub = AudioManager::OnMusicStatusChangedEvent.Add(
            [this](bool on) { events.push_back(std::string("music:") + (on ? "1" : "0")); });
        Open();
    }
    void TearDown() override {
        Close();
        AudioManager::OnSoundStatusChangedEvent.Remove(soundSub);
        AudioManager::OnMusicStatusChangedEvent.Remove(musicSub);
        eng::Audio::setCurrent(nullptr);
    }
    void Open() {
        store = std::make_unique<eng::PrefStore>(dir.path + "/prefs.sqlite");
        eng::PrefStore::setCurrent(store.get());
        scene = std::make_unique<eng::Scene>();
        eng::Scene::setCurrent(scene.get());
        scene->AddSystem(&eng::TweenSystem::instance());
        eng::InputSystem::instance().Reset();
        eng::InputSystem::instance().Attach(*scene);
        controller = scene->Create("GameController");
        InstallAudio(controller);
    }
    void Close() {
        scene.reset();
        eng::Scene::setCurrent(nullptr);
        eng::InputSystem::instance().Reset();
        eng::TweenSystem::instance().Clear();
        store.reset();
        eng::PrefStore::setCurrent(nullptr);
    }
    void Restart() {
        Close();
        device.clear();
        events.clear();
        Open();
    }
    void Frames(int n, eng::FrameInput in = {}) {
        for (int i = 0; i < n; ++i) {
            scene->Tick(kFrame, in);
            in = {};
        }
    }
    void Tap(eng::Object* o) {
        ASSERT_NE(o, nullptr);
        eng::Vec2 p = eng::Camera::WorldToScreenPoint(o->worldPosition());
        eng::FrameInput in;
        in.pointer = {{eng::PointerInput::Down, p}, {eng::PointerInput::Up, p}};
        Frames(1, in);
    }
    AudioManager& am() { return *AudioManager::instance; }
    // What a fresh store on the same file reads (the flushed state).
    std::optional<std::int32_t> Stored(const std::string& key) {
        eng::PrefStore fresh(dir.path + "/prefs.sqlite");
        if (!fresh.HasKey(key)) return std::nullopt;
        return fresh.GetInt(key);
    }
};

TEST_F(AudioWorld, FirstStartHasBothOnAndRaisesNothing) {
    Frames(1);
    ASSERT_NE(AudioManager::instance, nullptr);
    EXPECT_TRUE(am().isSoundEnabled);
    EXPECT_TRUE(am().isMusicEnabled);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Stored("isSoundEnabled"));
    EXPECT_FALSE(Stored("isMusicEnabled"));
}

// Each switch: off is stored as 1 and read back as off on the next start, with the
// event raised at start; on again is stored as 0 and starts quietly.
TEST_F(AudioWorld, SwitchesAreStoredInvertedAndSurviveARestart) {
    struct Case {
        const char* key;
        const char* event;
        std::function<void(AudioManager&)> toggle;
        std::function<bool(AudioManager&)> flag;
    };
    const Case cases[] = {
        {"isSoundEnabled", "sound", [](AudioManager& a) { a.ToggleSoundStatus(); },
         [](AudioManager& a) { return a.isSoundEnabled; }},
        {"isMusicEnabled", "music", [](AudioManager& a) { a.ToggleMusicStatus(); },
         [](AudioManager& a) { return a.isMusicEnabled; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string off = std::string(c.event) + ":0", on = std::string(c.event) + ":1";
        Restart();
        c.toggle(am());
        EXPECT_FALSE(c.flag(am()));
        EXPECT_EQ(events, std::vector<std::string>{off});
        EXPECT_EQ(Stored(c.key), 1);

        Restart();
        EXPECT_FALSE(c.flag(am()));
        EXPECT_EQ(events, std::vector<std::string>{off});  // told at start, without a toggle

        c.toggle(am());
        EXPECT_TRUE(c.flag(am()));
        EXPECT_EQ(events, (std::vector<std::string>{off, on}));
        EXPECT_EQ(Stored(c.key), 0);

        Restart();
        EXPECT_TRUE(c.flag(am()));
        EXPECT_TRUE(events.empty());
    }
    // The two switches are independent.
    Restart();
    am().ToggleMusicStatus();
    Restart();
    EXPECT_TRUE(am().isSoundEnabled);
    EXPECT_FALSE(am().isMusicEnabled);
}

TEST_F(AudioWorld, EveryEffectPlaysItsSoundOnlyWhileSoundIsOn) {
    struct Case {
        const char* what;
        std::function<void(AudioManager&)> play;
        const char* sound;
    };
    const Case cases[] = {
        {"PlayButtonClickSound", [](AudioManager& a) { a.PlayButtonClickSound(); }, "button"},
        {"noBombSound", [](AudioManager& a) { a.noBombSound(); }, "bomb"},
        {"LevelComplete", [](AudioManager& a) { a.LevelComplete(); }, "levelComplete"},
        {"BeginLevel", [](AudioManager& a) { a.BeginLevel(); }, "beginLevel"},
        {"Nomoremove", [](AudioManager& a) { a.Nomoremove(); }, "nomoremove"},
        {"GameOver", [](AudioManager& a) { a.GameOver(); }, "gameOver"},
        {"NewRecord2", [](AudioManager& a) { a.NewRecord2(); }, "newRecord"},
        {"SoundRocket", [](AudioManager& a) { a.SoundRocket(); }, "rocket"},
        {"SoundTime", [](AudioManager& a) { a.SoundTime(); }, "clock"},
        {"PlayGameOverSound", [](AudioManager& a) { a.PlayGameOverSound(); }, "gameOver"},
        {"ComboSound", [](AudioManager& a) { a.ComboSound(); }, "combo"},
        {"PlaySound blockPlace", [](AudioManager& a) { a.PlaySound("blockPlace"); }, "blockPlace"},
        {"PlaySound lineClear4", [](AudioManager& a) { a.PlaySound("lineClear4"); }, "lineClear4"},
        {"PlayClick", [](AudioManager&) { PlayClick(); }, "button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.clear();
        c.play(am());
        c.play(am());  // effects overlap: both are heard
        EXPECT_EQ(device.played(), (std::vector<std::string>{c.sound, c.sound}));
    }
    am().ToggleSoundStatus();
    device.clear();
    for (const auto& c : cases) c.play(am());
    EXPECT_TRUE(device.played().empty());
    EXPECT_FALSE(device.sfxMuted());  // the switch silences the calls, not the device

    // Without the click sound set, the guarded effects are silent and the rest play.
    am().ToggleSoundStatus();
    am().clickSound = {};
    device.clear();
    am().GameOver();
    am().PlayButtonClickSound();
    am().ComboSound();
    am().PlaySound("star");
    EXPECT_EQ(device.played(), (std::vector<std::string>{"combo", "star"}));
}

TEST_F(AudioWorld, PlaySoundsGoThroughTheServiceUnderTheSynthNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"blockPlace", "blockPlace"}, {"blockSelect", "blockSelect"}, {"blockNotPlaced", "blockNotPlaced"},
        {"lineClear1", "lineClear1"}, {"lineClear3", "lineClear3"},   {"Nomoremove", "nomoremove"},
        {"SoundRocket", "rocket"},
    };
    for (auto [name, sound] : cases) {
        SCOPED_TRACE(name);
        device.clear();
        Sfx::Play(name);
        EXPECT_EQ(device.played(), std::vector<std::string>{sound});
    }
    am().ToggleSoundStatus();
    device.clear();
    Sfx::Play("blockPlace");
    EXPECT_TRUE(device.played().empty());

    Close();  // the service is gone: play's calls are only recorded
    Sfx::Play("blockPlace");
    EXPECT_TRUE(device.played().empty());
    EXPECT_EQ(Sfx::history().back(), "blockPlace");
    Open();
}

TEST_F(AudioWorld, MusicStartsOneSecondAfterTheFirstFrameAndLoops) {
    Frames(1);
    Frames(59);
    EXPECT_TRUE(device.musicStarts().empty());
    Frames(1);
    EXPECT_EQ(device.musicStarts(), std::vector<std::string>{"musicMenu"});
    EXPECT_TRUE(device.musicPlaying());
    EXPECT_TRUE(device.musicLooping());

    // Already playing: a second start changes nothing.
    BackgroundMusic::_instance->StartBGMusic();
    EXPECT_EQ(device.musicStarts().size(), 1u);

    // Off pauses, on resumes where it was (no new start).
    am().ToggleMusicStatus();
    EXPECT_TRUE(device.musicPaused());
    am().ToggleMusicStatus();
    EXPECT_TRUE(device.musicPlaying());
    EXPECT_EQ(device.musicStarts().size(), 1u);

    // The play-screen tune is never asked for; its operation plays it.
    am().PauseBGMusic();
    BackgroundMusic::_instance->SetOnSoundPlay();
    EXPECT_EQ(device.musicStarts().back(), "musicGame");
}

TEST_F(AudioWorld, WithMusicOffTheStartOnlySetsTheTuneUntilMusicIsSwitchedOn) {
    am().ToggleMusicStatus();
    Restart();
    Frames(120);
    EXPECT_TRUE(device.musicStarts().empty());
    EXPECT_EQ(BackgroundMusic::_instance->clipName(), "musicMenu");
    am().ToggleMusicStatus();
    EXPECT_EQ(device.musicStarts(), std::vector<std::string>{"musicMenu"});
    EXPECT_TRUE(device.musicPlaying());
}

// The toggles tapped through the input path: the click comes before the switch flips,
// so turning sound off still clicks and turning it on does not.
TEST_F(AudioWorld, ToggleButtonsFlipTheSwitchAndShowItsState) {
    eng::Object* popup = scene->Create("Settings");
    eng::Object* sound = MakeSoundButton(popup, {-150, 0});
    eng::Object* music = MakeMusicButton(popup, {150, 0});
    Frames(1);
    auto icon = [](eng::Object* b) { return b->Find("Icon")->Get<eng::Image>()->sprite()->name; };
    EXPECT_EQ(icon(sound), "soundOn");
    EXPECT_EQ(icon(music), "musicOn");

    device.clear();
    Tap(sound);
    EXPECT_FALSE(am().isSoundEnabled);
    EXPECT_EQ(icon(sound), "soundOff");
    EXPECT_EQ(device.played(), std::vector<std::string>{"button"});
    Frames(30);  // past the input gate
    Tap(sound);
    EXPECT_TRUE(am().isSoundEnabled);
    EXPECT_EQ(icon(sound), "soundOn");
    EXPECT_EQ(device.played(), std::vector<std::string>{"button"});

    Frames(30);
    Tap(music);
    EXPECT_FALSE(am().isMusicEnabled);
    EXPECT_EQ(icon(music), "musicOff");
    EXPECT_EQ(Stored("isMusicEnabled"), 1);

    // Changed elsewhere while the popup is hidden: shown again, it shows the state.
    popup->SetActive(false);
    am().ToggleMusicStatus();
    am().ToggleSoundStatus();
    popup->SetActive(true);
    EXPECT_EQ(icon(music), "musicOn");
    EXPECT_EQ(icon(sound), "soundOff");
}

TEST_F(AudioWorld, ToggleButtonsShowTheStoredStateOnTheFirstStart) {
    am().ToggleSoundStatus();
    Restart();
    eng::Object* sound = MakeSoundButton(scene->Create("Settings"), {0, 0});
    Frames(1);
    EXPECT_EQ(sound->Find("Icon")->Get<eng::Image>()->sprite()->name, "soundOff");
}

TEST_F(AudioWorld, ShineSweepsRestsAndRepeats) {
    eng::Object* panel = scene->Create("Panel");
    eng::Object* shine = scene->Create("Shine", panel);
    auto* img = shine->Add<eng::Image>();
    img->setColor({1, 1, 1, 0});
    auto* s = panel->Add<saoguang>();
    s->guan = shine;
    s->Startposition = {-300, 0};
    s->endposition = {300, 0};
    s->Alpha = true;
    s->dongh(1.0f);
    Frames(30);  // half the sweep: in the middle and fully shown
    EXPECT_NEAR(shine->localPosition().x, 0, 1);
    EXPECT_NEAR(img->color().a, 1, 0.01);
    Frames(45);  // the rest: back at the start, faded out
    EXPECT_FLOAT_EQ(shine->localPosition().x, -300);
    EXPECT_NEAR(img->color().a, 0, 0.01);
    Frames(60);  // 2.25 s: a quarter into the second sweep, after the 1 s rest
    EXPECT_NEAR(shine->localPosition().x, -300 + 600 * 0.25, 3);

    s->dongh(2.0f);  // a new start replaces the running sweep
    EXPECT_FLOAT_EQ(shine->localPosition().x, -300);
    Frames(60);
    EXPECT_NEAR(shine->localPosition().x, 0, 3);
}

TEST_F(AudioWorld, AutoDestroyRemovesItsObjectTwoSecondsAfterItsFirstFrame) {
    eng::Object* fx = scene->Create("Burst");
    fx->Add<AutoDestroy>();
    eng::Ref<eng::Object> ref(fx);
    Frames(1);
    Frames(119);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
}

// The real game: the service is on the main scene, play's sounds reach the device.
class AudioInGame : public GameFixture {};

TEST_F(AudioInGame, PlaySoundsReachTheDeviceAndTheSwitchesSurviveARestart) {
    auto& device = eng::Audio::builtinSilent();
    StartGame(GameMode::CLASSIC);
    ASSERT_NE(AudioManager::instance, nullptr) << "the main scene has no audio service";
    Seconds(1.2);
    EXPECT_EQ(device.musicName(), "musicMenu");
    device.clear();
    SetTray({shapes::Single, shapes::Single, shapes::Single});
    ASSERT_TRUE(Drop(0, 0, 0));
    EXPECT_EQ(countSound("blockPlace"), 1);
    int placed = 0;
    for (auto& s : device.played()) placed += s == "blockPlace";
    EXPECT_EQ(placed, 1);

    AudioManager::instance->ToggleSoundStatus();
    AudioManager::instance->ToggleMusicStatus();
    app->Shutdown();
    app.reset();
    device.clear();

    StartGame(GameMode::CLASSIC);
    ASSERT_NE(AudioManager::instance, nullptr);
    EXPECT_FALSE(AudioManager::instance->isSoundEnabled);
    EXPECT_FALSE(AudioManager::instance->isMusicEnabled);
    EXPECT_EQ(app->prefs().GetInt("isSoundEnabled"), 1);
    Seconds(1.2);
    EXPECT_TRUE(device.musicStarts().empty());
    SetTray({shapes::Single, shapes::Single, shapes::Single});
    // The quit saved the first game, which resumes with its square on (0, 0).
    ASSERT_TRUE(Drop(0, 4, 4));
    EXPECT_EQ(countSound("blockPlace"), 1);  // play asked for it
    EXPECT_TRUE(device.played().empty());    // and the switch kept it silent
}

}  // namespace
