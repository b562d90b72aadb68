// The discards of a mode's game used by the end of a game, the revive and the pause and
// settings screens. The saved boards themselves are not written yet, so these do what
// the profile part of each discard does (running score, level) and leave the board
// hooks empty. They act on the current mode (Level, Time, Blast; nothing otherwise).
// Depends on the profile and the ad controller's reward kind.
#pragma once

namespace SavedGame {
// Discards the current mode's game (score 0, Level back to the check point); does
// nothing while the last reward asked for is the revive.
void ResetSave();
// The same without the revive exception.
void ResetSaveBackGameover();
// Empties the current mode's saved board; score and level stay.
void ResetSaveAds();
// A Level-mode level passed: empties the Level-mode saved board and sets the Level-mode
// score to 0; the level stays.
void ResetNextLevel();
// The saved board's own part of the discards; unset until saved games exist.
extern void (*clearSavedBoard)();
}  // namespace SavedGame
