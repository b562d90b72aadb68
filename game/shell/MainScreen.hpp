// The home screen: shown, it opens "SelectMode" and destroys itself; its play button
// opens the selection too. Depends on UIScreen, the stack, the input gate and the audio.
#pragma once
#include "game/shell/stack/UIScreen.hpp"

class MainScreen : public UIScreen {
public:
    void OnEnable() override;
    void OnPlayButtonPressed();
};
