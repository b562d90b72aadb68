// The sound effects toggle of the settings popup: a round button whose icon shows
// whether sound is on; a gated tap plays the click and flips the switch.
// Limits: needs AudioManager for the switch (without one it shows "on" and does nothing).
// Depends on: engine/components, game/shell/AudioManager, game/shell/InputManager.
#pragma once
#include "engine/components.hpp"

class SoundButton : public eng::Component {
public:
    eng::Ref<eng::Button> btnSound;
    eng::Ref<eng::Image> btnSoundImage;
    eng::SpritePtr soundOnSprite, soundOffSprite;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnSoundStatusChanged(bool state);

private:
    int sub_ = 0;
};
