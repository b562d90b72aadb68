// The sound and music toggles of the settings popup ("SoundButton", "MusicButton"): a
// round button whose icon shows whether its switch is on; a gated tap plays the click
// and flips the switch. One implementation, told apart by the switch it flips.
// Limits: needs AudioManager for the switch (without one it shows "on" and does nothing).
// Depends on: engine/components, game/shell/audio/AudioManager, game/shell/stack/InputManager.
#pragma once
#include "engine/components.hpp"

class AudioToggle : public eng::Component {
public:
    enum class Switch { Sound, Music };

    eng::Ref<eng::Button> button;
    eng::Ref<eng::Image> icon;
    eng::SpritePtr onSprite, offSprite;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnStatusChanged(bool on);
    bool isOn() const;  // the switch as it stands (on without an AudioManager)

protected:
    explicit AudioToggle(Switch which) : which_(which) {}

private:
    Switch which_;
    int sub_ = 0;
};

class SoundButton : public AudioToggle {
public:
    SoundButton() : AudioToggle(Switch::Sound) {}
};

class MusicButton : public AudioToggle {
public:
    MusicButton() : AudioToggle(Switch::Music) {}
};

// The two toggles, built under parent at pos; the icon shows the current state.
eng::Object* MakeSoundButton(eng::Object* parent, eng::Vec2 pos);
eng::Object* MakeMusicButton(eng::Object* parent, eng::Vec2 pos);
