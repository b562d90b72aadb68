// The looks of the items in play, drawn in code: the rocket in flight with its trail,
// the fuse's spark, the badge behind a clock's seconds and the blast ring of the bomb
// skill, and the builders that put them on a cell (the fuse effect, the two rocket
// objects, the blast area).
// Limits: the pictures are painted once per process on the CPU (a few small buffers).
// Depends on the engine, the cell (Block) and the item components of the rules.
#pragma once
#include "engine/components.hpp"

class Block;

// Registers "Items/rocket", "Items/trail", "Items/spark", "Items/badge" and "Items/ring".
void RegisterItemArt();

namespace itemart {
// The fuse effect of a bomb: a flickering spark at the fuse's tip that sheds sparks.
// `side` is the cell's side; the effect sits under the main image `parent`.
void BuildFuse(eng::Object* parent, float side);
// The two rocket objects of a cell, hidden, under the cell.
void BuildRockets(Block& cell, float side, float pitch);
// The bomb skill's blast area (the cell and its eight neighbours) and its effect.
void BuildBlastArea(Block& cell, float side, float pitch);
}  // namespace itemart
