// The inner marks of the "patterns" option: each of the six square colours carries a mark
// of its own shape (a dot, a triangle, a diamond, a plus, a ring, two bars), so that
// colours that look alike to some eyes still differ. The marks are pressed into the
// square like the rest of the art: a dark face with a lit lower edge. Limits: drawn for
// the 128-pixel square tiles of Art.cpp. Depends on engine/paint.hpp.
#pragma once
#include "engine/paint.hpp"

namespace patterns {

// The mark of colour k (1 to 6) as a signed distance in pixels of a tile of `tile` pixels
// (negative inside); 1e9 for any other k.
float MarkShape(int k, eng::Vec2 p, float tile = 128);
// Paints the mark of colour k, in the shades of `base`, onto a square tile.
void DrawMark(eng::paint::Canvas& cv, int k, eng::Color base);

}  // namespace patterns
