// The help screens of a first game, drawn in code: "Help-Classic" (the hand that shows
// how to drag the first shape onto the board), "Help-TimeMode" and "Help-Bomb-Mode"
// (what the mode is about, closed with their button). Depends on the art, the shell's
// screen pieces and the help components.
#pragma once

// Registers the three templates under "Prefabs/UIScreens/".
void RegisterHelpScreens();
