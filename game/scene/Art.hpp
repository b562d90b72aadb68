// The game's pictures, drawn in code at start-up: the six coloured squares and their
// star, rocket and break looks, the bomb, the barrier in two states, the clock overlay,
// and the interface pieces (cells, board, panels, buttons, icons, background).
// Limits: everything is drawn on the CPU into small RGBA buffers once; there is no file
// loading. Depends on the engine's painter and resource registry (engine/paint.hpp,
// engine/res.hpp) and the game's palette (game/scene/Palette.hpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.hpp"

// Draws every sprite and registers it under its resource path ("Sprites/3",
// "ImgBreak/3", "UI/panel", ...). The first call paints them (on worker threads); later
// calls register the same sprites again, so it is cheap after a resource Clear().
void RegisterGameArt();
// RegisterGameArt the first time it is called in a process; true when it ran now.
bool RegisterGameArtOnce();

// The six square colours in kind order: 1 red, 2 orange, 3 yellow, 4 green, 5 blue,
// 6 purple (Palette::kSquare). `k` outside 1..6 gives white.
eng::Color SquareColor(int k);

// The window's icon, painted like the squares on the board (a blue square with its
// star): straight RGBA bytes, row by row from the top; `side` is set to its width and
// height in pixels.
std::vector<std::uint8_t> WindowIcon(int& side);

// The "patterns" option: each square colour carries its own inner mark (Patterns.hpp).
// Changing it paints the squares of the six colours (plain, star, rocket and break looks)
// again in place, so cells and shapes keep their sprites and their kinds.
void SetCellPatterns(bool on);
bool CellPatterns();

// Sprites meant to be drawn as nine-slices (corners kept, edges stretched): the path and
// the border in sprite pixels. The backend's renderer is told about them at start.
struct ArtSlice {
    std::string path;
    int border;
};
const std::vector<ArtSlice>& ArtNineSlices();

// Where the fingertip of "UI/hand" sits, as a fraction of the sprite's size from its
// centre (x right, y up): place the hand at target - kHandTip * size.
inline constexpr eng::Vec2 kHandTip{-0.109f, 0.464f};
