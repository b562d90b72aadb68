// The background music.
#include "game/shell/audio/BackgroundMusic.hpp"

#include "engine/synth.hpp"
#include "engine/trace.hpp"
#include "game/shell/audio/AudioManager.hpp"

eng::Ref<BackgroundMusic> BackgroundMusic::_instance;

namespace {
constexpr const char* kMain = "musicMenu";
constexpr const char* kGameplay = "musicGame";
bool musicOn() { return !AudioManager::instance || AudioManager::instance->isMusicEnabled; }
}  // namespace

const eng::Sound& BackgroundMusic::BGMusicMain() const { return eng::synth::Get(kMain); }
const eng::Sound& BackgroundMusic::BGMusicGameplay() const { return eng::synth::Get(kGameplay); }

void BackgroundMusic::Awake() { CurrentAudioSource = &eng::Audio::current(); }

// The app may install its device after the scene is built; follow the current one.
eng::AudioDevice& BackgroundMusic::source() {
    CurrentAudioSource = &eng::Audio::current();
    return *CurrentAudioSource;
}

void BackgroundMusic::Start() {
    _instance = this;
    Invoke("StartBGMusic", 1.0f, [this] { StartBGMusic(); });
}

void BackgroundMusic::OnEnable() {
    sub_ = AudioManager::OnMusicStatusChangedEvent.Add([this](bool on) { OnMusicStatusChangedEvent(on); });
}
void BackgroundMusic::OnDisable() {
    AudioManager::OnMusicStatusChangedEvent.Remove(sub_);
    sub_ = 0;
}
void BackgroundMusic::OnDestroy() {
    AudioManager::OnMusicStatusChangedEvent.Remove(sub_);
    if (_instance == this) _instance = nullptr;
}

// Sets the source's tune; starts it looping when music is on and nothing plays.
void BackgroundMusic::setClipAndPlay(const std::string& name) {
    clip_ = name;
    auto& src = source();
    if (musicOn() && !src.musicPlaying()) play(src);
}

// The tune loops until paused: the trace gets one line as it starts and one as it stops.
void BackgroundMusic::play(eng::AudioDevice& src) {
    src.PlayMusic(eng::synth::Get(clip_), true);
    eng::trace::Event("loop", clip_ + " on");
}

void BackgroundMusic::StartBGMusic() { setClipAndPlay(kMain); }
void BackgroundMusic::SetOnSoundPlay() { setClipAndPlay(kGameplay); }

void BackgroundMusic::PauseBGMusic() {
    auto& src = source();
    if (!src.musicPlaying()) return;
    src.PauseMusic();
    eng::trace::Event("loop", src.musicName() + " off");
}

void BackgroundMusic::ResumeBGMusic() {
    auto& src = source();
    if (src.musicPlaying()) return;
    // A paused tune goes on where it was; otherwise the set tune starts.
    if (!src.musicName().empty() && src.musicName() == clip_) {
        src.ResumeMusic();
        if (src.musicPlaying()) eng::trace::Event("loop", clip_ + " on");
    }
    if (!src.musicPlaying() && !clip_.empty()) play(src);
}

void BackgroundMusic::OnMusicStatusChangedEvent(bool isMusicEnabled) {
    if (isMusicEnabled) ResumeBGMusic();
    else PauseBGMusic();
}
