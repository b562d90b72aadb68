// The saved game of each mode: the board cell by cell and the tray's shape ids under
// indexed keys of the preference store, and the board object's position in a small JSON
// file of the data folder. A save is one transaction: the position file is written
// whole (a temporary file renamed over the old one), then every key, then one flush, so a
// kill at any moment leaves the previous save or the new one, never a mix.
// The board is captured as it stands once every pending drop and clear has settled: a
// drop waiting for its step counts as placed (and the lines it completes as cleared), a
// cell being cleared counts as empty, a lifted shape as back in its container.
// Limits: the drop count of the play screen and the tray's shuffled bag are not saved
// (a resumed game deals from a new bag and counts its item schedule from 0); the points
// of a drop or clear still pending at the save are not scored.
// Depends on the board generator, the play controller, the tray, Level mode's pass, the
// profile, the store and the files of the data folder.
#pragma once
#include <string>

#include "game/core/mode/GameMode.hpp"

class GameBoardGenerator;

namespace SavedGame {

// The keys of a mode's saved game. An indexed key is the base followed by the index in
// decimal digits. The families whose base is another family's base followed by a digit
// ("Playertime2", "blockidtime2", "blockidbomb2") carry an underscore before the index,
// so that no two saved values share a key.
struct Layout {
    const char* file;   // the position file in the data folder
    const char* names;  // kind name of each cell (text)
    const char* namesCount;
    const char* overlay;  // Time: the overlay of each cell (text), else null
    const char* overlayCount;
    const char* ids;  // blockID of each cell
    const char* idsCount;
    const char* extra;       // Level: barrier hits; Time: clock seconds; Blast: bomb counters
    const char* extraCount;  // written only: read with idsCount
    const char* tray;        // tray shape ids
    const char* trayCount;
};
const Layout& LayoutOf(GameMode mode);  // Level for any mode but Time and Blast
std::string Indexed(const char* base, int index);

// Captures the board and tray of the live play screen into the generator's lists of
// `mode` and writes them. False when there is no play screen or the store refused.
bool SaveMode(GameMode mode);
// Writes the generator's lists of `mode` (file, keys, one flush); false when the store
// refused the flush.
bool Write(GameBoardGenerator& gen, GameMode mode);
// Reads the mode's saved game into the generator's lists and moves the board to the
// stored position. A missing file leaves the lists empty (a new game). A save that
// cannot be used (an unreadable file, a count larger than the board or the tray, a
// position that is not a finite number) is discarded with one line on stderr.
bool Read(GameBoardGenerator& gen, GameMode mode);
// Empties the saved game of `mode` (its lists, its keys' counts; the position file is
// written again) in one flush. Score and level are not touched.
void ClearBoard(GameMode mode);
// The resume branch of a play screen's start: when the current mode's tutorial flag is
// set, reads its saved game now and lays it on the board once the board is built (Level
// 0.5 s later, Time and Blast 0.1 s later). False (nothing done) while the flag is 0:
// the first game's prepared board is laid instead.
bool Resume(GameBoardGenerator& gen);
// The background and quit handler of the play screen: saves the game in play (nothing
// while a game end is in progress or the game-over screen is up); in the seconds between
// a Level pass and the next level it saves the next level's empty board instead.
void OnLeaveApp(GameBoardGenerator& gen);

// The board generator's lists of each mode: read them in (with their counts), lay them
// on the built board (Level, Time, Blast), and mark one restored cell as occupied.
void Load(GameBoardGenerator& gen);
void Loadtime(GameBoardGenerator& gen);
void Loadbomb(GameBoardGenerator& gen);
void DelaySave(GameBoardGenerator& gen);
void DelaySavetime(GameBoardGenerator& gen);
void DelaySavebomb(GameBoardGenerator& gen);
void SetBlockSaveOutGame(GameBoardGenerator& gen, int index);

}  // namespace SavedGame
