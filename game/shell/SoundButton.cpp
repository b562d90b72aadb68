// The sound toggle button and its builder.
#include "game/shell/SoundButton.hpp"

#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/SoundIcons.hpp"

namespace {
bool soundOn() { return !AudioManager::instance || AudioManager::instance->isSoundEnabled; }
}  // namespace

void SoundButton::Start() {
    if (!btnSound) return;
    // The listener sets no icon itself: ToggleSoundStatus raises the event, and
    // OnSoundStatusChanged swaps the sprite. The click is played before the switch flips, so
    // turning sound off is heard and turning it on is silent.
    btnSound->AddListener([] {
        if (!GateInput()) return;
        PlayClick();
        if (AudioManager::instance) AudioManager::instance->ToggleSoundStatus();
    });
}

void SoundButton::OnEnable() {
    sub_ = AudioManager::OnSoundStatusChangedEvent.Add([this](bool on) { OnSoundStatusChanged(on); });
    // Changes raised while the button was unsubscribed did not reach it, so the icon is set from
    // the current state.
    OnSoundStatusChanged(soundOn());
}
void SoundButton::OnDisable() {
    AudioManager::OnSoundStatusChangedEvent.Remove(sub_);
    sub_ = 0;
}
// Ids start at 1, so once OnDisable has set sub_ to 0 this removes nothing.
void SoundButton::OnDestroy() { AudioManager::OnSoundStatusChangedEvent.Remove(sub_); }

void SoundButton::OnSoundStatusChanged(bool state) {
    if (btnSoundImage) btnSoundImage->setSprite(state ? soundOnSprite : soundOffSprite);
}


eng::Object* MakeSoundButton(eng::Object* parent, eng::Vec2 pos) {
    eng::Image* icon = nullptr;
    eng::Button* button = nullptr;
    eng::Object* o = SoundIcons::MakeToggleButton(parent, "SoundButton", pos, icon, button);
    auto* sb = o->Add<SoundButton>();
    sb->btnSound = button;
    sb->btnSoundImage = icon;
    sb->soundOnSprite = SoundIcons::Get("UI/soundOn");
    sb->soundOffSprite = SoundIcons::Get("UI/soundOff");
    // The image and sprites are assigned only after Add, so an OnEnable run before that could not
    // have set the icon.
    sb->OnSoundStatusChanged(soundOn());
    return o;
}
