// The six marks of the "patterns" option.
#include "game/scene/Patterns.hpp"

#include <algorithm>
#include <cmath>

namespace patterns {

using eng::Color;
using eng::Vec2;
using namespace eng::paint;

float MarkShape(int k, Vec2 p, float tile) {
    // Drawn for a 128-pixel tile and scaled to the one asked for.
    const float s = tile / 128.f;
    p = p * (1 / s);
    const Vec2 c{64, 64};
    float d = 1e9f;
    switch (k) {
        case 1: d = sdCircle(p, c, 14); break;                                                        // a dot
        case 2: d = sdPolygon(p, {{64, 40}, {88, 82}, {40, 82}}) - 2; break;                          // a triangle
        case 3: d = sdPolygon(p, {{64, 38}, {90, 64}, {64, 90}, {38, 64}}) - 1; break;                // a diamond
        case 4: d = std::min(sdBox(p, c, {24, 7}, 3), sdBox(p, c, {7, 24}, 3)); break;                // a plus
        case 5: d = std::fabs(sdCircle(p, c, 19)) - 6; break;                                         // a ring
        case 6: d = std::min(sdBox(p, {64, 53}, {24, 6}, 3), sdBox(p, {64, 75}, {24, 6}, 3)); break;  // two bars
        default: return 1e9f;
    }
    return d * s;
}

void DrawMark(Canvas& cv, int k, Color base) {
    if (k < 1 || k > 6) return;
    const float tile = static_cast<float>(std::min(cv.w, cv.h));
    auto shape = [k, tile](Vec2 p) { return MarkShape(k, p, tile); };
    // Pressed in: the lower edge catches the light, the face sits in shadow.
    cv.paint([&](Vec2 p) { return shape(p - Vec2{0, 2.2f}) - 0.6f; }, alpha(lighten(base, 0.55f), 0.9f));
    cv.paint(shape, [&](Vec2 p) {
        float v = clamp01((p.y - tile * 0.3f) / (tile * 0.4f));
        return alpha(mixc(darken(base, 0.62f), darken(base, 0.45f), v), 0.92f);
    });
}

}  // namespace patterns
