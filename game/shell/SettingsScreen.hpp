// The "Settings" screen behind the options panel: the language screen (its button shows
// the language in use), the accessibility options (patterns, reduced motion, large
// text), the statistics, the store page, a card of the player's game (level, best Time and
// Blast scores, stars) and back. Depends on the stack, the input gate, the shell's
// settings, the profile.
#pragma once
#include <vector>

#include "engine/components.hpp"

class Settings : public eng::Component {
public:
    eng::Ref<eng::Text> _txtLevel, _txtBestTime, _txtBestBlast, _txtStars;
    // The accessibility options' rows: each shows ON or OFF on its chip.
    enum class Option { Patterns, ReducedMotion, LargeText };
    struct ToggleRow {
        Option option;
        eng::Ref<eng::Image> chip;
        eng::Ref<eng::Text> state;
    };
    std::vector<ToggleRow> _toggles;
    eng::Color _chipOn = eng::kWhite, _chipOff = eng::kWhite;

    void OnEnable() override;      // fills the card and the options' rows
    void OnToggle(Option option);  // through the input gate: the option flips and is stored
    void OnRateButtonPressed();
    void OnCloseButtonPressed();
    void OnSelectLanguageButtonPressed();
    void OnStatisticsButtonPressed();  // opens "Statistics" over this screen

private:
    void showToggles();
};
