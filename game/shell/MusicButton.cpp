// The music toggle button and its builder.
#include "game/shell/MusicButton.hpp"

#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/SoundIcons.hpp"

namespace {
// Keeps a music toggle's icon in step with the music setting. While enabled, the button listens to
// the music status event, and each event swaps the sprite. Enabling also reads the current state,
// because changes made while the button was disabled went unheard. With no AudioManager, music
// counts as on.
bool musicOn() { return !AudioManager::instance || AudioManager::instance->isMusicEnabled; }
}  // namespace

void MusicButton::Start() {
    if (!btnMusic) return;
    btnMusic->AddListener([] {
        if (!GateInput()) return;
        PlayClick();
        if (AudioManager::instance) AudioManager::instance->ToggleMusicStatus();
    });
}

void MusicButton::OnEnable() {
    sub_ = AudioManager::OnMusicStatusChangedEvent.Add([this](bool on) { OnMusicStatusChanged(on); });
    OnMusicStatusChanged(musicOn());
}
void MusicButton::OnDisable() {
    AudioManager::OnMusicStatusChangedEvent.Remove(sub_);
    sub_ = 0;
}
void MusicButton::OnDestroy() { AudioManager::OnMusicStatusChangedEvent.Remove(sub_); }

void MusicButton::OnMusicStatusChanged(bool state) {
    if (btnMusicImage) btnMusicImage->setSprite(state ? musicOnSprite : musicOffSprite);
}

eng::Object* MakeMusicButton(eng::Object* parent, eng::Vec2 pos) {
    eng::Image* icon = nullptr;
    eng::Button* button = nullptr;
    eng::Object* o = SoundIcons::MakeToggleButton(parent, "MusicButton", pos, icon, button);
    auto* mb = o->Add<MusicButton>();
    mb->btnMusic = button;
    mb->btnMusicImage = icon;
    mb->musicOnSprite = SoundIcons::Get("UI/musicOn");
    mb->musicOffSprite = SoundIcons::Get("UI/musicOff");
    // The sprites are assigned only after Add, so the icon is set here, once both are in place.
    mb->OnMusicStatusChanged(musicOn());
    return o;
}
