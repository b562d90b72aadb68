// The game's pictures, drawn in code at start-up: the six coloured squares and their
// star, rocket and break looks, the bomb, the barrier in two states, the clock overlay,
// and the interface pieces (cells, board, panels, buttons, icons, background).
// Limits: everything is drawn on the CPU into small RGBA buffers once; there is no file
// loading. Depends only on the engine's resource registry (engine/res.hpp).
#pragma once
#include <string>
#include <vector>

#include "engine/math.hpp"

// Draws every sprite and registers it under its resource path ("Sprites/3",
// "ImgBreak/3", "UI/panel", ...). The first call paints them (on worker threads); later
// calls register the same sprites again, so it is cheap after a resource Clear().
void RegisterGameArt();

// The six square colours in kind order: 1 red, 2 orange, 3 yellow, 4 green, 5 blue,
// 6 purple. `k` outside 1..6 gives white. Used by the clear bursts.
eng::Color SquareColor(int k);

// Colours the interface is painted in, for screens that want to match the art.
namespace ArtPalette {
inline constexpr eng::Color kGold{1.00f, 0.80f, 0.22f, 1};
inline constexpr eng::Color kNavy{0.05f, 0.07f, 0.20f, 1};       // top of the background
inline constexpr eng::Color kIndigo{0.20f, 0.12f, 0.44f, 1};     // bottom of the background
inline constexpr eng::Color kPanelText{1, 1, 1, 1};
inline constexpr eng::Color kButtonGreen{0.30f, 0.80f, 0.36f, 1};  // tints for "UI/button"
inline constexpr eng::Color kButtonBlue{0.22f, 0.56f, 0.96f, 1};
inline constexpr eng::Color kButtonOrange{1.00f, 0.58f, 0.16f, 1};
inline constexpr eng::Color kButtonRed{0.94f, 0.30f, 0.30f, 1};
}  // namespace ArtPalette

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
