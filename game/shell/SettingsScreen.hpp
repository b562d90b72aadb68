// The "Settings" screen behind the options panel: the store page, the language screen
// (none yet) and back. Depends on the stack, the input gate, the shell's settings.
#pragma once
#include "engine/scene.hpp"

class Settings : public eng::Component {
public:
    void OnRateButtonPressed();
    void OnCloseButtonPressed();
    void OnSelectLanguageButtonPressed();
};
