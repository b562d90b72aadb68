// The skills' looks drawn in code: the four skill icons (three single squares with a
// swap arrow, a stopwatch with a plus, two turning arrows round a shape, a bomb), the
// padlock of a locked skill and the face of a skill button.
// Depends on engine/paint.hpp and engine/res.hpp.
#include "game/scene/SkillArt.hpp"

#include <cmath>

#include "engine/paint.hpp"
#include "engine/res.hpp"

namespace {

using eng::Color;
using eng::Vec2;
using namespace eng::paint;

// The icon painters below place their parts at fixed pixel positions on a canvas of this side, so
// changing it alone would leave the pictures their old size in one corner.
constexpr int kIcon = 128;

// A small glossy square of the board's look, centred on c.
void square(Canvas& cv, Vec2 c, float half, Color base) {
    auto box = [=](Vec2 p) { return sdBox(p, c, {half, half}, half * 0.3f); };
    cv.soft([=](Vec2 p) { return sdBox(p, c + Vec2{0, 2}, {half, half}, half * 0.3f); }, Color{0, 0, 0, 0.4f}, 2.5f);
    // Taking 2 from the distance grows the box by 2 px on each side; the face painted next covers
    // all but that dark rim.
    cv.paint([=](Vec2 p) { return box(p) - 2; }, darken(base, 0.55f));
    cv.paint(box, [=](Vec2 p) {
        return mixc(lighten(base, 0.25f), darken(base, 0.12f), clamp01((p.y - c.y + half) / (2 * half)));
    });
    // The max keeps only points in both shapes: the box shrunk by 4 px and the half above the
    // centre, as y grows downwards.
    cv.paint([=](Vec2 p) { return std::max(box(p) + 4, p.y - c.y); }, Color{1, 1, 1, 0.28f});
}

// An arrow along the arc of a circle from a0 to a1 degrees (y down), head at a1.
void arcArrow(Canvas& cv, Vec2 c, float r, float a0, float a1, float width, Color col) {
    const float rad = 3.14159265f / 180.f;
    std::vector<Vec2> pts;
    // 25 points make 24 straight pieces; the <= puts the last one exactly on a1, where the head is
    // joined.
    for (int i = 0; i <= 24; ++i) {
        float a = (a0 + (a1 - a0) * i / 24.f) * rad;
        pts.push_back(c + Vec2{std::cos(a) * r, std::sin(a) * r});
    }
    const float a = a1 * rad, dirSign = a1 > a0 ? 1.f : -1.f;
    const Vec2 tip = c + Vec2{std::cos(a) * r, std::sin(a) * r};
    // The tangent points towards growing angles, so the sign turns the head round when a1 is
    // smaller than a0.
    const Vec2 tangent = Vec2{-std::sin(a), std::cos(a)} * dirSign;
    const Vec2 normal{std::cos(a), std::sin(a)};
    // The head reaches past a1 by 1.6 widths: at width 9 it is 14.4 px long on a base of 27 px, so
    // leave room for it after the arc.
    const Vec2 head = tip + tangent * (width * 1.6f);
    std::vector<Vec2> tri = {head, tip + normal * (width * 1.5f), tip - normal * (width * 1.5f)};
    // The min joins shaft and head into one shape, so the rim runs round both with no seam. It
    // refers to the local point lists and is valid only during this call.
    auto shape = [&](Vec2 p) { return std::min(sdPolyline(p, pts) - width / 2, sdPolygon(p, tri)); };
    cv.soft([&](Vec2 p) { return shape(p - Vec2{0, 3}); }, Color{0, 0, 0, 0.35f}, 2.5f);
    cv.paint([&](Vec2 p) { return shape(p) - 2; }, rgb(0x1B1F4A));
    cv.paint(shape, col);
}

void drawExchange(Canvas& cv) {
    square(cv, {30, 80}, 17, rgb(0xFF5A5F));
    square(cv, {64, 80}, 17, rgb(0x3FC46A));
    square(cv, {98, 80}, 17, rgb(0x3C8DFF));
    // From 200 to 335 degrees the arc passes over the top, starting near (26, 60) above the left
    // square and pointing down at the right one, its tip near (106, 70).
    arcArrow(cv, {64, 74}, 40, 200, 335, 9, rgb(0xFFD54A));
}

void drawTime(Canvas& cv) {
    const Vec2 c{60, 70};
    const float r = 42;
    cv.soft([=](Vec2 p) { return sdCircle(p, c + Vec2{0, 4}, r); }, Color{0, 0, 0, 0.4f}, 4);
    // Painted before the case, which then hides the crown's lower end: the crown spans y 14 to 30
    // and the case starts at 28.
    cv.paint([=](Vec2 p) { return sdBox(p, {60, 22}, {10, 8}, 3); }, rgb(0x2A2F66));  // the crown
    cv.paint([=](Vec2 p) { return sdCircle(p, c, r); }, rgb(0x2A2F66));
    cv.paint([=](Vec2 p) { return sdCircle(p, c, r - 6); },
             [=](Vec2 p) { return mixc(rgb(0xFFFFFF), rgb(0xD7DDF0), clamp01((p.y - c.y + r) / (2 * r))); });
    for (int k = 0; k < 12; ++k) {
        float a = k * 30.f * 3.14159265f / 180.f;
        Vec2 d{std::cos(a), std::sin(a)};
        cv.paint([=](Vec2 p) { return sdSegment(p, c + d * (r - 14), c + d * (r - 10)) - 1.6f; }, rgb(0x5A6190));
    }
    cv.paint([=](Vec2 p) { return sdSegment(p, c, c + Vec2{0, -24}) - 3.2f; }, rgb(0x1B1F4A));
    cv.paint([=](Vec2 p) { return sdSegment(p, c, c + Vec2{17, 8}) - 3.2f; }, rgb(0xE8473F));
    cv.paint([=](Vec2 p) { return sdCircle(p, c, 5); }, rgb(0x1B1F4A));
    // The plus badge: more time.
    const Vec2 b{98, 98};
    cv.soft([=](Vec2 p) { return sdCircle(p, b + Vec2{0, 3}, 22); }, Color{0, 0, 0, 0.4f}, 3);
    cv.paint([=](Vec2 p) { return sdCircle(p, b, 22); }, rgb(0x1E8A3C));
    cv.paint([=](Vec2 p) { return sdCircle(p, b, 19); }, rgb(0x3FC46A));
    cv.paint([=](Vec2 p) { return std::min(sdBox(p, b, {12, 4}, 2), sdBox(p, b, {4, 12}, 2)); }, Color{1, 1, 1, 1});
}

void drawRota(Canvas& cv) {
    const Vec2 c{64, 64};
    square(cv, c + Vec2{-11, -11}, 10, rgb(0xFFA53A));
    square(cv, c + Vec2{11, -11}, 10, rgb(0xFFA53A));
    square(cv, c + Vec2{-11, 11}, 10, rgb(0xFFA53A));
    arcArrow(cv, c, 46, -150, -20, 9, rgb(0x5AD1FF));
    // The first arc turned by half a circle: -150 and -20 become 30 and 160. The 50 degrees left
    // between them hold the heads, about 18 degrees each at this radius.
    arcArrow(cv, c, 46, 30, 160, 9, rgb(0x5AD1FF));
}

void drawLock(Canvas& cv) {
    const Vec2 c{64, 76};
    auto shackle = [](Vec2 p) {
        // The absolute value turns the disc into a ring 12 px thick; the next line cuts it off
        // below y 62, leaving an arch.
        float ring = std::fabs(sdCircle(p, {64, 54}, 22)) - 6;
        return std::max(ring, p.y - 62);
    };
    // The legs span x 36 to 48 and 80 to 92, the ring's own thickness at its sides, and y 58 to
    // 74, so they overlap both the arch and the body.
    auto legs = [](Vec2 p) { return std::min(sdBox(p, {42, 66}, {6, 8}, 1), sdBox(p, {86, 66}, {6, 8}, 1)); };
    auto body = [=](Vec2 p) { return sdBox(p, c + Vec2{0, 8}, {34, 27}, 8); };
    auto all = [=](Vec2 p) { return std::min({shackle(p), legs(p), body(p)}); };
    cv.soft([=](Vec2 p) { return all(p - Vec2{0, 4}); }, Color{0, 0, 0, 0.45f}, 4);
    cv.paint([=](Vec2 p) { return all(p) - 2.5f; }, rgb(0x15183A));
    cv.paint([=](Vec2 p) { return std::min(shackle(p), legs(p)); },
             [](Vec2 p) { return mixc(rgb(0xE6EAF4), rgb(0x8C93A8), clamp01((p.x - 40) / 50)); });
    // Painted after the shackle so that it covers the ends of the legs.
    cv.paint(body, [=](Vec2 p) { return mixc(rgb(0xFFD54A), rgb(0xE09A1A), clamp01((p.y - 58) / 54)); });
    cv.paint(
        [=](Vec2 p) {
            return std::min(sdCircle(p, c + Vec2{0, 2}, 7), sdBox(p, c + Vec2{0, 14}, {3, 9}, 1.5f));
        },
        rgb(0x6A4A10));
}

// A skill button's face: a round-cornered glossy plate, tinted by the button's colour.
void drawFace(Canvas& cv) {
    const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
    // At 200 by 112 the plate spans y 6 to 102; the wider margin below leaves room for the shadow,
    // which lies 5 px lower.
    auto plate = [=](Vec2 p) { return sdBox(p, {W / 2, H / 2 - 2}, {W / 2 - 5, H / 2 - 8}, 26); };
    cv.soft([=](Vec2 p) { return sdBox(p, {W / 2, H / 2 + 3}, {W / 2 - 5, H / 2 - 8}, 26); }, Color{0, 0, 0, 0.45f}, 4);
    cv.paint([=](Vec2 p) { return plate(p) - 2.5f; }, rgb(0x9AA0B8));
    cv.paint(plate, [=](Vec2 p) { return mixc(rgb(0xFFFFFF), rgb(0xB9C0D6), clamp01((p.y - 6) / (H - 12))); });
    cv.paint([=](Vec2 p) { return std::max(plate(p) + 6, p.y - H * 0.42f); }, Color{1, 1, 1, 0.45f});
}

}  // namespace

// Each painter draws only on the canvas it is handed and shares no state with the others, which a
// new one must keep to, as they may run at the same time.
void RegisterSkillArt() {
    RegisterDeferred({
        {"Skills/exchange", kIcon, kIcon, drawExchange},
        {"Skills/time", kIcon, kIcon, drawTime},
        {"Skills/rota", kIcon, kIcon, drawRota},
        {"Skills/lock", kIcon, kIcon, drawLock},
        {"Skills/face", 200, 112, drawFace},
    });
}
