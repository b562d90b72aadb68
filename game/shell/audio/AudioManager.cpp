// The audio service: switches, events and the named effects.
#include "game/shell/audio/AudioManager.hpp"

#include <algorithm>

#include "engine/prefs.hpp"
#include "engine/synth.hpp"
#include "engine/trace.hpp"
#include "game/shell/audio/BackgroundMusic.hpp"
#include "game/shell/audio/GameSounds.hpp"
#include "game/shell/audio/Sfx.hpp"

eng::Ref<AudioManager> AudioManager::instance;
StatusEvent AudioManager::OnSoundStatusChangedEvent;
StatusEvent AudioManager::OnMusicStatusChangedEvent;

namespace {
constexpr const char* kSoundKey = "isSoundEnabled";
constexpr const char* kMusicKey = "isMusicEnabled";

// Play calls effects by a few names of its own; the rest are the game's sound names.
void playByName(AudioManager& am, const std::string& name) {
    if (name == "Nomoremove") am.Nomoremove();
    else if (name == "SoundRocket") am.SoundRocket();
    else if (name == "ComboSound") am.ComboSound();
    else am.PlaySound(name);
}
}  // namespace

int StatusEvent::Add(std::function<void(bool)> fn) {
    int id = next_++;
    subs_.emplace_back(id, std::move(fn));
    return id;
}
void StatusEvent::Remove(int id) {
    subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [id](const auto& s) { return s.first == id; }), subs_.end());
}
void StatusEvent::Invoke(bool state) const {
    auto now = subs_;  // a subscriber may subscribe or leave while it is told
    for (auto& s : now) s.second(state);
}

void AudioManager::Awake() {
    using eng::synth::Get;
    clickSound = Get("button");
    _nobomb = Get("bomb");
    _combo = Get("combo");
    levelcomplete = Get("levelComplete");
    beginlevel = Get("beginLevel");
    nomoremove = Get("nomoremove");
    _gameoverSound = Get("gameOver");
    _newRecord2 = Get("newRecord");
    _SoundRocket = Get("rocket");
    _SoundTime = Get("clock");
    gameOverSound = Get("gameOver");
    instance = this;
    Sfx::setPlayer([](const std::string& name) {
        if (AudioManager::instance) playByName(*AudioManager::instance, name);
    });
}

void AudioManager::OnEnable() { initAudioStatus(); }

void AudioManager::OnDestroy() {
    // The handle to a service being destroyed already reads as gone: only another live
    // service keeps the player (else play's calls would reach for a service, and a scene,
    // that no longer exist).
    if (instance && instance != this) return;
    instance = nullptr;
    Sfx::setPlayer(nullptr);
}

void AudioManager::initAudioStatus() {
    isSoundEnabled = eng::PlayerPrefs::GetInt(kSoundKey, 0) == 0;
    isMusicEnabled = eng::PlayerPrefs::GetInt(kMusicKey, 0) == 0;
    if (!isSoundEnabled) OnSoundStatusChangedEvent.Invoke(false);
    if (!isMusicEnabled) OnMusicStatusChangedEvent.Invoke(false);
}

void AudioManager::ToggleSoundStatus() {
    // The stored number is the previous flag: 1 exactly when sound is now off.
    eng::PlayerPrefs::SetInt(kSoundKey, isSoundEnabled ? 1 : 0);
    eng::PlayerPrefs::Save();
    isSoundEnabled = !isSoundEnabled;
    OnSoundStatusChangedEvent.Invoke(isSoundEnabled);
}

void AudioManager::ToggleMusicStatus() {
    eng::PlayerPrefs::SetInt(kMusicKey, isMusicEnabled ? 1 : 0);
    eng::PlayerPrefs::Save();
    isMusicEnabled = !isMusicEnabled;
    OnMusicStatusChangedEvent.Invoke(isMusicEnabled);
}

void AudioManager::playGuarded(const eng::Sound& clip) {
    if (!clickSound.empty()) PlaySound(clip);
}
// The one place an effect reaches the device: the trace sees every sound heard.
void AudioManager::PlaySound(const eng::Sound& clip) {
    if (!isSoundEnabled) return;
    eng::trace::Event("sound", clip.name);
    eng::Audio::current().PlayOneShot(clip);
}
void AudioManager::PlaySound(const std::string& clip) { PlaySound(eng::synth::Get(clip)); }

void AudioManager::PlayButtonClickSound() { playGuarded(clickSound); }
void AudioManager::noBombSound() { playGuarded(_nobomb); }
void AudioManager::LevelComplete() { playGuarded(levelcomplete); }
void AudioManager::BeginLevel() { playGuarded(beginlevel); }
void AudioManager::Nomoremove() { playGuarded(nomoremove); }
void AudioManager::GameOver() { playGuarded(_gameoverSound); }
void AudioManager::NewRecord2() { playGuarded(_newRecord2); }
void AudioManager::SoundRocket() { playGuarded(_SoundRocket); }
void AudioManager::SoundTime() { playGuarded(_SoundTime); }
void AudioManager::PlayGameOverSound() { PlaySound(gameOverSound); }
void AudioManager::ComboSound() { PlaySound(_combo); }

void AudioManager::StartBGMusic() {
    if (BackgroundMusic* m = BackgroundMusic::_instance) m->StartBGMusic();
}
void AudioManager::PauseBGMusic() {
    if (BackgroundMusic* m = BackgroundMusic::_instance) m->PauseBGMusic();
}
void AudioManager::ResumeBGMusic() {
    if (BackgroundMusic* m = BackgroundMusic::_instance) m->ResumeBGMusic();
}

void PlayClick() {
    if (AudioManager::instance) AudioManager::instance->PlayButtonClickSound();
}

void InstallAudio(eng::Object* obj) {
    RegisterGameSounds();  // before the service asks for its effects
    obj->Add<AudioManager>();
    obj->Add<BackgroundMusic>();
}
