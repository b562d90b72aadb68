// The "Settings" screen behind the options panel: the language screen (its button shows
// the language in use), the store page, a card of the player's game (level, best Time and
// Blast scores, stars) and back. Depends on the stack, the input gate, the shell's
// settings, the profile.
#pragma once
#include "engine/components.hpp"

class Settings : public eng::Component {
public:
    eng::Ref<eng::Text> _txtLevel, _txtBestTime, _txtBestBlast, _txtStars;

    void OnEnable() override;  // fills the card
    void OnRateButtonPressed();
    void OnCloseButtonPressed();
    void OnSelectLanguageButtonPressed();
};
