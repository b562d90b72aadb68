// The settings popup: sound and music switches, the privacy page and the quit button,
// whose meaning depends on where the popup was opened from (the selection screen: leave
// the app; the game-over screen: back to the main screen with the game discarded).
// Depends on the stack, UIMain, the profile, the audio and the shell's settings.
#pragma once
#include <vector>

#include "engine/components.hpp"

class Settingss : public eng::Component {
public:
    eng::Ref<eng::Animator> _anim;
    std::vector<eng::Ref<eng::Object>> _gameplay;

    void OnEnable() override;
    void OnCloseButtonPressed();
    void QuitGame();
    void Polycy();
};
