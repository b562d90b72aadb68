// The sound and music toggle buttons and their builders.
#include "game/shell/AudioToggle.hpp"

#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/SoundIcons.hpp"
#include "game/shell/stack/InputManager.hpp"

namespace {
// The event is reached through the class, not an instance, so a toggle can subscribe even while no
// AudioManager exists. The reference matters: Add and Remove must act on the same event.
StatusEvent& eventOf(AudioToggle::Switch s) {
    return s == AudioToggle::Switch::Music ? AudioManager::OnMusicStatusChangedEvent
                                           : AudioManager::OnSoundStatusChangedEvent;
}

template <class Toggle>
eng::Object* make(eng::Object* parent, const char* name, eng::Vec2 pos, const char* on, const char* off) {
    eng::Image* icon = nullptr;
    eng::Button* button = nullptr;
    eng::Object* o = SoundIcons::MakeToggleButton(parent, name, pos, icon, button);
    auto* t = o->Add<Toggle>();
    t->button = button;
    t->icon = icon;
    t->onSprite = SoundIcons::Get(on);
    t->offSprite = SoundIcons::Get(off);
    // Painted last, because OnStatusChanged does nothing until the icon is set and needs both
    // sprites to pick from.
    t->OnStatusChanged(t->isOn());
    return o;
}
}  // namespace

bool AudioToggle::isOn() const {
    const AudioManager* am = AudioManager::instance;
    if (!am) return true;
    return which_ == Switch::Music ? am->isMusicEnabled : am->isSoundEnabled;
}

void AudioToggle::Start() {
    if (!button) return;
    const Switch which = which_;
    // Captures the switch by value, so a tap never reads the component. The gate comes first: a
    // refused tap neither clicks nor flips. The icon is left to OnStatusChanged.
    button->AddListener([which] {
        if (!GateInput()) return;
        PlayClick();
        AudioManager* am = AudioManager::instance;
        if (!am) return;
        if (which == Switch::Music) am->ToggleMusicStatus();
        else am->ToggleSoundStatus();
    });
}

void AudioToggle::OnEnable() {
    sub_ = eventOf(which_).Add([this](bool on) { OnStatusChanged(on); });
    // Status changes sent while it was disabled were missed, so the icon is read afresh.
    OnStatusChanged(isOn());
}
void AudioToggle::OnDisable() {
    eventOf(which_).Remove(sub_);
    sub_ = 0;
}
// The subscribed callback holds this, so it must not outlive the component.
void AudioToggle::OnDestroy() { eventOf(which_).Remove(sub_); }

void AudioToggle::OnStatusChanged(bool on) {
    if (icon) icon->setSprite(on ? onSprite : offSprite);
}

eng::Object* MakeSoundButton(eng::Object* parent, eng::Vec2 pos) {
    return make<SoundButton>(parent, "SoundButton", pos, "UI/soundOn", "UI/soundOff");
}
eng::Object* MakeMusicButton(eng::Object* parent, eng::Vec2 pos) {
    return make<MusicButton>(parent, "MusicButton", pos, "UI/musicOn", "UI/musicOff");
}
