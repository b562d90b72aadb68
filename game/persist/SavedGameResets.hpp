// The discards of a mode's game used by the end of a game, the revive and the pause and
// settings screens: the saved board (game/persist/SavedGame.cpp) and the profile's part
// (running score, level). They act on the current mode (Level, Time, Blast; nothing
// otherwise), except ResetNextLevel, which always acts on Level mode.
// Depends on the saved games, the profile and the revive offer.
#pragma once

namespace SavedGame {
// Discards the current mode's game (score 0, Level back to the check point); does
// nothing while the revive offer of the game is up (its video may still grant it).
void ResetSave();
// The same without the revive exception.
void ResetSaveBackGameover();
// Empties the current mode's saved board; score and level stay.
void ResetSaveAds();
// A Level-mode level passed: empties the Level-mode saved board and sets the Level-mode
// score to 0; the level stays.
void ResetNextLevel();
}  // namespace SavedGame
