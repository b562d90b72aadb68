// The "Statistics" screen, opened from the options panel's "Settings": per mode (Level,
// Time, Blast) the games played, the best and mean score, the lines cleared, the most
// lines at once, the stars earned and, in Level mode, the levels passed, read from the
// profile each time it is shown. Back returns to "Settings". Depends on the profile's
// statistics, the stack and the input gate.
#pragma once
#include <array>

#include "engine/components.hpp"

class StatisticsScreen : public eng::Component {
public:
    // Rows: games, best, mean, lines, most at once, stars, levels; columns: Level, Time,
    // Blast.
    static constexpr int kRows = 7;
    std::array<std::array<eng::Ref<eng::Text>, 3>, kRows> _cells;

    void OnEnable() override;  // fills the table
    void OnBackButtonPressed();
};
