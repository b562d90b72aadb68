// The options panel of the selection screen: opens the "Settings" screen, the "Shop" and
// the "SelectLanguage" screen. Every button but the language one goes through the input
// gate. Depends on the stack, GameController / GameInfo, the audio.
#pragma once
#include "engine/scene.hpp"

class OptionPanel : public eng::Component {
public:
    void OnSettingsButtonPressed();
    void OnMessagesButtonPressed();
    void OnRateButtonPressed();
    void OnShopButtonPressed();
    void OnSelectLanguageButtonPressed();
    void OnShareButtonPressed();
};
