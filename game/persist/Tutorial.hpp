// The first game of each mode: its prepared board, the first-play hand help and the
// one-time help screen of Time and Blast mode.
//
// `Tutorial` sits on the play screen (beside the board generator) and holds the three
// prepared boards, filled from the scene data. When a mode's tutorial flag in the profile
// is still 0, the board generator's first frame starts the board here
// (`StartTutorialBoard`): one second later the board is painted onto the built grid and
// the flag becomes 1; "Help-Classic" opens at once. `CheckForHelp` opens the mode's
// one-time help screen ("Help-TimeMode", "Help-Bomb-Mode") while the store's
// "isHelpShown_" + mode name is 0.
// Limits: one Tutorial per play screen; main thread only. The prepared boards never
// change in play.
// Depends on the play core (cells, board generator, play controller), the cell items and
// the countdown (rules), the profile and the screen stack.
#pragma once
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "game/core/mode/GameMode.hpp"

class GameBoardGenerator;
class GamePlay;

class Tutorial : public eng::Component {
public:
    static eng::Ref<Tutorial> _instance;  // set on its first frame

    // Per cell, in grid order: the kinds of the Level, Time and Blast boards, Time mode's
    // overlays ("Layer 113": a clock), and each board's blockIDs.
    std::vector<std::string> nameTutlevelmode;
    std::vector<int> BlockIdTutLevelMode;
    std::vector<std::string> nameTutTime, nameTutTime2;
    std::vector<int> BlockIdTutTime;
    std::vector<std::string> nameTutBomb;
    std::vector<int> BlockIdTutBomd;

    // The wait between the start of a first game and its painted board.
    static constexpr float kBoardDelay = 1.0f;
    // The seconds of a clock on the prepared Time board.
    static constexpr int kClockSeconds = 9;
    // The counter of a bomb on the prepared Blast board.
    static constexpr int kBombCounter = 9;

    void Start() override;
    void OnDestroy() override;

    // Paint the prepared board of Level, Time and Blast mode onto the built grid.
    void DelaySave();
    void DelaySavetime();
    void DelaySavebomb();
    // Marks cell `value` (grid order) occupied; with `saoquang` also lists it in the
    // play controller's occupied-cell list.
    void SetBlockSaveOutGame(int value, bool saoquang);
    // Empty one prepared board: that mode's first board then lays nothing.
    void ResetTutLevelMode();
    void ResetTutTimeMode();
    void ResetTutBombMode();

    // Each waits kBoardDelay, paints its board and sets the mode's tutorial flag.
    eng::Routine TutLevelMode();
    eng::Routine TutTimeMode();
    eng::Routine TutBomdMode();

private:
    // The shared part of the three painters: kinds, then ids.
    void paint(const std::vector<std::string>& names, const std::vector<int>& ids, GameMode mode);
};

// The tutorial side of a game's start, on the board generator's first frame: when the
// current mode's tutorial flag is 0 it starts that mode's prepared board (Level: check
// point 1 and, on a profile still at level 0, level 1; Time: one time-skill charge) and
// opens "Help-Classic", and returns true. Otherwise (flag set, or another mode) it does
// nothing and returns false: the saved game is the start then.
bool StartTutorialBoard(GameBoardGenerator& gen);

// Opens the current mode's one-time help screen and records that it has been shown.
// Added to the play controller's object by CheckForHelp when it is needed.
class InGameHelp : public eng::Component {
public:
    void StartHelp();
};

namespace help {
// The store key recording that `mode`'s one-time help has been shown: "isHelpShown_"
// followed by the mode's name ("isHelpShown_TIMED").
std::string ShownKey(GameMode mode);
// What the play controller's CheckForHelp does (0.001 s after its first frame).
void CheckForHelp(GamePlay& gp);
// What the play controller's OnHelpPopupClosed does: in Time mode the countdown shows
// and runs again, unless the game has ended meanwhile.
void OnHelpPopupClosed(GamePlay& gp);
// The names of the help screens on the stack, top first.
std::vector<std::string> ShowingHelp();
}  // namespace help
