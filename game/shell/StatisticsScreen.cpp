/*
 * Fills a table of figures, one column per game mode, each time the screen is enabled, so it shows
 * the profile's state at that moment. The order of the values array is the row order, and cells
 * that are not set are skipped.
 */
#include "game/shell/StatisticsScreen.hpp"

#include <string>

#include "game/persist/profile/Statistics.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

void StatisticsScreen::OnEnable() {
    const GameMode modes[3] = {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST};
    for (int c = 0; c < 3; ++c) {
        const stats::ModeStats s = stats::Read(modes[c]);
        const std::int32_t values[kRows] = {s.games, s.best, s.mean(), s.lines, s.mostLines, s.stars, s.levels};
        for (int r = 0; r < kRows; ++r) {
            eng::Text* t = _cells[static_cast<size_t>(r)][static_cast<size_t>(c)].get();
            if (!t) continue;
            // Levels belong to Level mode alone.
            if (r == kRows - 1 && modes[c] != GameMode::CLASSIC) t->setTag("stats.none");
            else t->setText(std::to_string(values[r]));
        }
    }
}

void StatisticsScreen::OnBackButtonPressed() {
    // A tap the gate refuses neither clicks nor leaves the screen.
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnBackButtonPressed();
}
