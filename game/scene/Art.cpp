// The game's looks drawn in code: one function per look, painted with the engine's
// painter in the colours of the game's palette. Limits: the shapes are fixed at the sizes
// below; drawing all of them takes a few milliseconds at start-up.
// Depends on engine/paint.hpp, engine/res.hpp for registration, game/scene/Palette.hpp.
#include "game/scene/Art.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/paint.hpp"
#include "engine/res.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/Patterns.hpp"

namespace {

// The "patterns" option: the squares of the six colours carry their marks. Read by the
// painters, which may run on worker threads.
std::atomic<bool> g_patterns{false};

using eng::Color;
using eng::Vec2;
using namespace eng::paint;

// The colours come from the game's palette.
using Palette::kGoldBottom;
using Palette::kGoldEdge;
using Palette::kGoldTop;
using Palette::kInk;
using Palette::kSquare;

// ------------------------------------------------------------------ squares ----------

constexpr int kTile = 128;
// The margin keeps the outline 5 pixels off the canvas edge, which leaves room for the shadow
// below the square. The bevel is narrower than the corner radius, so the inner face keeps rounded
// corners too.
constexpr float kMargin = 5, kRadius = 20, kBevel = 12;
const Vec2 kMid{kTile / 2.f, kTile / 2.f};
// Half the side of the square: 64 - 5 = 59, so it covers 5 to 123 on both axes.
constexpr float kHalf = kTile / 2.f - kMargin;

// Signed distance to the outline: negative inside, zero on the edge, positive outside. Its
// negative is used as the depth below the edge, and adding a constant to it gives a smaller
// square, which is how the other looks clip themselves to the tile.
float tileShape(Vec2 p) { return sdBox(p, kMid, {kHalf, kHalf}, kRadius); }

// A bevelled square: light top-left edge, shaded bottom-right, a soft gloss. `base`
// gives the colour at each point so that stone can carry its grain.
template <class B>
void drawTile(Canvas& cv, const B& base, bool gloss = true) {
    // The shadow is the same square moved 2.5 pixels down. It has to be painted first, since each
    // later layer covers what lies under it.
    cv.soft(
        [](Vec2 p) {
            return sdBox(p, kMid + Vec2{0, 2.5f}, {kHalf, kHalf}, kRadius);
        },
        Color{0, 0, 0, 0.35f}, 2.5f);
    // Points towards the light, up and to the left: y grows downwards on the canvas, so a negative
    // y is up.
    const Vec2 light = normalize({-0.55f, -0.85f});
    cv.paint(tileShape, [&](Vec2 p) {
        Color b = base(p);
        // Depth in pixels from the outline towards the middle, 0 at the edge and 59 at the centre.
        float t = -tileShape(p);
        // The gradient of the distance points straight out of the nearest edge, so this is
        // positive on the sides that face the light and negative on those turned away.
        float lam = dot(gradient(tileShape, p), light);
        // The bevel's light and shade weaken inwards, from 1 at the edge to 0.55 at 12 pixels: 6
        // pixels in, the factor is 1 - 0.45 * 0.5 = 0.775.
        float depth = 1 - 0.45f * clamp01(t / kBevel);
        float v = clamp01((p.y - (kMid.y - kHalf)) / (2 * kHalf));
        Color face = mixc(lighten(b, 0.13f), darken(b, 0.10f), v);
        Color bev = lam > 0 ? lighten(b, 0.58f * lam * depth) : darken(b, 0.40f * -lam * depth);
        // Bevel turns into face between depths 11 and 12.6. The narrow blend keeps the crease
        // smooth instead of jagged.
        Color c = mixc(bev, face, smoothstep(kBevel - 1.0f, kBevel + 0.6f, t));
        // The outermost 1.8 pixels fade in from a much darker tone of the same colour, which gives
        // the square a thin outline.
        return mixc(darken(b, 0.55f), c, smoothstep(0.0f, 1.8f, t));
    });
    if (!gloss) return;
    const float inset = kBevel + 2.5f;
    auto glossShape = [=](Vec2 p) {
        // The larger of two distances is their intersection. The gloss stays inside the face, 14.5
        // pixels from the edge, and within an ellipse that ends just below the middle, so its
        // lower border is curved.
        return std::max(sdBox(p, kMid, {kHalf - inset, kHalf - inset}, kRadius - kBevel * 0.6f),
                        sdEllipse(p, {kMid.x, kMid.y - kHalf * 0.92f}, {kHalf * 1.35f, kHalf * 0.95f}));
    };
    cv.paint(glossShape, [=](Vec2 p) {
        // Runs from 0 at the top of the gloss to 1 about 50 pixels lower; the white thins out with
        // the square of what remains, from 0.31 to 0.05 opacity.
        float v = clamp01((p.y - (kMid.y - kHalf + inset)) / (kHalf * 0.85f));
        return Color{1, 1, 1, 0.05f + 0.26f * (1 - v) * (1 - v)};
    });
    // The specular hook around the top-left corner.
    const Vec2 cc{kMid.x - kHalf + kRadius, kMid.y - kHalf + kRadius};
    // The hook follows the middle of the bevel: a radius of 14 around the corner's own centre lies
    // 6 pixels inside the outline of radius 20.
    const float rr = kRadius - kBevel * 0.5f;
    cv.paint(
        [=](Vec2 p) {
            float d;
            // Up and left of the corner's centre the distance is to an arc. Elsewhere it is to two
            // straight tails that start where the arc ends, 29.5 pixels along the top and about 13
            // down the left side.
            if (p.x < cc.x && p.y < cc.y) d = std::fabs(len(p - cc) - rr);
            else
                d = std::min(sdSegment(p, {cc.x, cc.y - rr}, {cc.x + kHalf * 0.5f, cc.y - rr}),
                             sdSegment(p, {cc.x - rr, cc.y}, {cc.x - rr, cc.y + kHalf * 0.22f}));
            return d - 1.6f;
        },
        [=](Vec2 p) {
            // Distance travelled along either tail. It is negative within the corner, so the arc
            // keeps the full 0.75 opacity and only the tails fade out.
            float along = std::max(p.x - cc.x, p.y - cc.y);
            return Color{1, 1, 1, 0.75f * (1 - smoothstep(0, kHalf * 0.5f, along))};
        });
}
// The flat-colour form wraps the colour in a function and passes it to the template above. A
// lambda does not convert to Color, so the inner call picks the template and not this overload
// again.
void drawTile(Canvas& cv, Color base, bool gloss = true) {
    drawTile(
        cv, [base](Vec2) { return base; }, gloss);
}

// A five-pointed star with an outline, a vertical gradient and lit facets.
void drawStar(Canvas& cv, Vec2 c, float outer, Color top, Color bottom, Color edge, float edgeW, bool shadow = true) {
    const float inner = outer * 0.47f, round = outer * 0.06f;
    // The corner points are pulled in because subtracting `round` in the next line grows the shape
    // again while rounding its tips. For an outer size of 38 the points sit at about 31.6 and the
    // rounded tips reach about 33.9. The angle of -90 puts the first point at the top.
    auto pts = starPoints(c, outer - round * 2.8f, inner - round * 0.6f, 5, -90);
    auto star = [&](Vec2 p) { return sdPolygon(p, pts) - round; };
    // The shadow includes the outline's width, so it follows the star's full silhouette. The medal
    // turns it off, as its star is part of the metal.
    if (shadow) cv.soft([&](Vec2 p) { return star(p - Vec2{0, 3}) - edgeW; }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint([&](Vec2 p) { return star(p) - edgeW; }, edge);
    cv.paint(star, [&](Vec2 p) {
        float v = clamp01((p.y - (c.y - outer)) / (outer * 1.8f));
        Color col = mixc(top, bottom, v);
        // Facets: the side of each arm that faces the light is brighter.
        Vec2 q = p - c;
        float ang = std::atan2(q.y, q.x) * 180.f / kPi + 90.f;      // 0 at the top point
        // Folds the angle into the 72 degrees that belong to one arm. Adding 360 first keeps the
        // argument of fmod positive. An angle of 80 gives 476, which leaves 44, and so 8: eight
        // degrees past the second arm's axis.
        float sector = std::fmod(ang + 360.f + 36.f, 72.f) - 36.f;  // -36..36 around an arm
        // The sign tells which side of the arm's axis the point is on. The hard step between the
        // two tones is what makes the arms look folded.
        if (sector < 0) col = lighten(col, 0.18f);
        else col = darken(col, 0.04f);
        return col;
    });
    // A small highlight on the upper left.
    cv.paint(
        [&](Vec2 p) {
            return sdEllipse(p, c + Vec2{-outer * 0.18f, -outer * 0.28f}, {outer * 0.13f, outer * 0.08f});
        },
        Color{1, 1, 1, 0.55f});
}

// A medal of the leaderboard's first three places: two ribbon tails, a rimmed disc with
// a light from the upper left, and an embossed star.
void drawMedal(Canvas& cv, Color metal, Color ribbon) {
    const Vec2 c{64, 74};
    auto tail = [&](Vec2 p, float side) {
        // `side` is -1 or 1 and mirrors the tail about x = 64. The inner lower corner passes 6
        // pixels over the middle, so the two tails cross; the disc then covers their lower ends.
        return sdPolygon(p, {{64 + side * 8, 4}, {64 + side * 40, 4}, {64 + side * 22, 52}, {64 - side * 6, 52}}) - 2;
    };
    // The left tail is darker and painted first, so the right one seems to lie in front where they
    // cross.
    cv.paint([&](Vec2 p) { return tail(p, -1); }, darken(ribbon, 0.12f));
    cv.paint([&](Vec2 p) { return tail(p, 1); }, ribbon);
    cv.soft([&](Vec2 p) { return sdCircle(p, c + Vec2{0, 3}, 46); }, Color{0, 0, 0, 0.35f}, 3);
    // The darker disc of radius 46 shows as a 6-pixel rim around the one of radius 40 painted
    // next.
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 46); }, darken(metal, 0.35f));
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 40); },
             [&](Vec2 p) {
                 // Adding part of x tilts the gradient. At the disc's height the left edge has (40
                 // - 16) / 80 = 0.3 and the right edge 0.7, so the light comes from the upper
                 // left.
                 return mixc(lighten(metal, 0.35f), darken(metal, 0.1f),
                             clamp01((p.y - (c.y - 40) + (p.x - c.x) * 0.4f) / 80.f));
             });
    drawStar(cv, c + Vec2{0, 2}, 24, lighten(metal, 0.55f), metal, darken(metal, 0.3f), 2.5f, false);
}

// The no-network popup's sign: a dot and three arcs of a wireless signal, the outer two faded.
void drawWifi(Canvas& cv) {
    const Vec2 c{64, 100};
    auto arc = [&](Vec2 p, float r) {
        Vec2 q = p - c;
        // The ring is 12 pixels thick, 6 on each side of radius r. Radii 24 apart leave gaps as
        // wide as the arcs themselves.
        float ring = std::fabs(len(q) - r) - 6;
        // Only the upper quarter on each side of straight up.
        float wedge = std::fabs(q.x) - (-q.y) * 1.0f;
        // Intersection of ring and wedge. The wedge is negative only where the point lies further
        // up than sideways, that is within 45 degrees of straight up.
        return std::max(ring, wedge);
    };
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 9); }, Color{1, 1, 1, 1});
    cv.paint([&](Vec2 p) { return arc(p, 30); }, Color{1, 1, 1, 1});
    cv.paint([&](Vec2 p) { return arc(p, 54); }, Color{1, 1, 1, 0.55f});
    cv.paint([&](Vec2 p) { return arc(p, 78); }, Color{1, 1, 1, 0.3f});
}

// The best-score crown: a gold band with three points, a jewel on each tip.
void drawCrown(Canvas& cv) {
    const std::vector<Vec2> pts{{18, 98}, {14, 40}, {42, 66}, {64, 24}, {86, 66}, {114, 40}, {110, 98}};
    auto body = [&](Vec2 p) { return sdPolygon(p, pts) - 3; };
    auto band = [](Vec2 p) { return sdBox(p, {64, 100}, {48, 10}, 4); };
    // The smaller of two distances is their union. Shadow and outline are painted from it, so no
    // line runs between the points and the band.
    auto crown = [&](Vec2 p) { return std::min(body(p), band(p)); };
    cv.soft([&](Vec2 p) { return crown(p - Vec2{0, 3}) - 4; }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint([&](Vec2 p) { return crown(p) - 4; }, kGoldEdge);
    cv.paint(crown, [](Vec2 p) { return mixc(kGoldTop, kGoldBottom, clamp01((p.y - 24) / 86)); });
    // The band is painted again over the body with its own short gradient and a darker tone,
    // otherwise it would vanish into the gold behind it.
    cv.paint(band, [](Vec2 p) { return darken(mixc(kGoldTop, kGoldBottom, clamp01((p.y - 90) / 20)), 0.08f); });
    // These are the tips of the body polygon in `pts`; moving one there means moving its jewel
    // here.
    for (Vec2 tip : {Vec2{14, 40}, Vec2{64, 24}, Vec2{114, 40}}) {
        cv.paint([tip](Vec2 p) { return sdCircle(p, tip, 9); }, kGoldEdge);
        cv.paint([tip](Vec2 p) { return sdCircle(p, tip, 6.5f); }, rgb(0xFF5A6E));
    }
    cv.paint([](Vec2 p) { return sdCircle(p, {64, 100}, 6); }, rgb(0x5AB8FF));
}

// A star square: the plain square of its colour with a star on it.
void drawStarOnSquare(Canvas& cv) {
    // Paints just the star. The square must already be on the canvas: artJobs supplies it as the
    // picture underneath, WindowIcon draws it itself.
    drawStar(cv, kMid + Vec2{0, 2}, 38, rgb(0xFFF7C8), rgb(0xFFC62E), rgb(0xFFFFFF), 4.5f);
}

// A little rocket pointing up and to the right, with a flame.
void drawRocket(Canvas& cv, Vec2 c, float scale, float angle) {
    // Takes a canvas point into the rocket's own frame, where it stands upright around the origin
    // at unit size. Turning by the negative angle and dividing by the scale undo the placement, so
    // the shapes below can keep fixed coordinates.
    auto local = [=](Vec2 p) { return rotate(p - c, -angle) * (1.f / scale); };
    // Two half ellipses joined at y = 2, where both are 12.5 wide to each side: a long upper one
    // for the nose and a shorter one for the tail.
    auto body = [](Vec2 q) { return q.y < 2 ? sdEllipse(q, {0, 2}, {12.5f, 30}) : sdEllipse(q, {0, 2}, {12.5f, 19}); };
    auto finL = [](Vec2 q) { return sdPolygon(q, {{-9, 4}, {-21, 19}, {-20, 27}, {-8, 19}}) - 1.5f; };
    auto finR = [](Vec2 q) { return sdPolygon(q, {{9, 4}, {8, 19}, {20, 27}, {21, 19}}) - 1.5f; };
    auto flame = [](Vec2 q) { return sdEllipse(q, {0, 29}, {6.5f, 12}); };
    auto all = [=](Vec2 q) { return std::min({body(q), finL(q), finR(q), flame(q)}); };
    // Wraps a local shape for painting on the canvas. The local frame shrinks distances by the
    // scale, so they are multiplied back; without that, edge smoothing and outline widths would
    // change with the rocket's size.
    auto S = [=](auto f) { return [=](Vec2 p) { return f(local(p)) * scale; }; };

    // The offset is taken off before the point enters the local frame, so the shadow falls down
    // and to the right on the canvas whatever the rocket's angle.
    cv.soft([=](Vec2 p) { return all(local(p - Vec2{2, 3})) * scale - 1; }, Color{0, 0, 0, 0.35f}, 2.5f);
    // One outline around the union of all parts. It goes under them, so no dark lines appear where
    // the parts meet.
    cv.paint([=](Vec2 p) { return all(local(p)) * scale - 2.4f; }, alpha(kInk, 0.9f));
    // Flame before fins and body, which cover its upper end and make it come out from under the
    // rocket.
    cv.paint(S(flame), rgb(0xFF7A1A));
    cv.paint(S([](Vec2 q) { return sdEllipse(q, {0, 27}, {3.5f, 7.5f}); }), rgb(0xFFE45C));
    const Color red = rgb(0xE63B3B);
    cv.paint(S(finL),
             [=](Vec2 p) { return mixc(lighten(red, 0.2f), darken(red, 0.2f), clamp01((local(p).y - 4) / 22)); });
    cv.paint(S(finR), [=](Vec2 p) { return mixc(red, darken(red, 0.35f), clamp01((local(p).y - 4) / 22)); });
    cv.paint(S(body), [=](Vec2 p) {
        Vec2 q = local(p);
        // Shading runs across the rocket's width in its own frame, from x = -6 to 12, so the hull
        // looks round and the shading turns with it.
        float shade = clamp01((q.x + 6) / 18);
        Color white = mixc(rgb(0xFFFFFF), rgb(0xB9C3D8), shade);
        Color nose = mixc(lighten(red, 0.15f), darken(red, 0.3f), shade);
        // The hull is one shape and its parts are told apart by colour alone: red above -15, a
        // grey band between 12 and 15.5, white elsewhere.
        Color col = q.y < -15 ? nose : white;
        if (q.y > 12 && q.y < 15.5f) col = mixc(rgb(0x9AA6C0), rgb(0x6F7A96), shade);
        return col;
    });
    cv.paint(S([](Vec2 q) { return sdCircle(q, {0, -5}, 7.5f); }), rgb(0x4E5D80));
    cv.paint(S([](Vec2 q) {
                 return sdCircle(q, {0, -5}, 5.2f);
             }),
             [=](Vec2 p) {
                 Vec2 q = local(p);
                 return mixc(rgb(0x8EE3FF), rgb(0x2A86D8), clamp01((q.y + 10) / 10));
             });
    cv.paint(S([](Vec2 q) { return sdCircle(q, {-1.8f, -7}, 1.6f); }), Color{1, 1, 1, 0.9f});
}

// A rocket square: the plain square of its colour with a rocket on it.
void drawRocketOnSquare(Canvas& cv) { drawRocket(cv, kMid + Vec2{-1, 1}, 1.12f, 45); }

// Break look: the square lit up and splitting into shards.
void drawBreakSquare(Canvas& cv, Color base) {
    Color bright = lighten(base, 0.28f);
    cv.soft(tileShape, alpha(lighten(base, 0.5f), 0.65f), 4.5f);
    // No gloss, as the cracks and the white glow take its place.
    drawTile(cv, bright, false);
    // Adding the bevel's width shrinks the square to its inner face, so the glow stays off the
    // bevel.
    cv.paint([](Vec2 p) { return tileShape(p) + kBevel; },
             [&](Vec2 p) {
                 float r = len(p - kMid) / kHalf;
                 return Color{1, 1, 1, 0.45f * (1 - smoothstep(0.0f, 1.0f, r))};
             });
    // Cracks from an off-centre impact point, each a polyline with a dark seam beside it.
    const Vec2 o{60, 58};
    // The first six cracks start at the impact point `o`. The last three join bends of
    // neighbouring cracks, and so cut the square into closed shards; shifting a bend means
    // shifting the link that ends on it.
    std::vector<std::vector<Vec2>> cracks = {
        {o, {48, 40}, {42, 22}, {36, 9}},   {o, {74, 46}, {88, 40}, {104, 20}}, {o, {84, 64}, {100, 70}, {120, 66}},
        {o, {70, 80}, {78, 98}, {86, 120}}, {o, {48, 74}, {34, 82}, {10, 92}},  {o, {40, 56}, {22, 50}, {8, 56}},
        {{88, 40}, {96, 52}, {100, 70}},    {{48, 74}, {56, 92}, {78, 98}},     {{42, 22}, {30, 34}, {22, 50}},
    };
    auto crackD = [&](Vec2 p) {
        float d = 1e9f;
        for (auto& c : cracks) d = std::min(d, sdPolyline(p, c));
        // Cuts the cracks off 2 pixels inside the outline, so that none of them runs into the
        // margin around the square.
        return std::max(d, tileShape(p) + 2);
    };
    // Half the crack's width: 2.3 pixels at the impact point, falling evenly to 1.0 at 60 pixels
    // and beyond.
    auto taper = [&](Vec2 p) { return 2.3f - 1.3f * clamp01(len(p - o) / 60); };
    cv.paint(
        [&](Vec2 p) {
            // The clip inside crackD moves along with the shifted point, so the seam is clipped a
            // second time at its real position.
            return std::max(crackD(p - Vec2{1.4f, 1.6f}) - taper(p), tileShape(p) + 2);
        },
        alpha(darken(base, 0.35f), 0.75f));
    cv.paint([&](Vec2 p) { return crackD(p) - taper(p); }, Color{1, 1, 1, 0.95f});
    // A sparkle at the impact point and one in the corner.
    auto sparkle = [&](Vec2 c, float r) {
        // Four long, thin points: the inner radius is only 0.22 of the outer one.
        auto pts = starPoints(c, r, r * 0.22f, 4, -90);
        cv.soft([=](Vec2 p) { return sdCircle(p, c, r * 0.25f); }, Color{1, 1, 1, 0.8f}, r * 0.6f);
        cv.paint([=](Vec2 p) { return sdPolygon(p, pts); }, Color{1, 1, 1, 1});
    };
    sparkle(o, 15);
    sparkle({96, 30}, 8);
}

// A dark round bomb with a fuse and a spark, on a slate square.
void drawBomb(Canvas& cv) {
    // The bomb paints its own square, unlike the star and rocket looks, and is therefore a job of
    // its own in artJobs.
    drawTile(cv, rgb(0x5E6A8C));
    const Vec2 c{60, 72};
    const float r = 33;
    const Vec2 dir = normalize({1, -1});
    cv.soft([=](Vec2 p) { return sdCircle(p, c + Vec2{2, 4}, r); }, Color{0, 0, 0, 0.4f}, 4);
    // Cap, in its own frame along `dir`.
    const Vec2 capC = c + dir * (r + 1);
    // The box is laid out around the origin and the point is turned by -45 degrees to meet it,
    // which lines the cap up with `dir`.
    auto capD = [=](Vec2 p) { return sdBox(rotate(p - capC, -45), {0, 0}, {10, 8}, 2.5f); };
    cv.paint([=](Vec2 p) { return capD(p) - 2; }, rgb(0x0E1018));
    cv.paint(capD, [=](Vec2 p) {
        Vec2 q = rotate(p - capC, -45);
        return mixc(rgb(0xC3CAD8), rgb(0x6A7386), clamp01((q.x + 10) / 20));
    });
    // Fuse: a quadratic curve from the cap to the spark.
    const Vec2 f0 = c + dir * (r + 8), f1{98, 30}, fc{96, 50};
    std::vector<Vec2> fuse;
    // Sixteen straight pieces are enough for the curve to look smooth at this size. The start lies
    // one pixel inside the cap's outer end, so no gap shows between them.
    for (int i = 0; i <= 16; ++i) {
        float t = i / 16.f;
        // Quadratic Bezier weights, which sum to 1: at t = 0.5 the point is a quarter of each end
        // plus half of the control point `fc`.
        fuse.push_back(f0 * ((1 - t) * (1 - t)) + fc * (2 * (1 - t) * t) + f1 * (t * t));
    }
    cv.paint([&](Vec2 p) { return sdPolyline(p, fuse) - 4.2f; }, rgb(0x2B1E14));
    cv.paint([&](Vec2 p) { return sdPolyline(p, fuse) - 2.6f; },
             [&](Vec2 p) {
                 // The sum of x and y is constant along a diagonal, so this gives slanted stripes
                 // about 7 pixels apart in x + y, like twisted cord.
                 float stripe = std::sin((p.x + p.y) * 0.9f);
                 return mixc(rgb(0xE2C08A), rgb(0xB08850), 0.5f + 0.5f * stripe);
             });
    // Body.
    cv.paint([=](Vec2 p) { return sdCircle(p, c, r) - 2; }, rgb(0x0B0D14));
    // The body comes after the cap and covers its inner end, which reaches 7 pixels into the
    // circle.
    cv.paint([=](Vec2 p) { return sdCircle(p, c, r); },
             [=](Vec2 p) {
                 // The bright spot lies up and left of the centre, and the colour darkens with the
                 // distance from it. That off-centre falloff makes the disc read as a ball.
                 float k = len(p - (c + Vec2{-12, -13})) / (r * 1.75f);
                 Color col = mixc(rgb(0x55607E), rgb(0x11131C), smoothstep(0.0f, 1.0f, k));
                 // A faint rim light on the lower right.
                 float rim = smoothstep(r - 6, r, len(p - c)) * clamp01(dot(normalize(p - c), normalize({0.6f, 0.8f})));
                 // The rim light is confined to the outer 6 pixels and to the side facing down and
                 // right, so it stays a thin crescent.
                 return mixc(col, rgb(0x6C7AA6), rim * 0.7f);
             });
    cv.paint(
        [=](Vec2 p) {
            return sdEllipse(rotate(p - (c + Vec2{-13, -15}), 40), {0, 0}, {10, 5.5f});
        },
        Color{1, 1, 1, 0.5f});
    cv.paint([=](Vec2 p) { return sdCircle(p, c + Vec2{-22, -4}, 2.6f); }, Color{1, 1, 1, 0.45f});
    // Spark.
    const Vec2 s = f1 + Vec2{1, -2};
    cv.soft([=](Vec2 p) { return sdCircle(p, s, 4); }, rgb(0xFF9A2A, 0.85f), 9);
    auto pts = starPoints(s, 13, 4.2f, 8, -90);
    cv.paint([&](Vec2 p) { return sdPolygon(p, pts); }, rgb(0xFFD23A));
    // Turned by 22.5 degrees, half the 45 between points, so the points of the small star fall
    // between those of the large one.
    auto pts2 = starPoints(s, 7, 2.8f, 8, -67.5f);
    cv.paint([&](Vec2 p) { return sdPolygon(p, pts2); }, rgb(0xFFF6C0));
    cv.paint([=](Vec2 p) { return sdCircle(p, s, 2.6f); }, Color{1, 1, 1, 1});
}

// Stone barrier: a grey grained square laid as four bricks, optionally cracked.
void drawStone(Canvas& cv, bool cracked) {
    const Color stone = rgb(0x8D93A1);
    auto grain = [=](Vec2 p) {
        // Centres the noise on zero so that it can both lighten and darken the stone. Dividing the
        // position by 11 stretches the pattern into patches wider than single pixels.
        float n = fbm(p * (1.f / 11), 7) - 0.5f;
        // The casts give every sample within one pixel the same value, so specks are whole pixels.
        // The arguments are fixed, which makes the grain the same at every painting, and plain and
        // cracked stone match.
        float speck = hash(static_cast<int>(p.x), static_cast<int>(p.y), 3) > 0.93f ? -0.08f : 0;
        // The speck is zero or negative and takes brightness away in both branches: it lowers the
        // lightening, and with its sign turned it adds to the darkening.
        return n > 0 ? lighten(stone, n * 0.35f + speck) : darken(stone, -n * 0.45f - speck);
    };
    drawTile(cv, grain, false);
    // Mortar joints inside the face.
    const float top = kMid.y - kHalf + kBevel, bot = kMid.y + kHalf - kBevel;
    const float left = kMid.x - kHalf + kBevel, right = kMid.x + kHalf - kBevel;
    // One joint across the middle, one upright joint in the upper row and two in the lower, so the
    // face shows two bricks above three. The ends stop short of the bevel.
    std::vector<std::pair<Vec2, Vec2>> joints = {
        {{left + 2, 64}, {right - 2, 64}},
        {{64, top + 1}, {64, 64}},
        {{44, 64}, {44, bot - 1}},
        {{86, 64}, {86, bot - 1}},
    };
    auto joint = [&](Vec2 p) {
        float d = 1e9f;
        for (auto& j : joints) d = std::min(d, sdSegment(p, j.first, j.second));
        return d;
    };
    // A light copy moved down and right goes under the dark line. The strip that stays visible
    // looks like the lit far edge of a groove.
    cv.paint([&](Vec2 p) { return joint(p - Vec2{1.2f, 1.2f}) - 1.4f; }, alpha(lighten(stone, 0.45f), 0.7f));
    cv.paint([&](Vec2 p) { return joint(p) - 1.7f; }, alpha(darken(stone, 0.55f), 0.9f));
    // A soft sheen on the top bricks.
    cv.paint(
        [=](Vec2 p) {
            // The second term keeps the sheen above y = 62, just over the middle joint.
            return std::max(sdBox(p, kMid, {kHalf - kBevel - 1, kHalf - kBevel - 1}, 8), p.y - 62);
        },
        [=](Vec2 p) {
            return Color{1, 1, 1, 0.12f * (1 - clamp01((p.y - top) / 46))};
        });
    // Both stone looks share everything up to here, so the cracks appear on exactly the same
    // block.
    if (!cracked) return;
    // The first polyline runs from the top edge to the bottom one. The others start at its points
    // (56,54), (70,70) and (76,88), so they read as branches.
    std::vector<std::vector<Vec2>> cracks = {
        {{26, 10}, {38, 30}, {50, 38}, {56, 54}, {70, 70}, {76, 88}, {92, 104}, {100, 122}},
        {{56, 54}, {78, 48}, {92, 36}, {110, 30}},
        {{70, 70}, {50, 84}, {40, 100}, {28, 112}},
        {{76, 88}, {96, 84}, {114, 90}},
    };
    auto crackD = [&](Vec2 p) {
        float d = 1e9f;
        for (auto& c : cracks) d = std::min(d, sdPolyline(p, c));
        return std::max(d, tileShape(p) + 1);
    };
    cv.paint([&](Vec2 p) { return crackD(p - Vec2{1.3f, 1.5f}) - 1.4f; }, alpha(lighten(stone, 0.5f), 0.8f));
    cv.paint([&](Vec2 p) { return crackD(p) - 2.0f; }, rgb(0x2A2D35));
    // A chipped corner: a darker hollow with a lit lower edge.
    std::vector<Vec2> chip = {{94, 5}, {123, 5}, {123, 34}, {110, 24}, {100, 18}};
    // The polygon reaches into the square's corner, and the intersection with the tile trims it to
    // the rounded outline.
    cv.paint([&](Vec2 p) { return std::max(sdPolygon(p, chip), tileShape(p)); },
             [&](Vec2 p) { return mixc(darken(stone, 0.6f), darken(stone, 0.3f), clamp01((p.y - 5) / 30)); });
}

// The clock overlay: an alarm clock in the middle of a transparent square.
void drawClock(Canvas& cv) {
    const Vec2 c{64, 68};
    const float R = 37;
    const Color gold = rgb(0xFFB726), goldDark = rgb(0xD47A00), navy = rgb(0x26306A);
    cv.soft([=](Vec2 p) { return sdCircle(p, c + Vec2{0, 4}, R + 2); }, Color{0, 0, 0, 0.45f}, 5);
    // Feet.
    for (float sx : {-1.f, 1.f}) {
        // Each foot is a thick line with round ends, slanting outwards; `sx` mirrors it. The
        // clock's case is painted later and hides the upper ends.
        Vec2 a = c + Vec2{sx * 20, 28}, b = c + Vec2{sx * 28, 42};
        cv.paint([=](Vec2 p) { return sdSegment(p, a, b) - 5.5f; }, kInk);
        cv.paint([=](Vec2 p) { return sdSegment(p, a, b) - 3.5f; }, goldDark);
    }
    // Bells and the hammer between them.
    for (float sx : {-1.f, 1.f}) {
        // The bells sit 41 pixels from the centre, 42 degrees to either side of straight up.
        Vec2 bc = c + rotate({0, -R - 4}, sx * 42);
        cv.paint([=](Vec2 p) { return sdCircle(p, bc, 15); }, kInk);
        // Taking the larger of one distance and the negative of another cuts the second shape out
        // of the first. Here it hollows each bell so that it stays 3 pixels clear of the case.
        cv.paint([=](Vec2 p) { return std::max(sdCircle(p, bc, 13), -sdCircle(p, c, R + 3)); },
                 [=](Vec2 p) { return mixc(lighten(gold, 0.35f), goldDark, clamp01((p.y - (bc.y - 13)) / 22)); });
    }
    cv.paint([=](Vec2 p) { return sdSegment(p, c + Vec2{0, -R}, c + Vec2{0, -R - 9}) - 4.5f; }, kInk);
    cv.paint([=](Vec2 p) { return sdCircle(p, c + Vec2{0, -R - 11}, 6); }, kInk);
    cv.paint([=](Vec2 p) { return sdCircle(p, c + Vec2{0, -R - 11}, 4); }, gold);
    // Case and face.
    cv.paint([=](Vec2 p) { return sdCircle(p, c, R + 2.5f); }, kInk);
    cv.paint([=](Vec2 p) { return sdCircle(p, c, R); },
             [=](Vec2 p) { return mixc(lighten(gold, 0.4f), goldDark, clamp01((p.y - (c.y - R)) / (2 * R))); });
    // The dark disc is 1.5 pixels larger than the white face painted over it, which leaves a thin
    // line between dial and case.
    cv.paint([=](Vec2 p) { return sdCircle(p, c, R - 7); }, alpha(goldDark, 1));
    cv.paint([=](Vec2 p) { return sdCircle(p, c, R - 8.5f); },
             [=](Vec2 p) { return mixc(rgb(0xFFFFFF), rgb(0xDCE3F2), clamp01((p.y - (c.y - R)) / (2 * R))); });
    for (int i = 0; i < 12; ++i) {
        Vec2 d = rotate({0, -1}, i * 30.f);
        // Every third mark is a quarter of the dial and starts further in: it runs from 19 to 25
        // pixels off the centre, the others from 22 to 25.
        float r0 = (i % 3 == 0) ? R - 18 : R - 15, r1 = R - 12;
        float w = (i % 3 == 0) ? 2.0f : 1.2f;
        cv.paint([=](Vec2 p) { return sdSegment(p, c + d * r0, c + d * r1) - w; }, alpha(navy, 0.85f));
    }
    // The short hand goes 60 degrees to one side of the top and the long one 60 degrees to the
    // other, which gives the balanced ten-past-ten look.
    cv.paint([=](Vec2 p) { return sdSegment(p, c, c + rotate({0, -1}, -60) * 13) - 2.6f; }, navy);
    cv.paint([=](Vec2 p) { return sdSegment(p, c, c + rotate({0, -1}, 60) * 19) - 1.9f; }, navy);
    cv.paint([=](Vec2 p) { return sdCircle(p, c, 4); }, rgb(0xE8413A));
    // Glass glint.
    cv.paint(
        [=](Vec2 p) {
            float ring = std::fabs(sdCircle(p, c, R - 13.5f)) - 1.6f;
            Vec2 n = normalize(p - c);
            // The dot product is the cosine of the angle to the upper-left direction, so only
            // points within about 37 degrees of it stay inside. Multiplying by the radius brings
            // the value to the order of pixels.
            float arc = (0.8f - dot(n, normalize({-1, -1}))) * (R - 13.5f);  // keep the upper-left arc
            return std::max(ring, arc);
        },
        Color{0.55f, 0.7f, 1.f, 0.35f});
}

// ------------------------------------------------------------------ interface --------

void drawCell(Canvas& cv) {
    auto slot = [](Vec2 p) { return sdBox(p, kMid, {kTile / 2.f - 4, kTile / 2.f - 4}, 18); };
    const Color deep = rgb(0x0D1238, 0.92f), floor = rgb(0x1E2763, 0.92f);
    cv.paint(slot, [&](Vec2 p) {
        // Inner shadow along the top and left edges.
        float sh = smoothstep(-8.0f, 1.0f, slot(p - Vec2{3, 4}));
        // The shadow is strongest near the top and left, because `sh` measures the slot moved
        // right and down. Along those sides the floor blends into the deeper colour, and the cell
        // looks sunk in.
        Color c = mixc(floor, deep, sh * 0.9f);
        float t = -slot(p);
        // The direction is opposite to the light on the squares: in a hollow it is the lower right
        // wall that catches light from the upper left.
        float lam = dot(gradient(slot, p), normalize({0.5f, 0.85f}));
        float rim = (1 - smoothstep(0.5f, 2.2f, t)) * clamp01(lam);
        return mixc(c, rgb(0x4453A8, 0.95f), rim);
    });
}

void drawBoard(Canvas& cv) {
    const Vec2 c{cv.w / 2.f, cv.h / 2.f};
    // The 6-pixel border holds the soft shadow. Margin and corner radius take up 36 pixels, within
    // the 60 that ArtNineSlices gives for the board, so stretching leaves the round corners alone.
    const Vec2 half{cv.w / 2.f - 6, cv.h / 2.f - 6};
    const float r = 30;
    auto box = [=](Vec2 p) { return sdBox(p, c, half, r); };
    cv.soft([=](Vec2 p) { return sdBox(p, c + Vec2{0, 2.5f}, half, r); }, Color{0, 0, 0, 0.45f}, 3.5f);
    cv.paint(box, [=](Vec2 p) {
        float v = clamp01((p.y - (c.y - half.y)) / (2 * half.y));
        return mixc(rgb(0x111642, 0.95f), rgb(0x0C1036, 0.95f), v);
    });
    // The absolute value turns the filled box into a line along its outline: adding 3.2 moves it
    // inwards and subtracting 1.5 makes it 3 pixels wide.
    cv.paint([=](Vec2 p) { return std::fabs(box(p) + 3.2f) - 1.5f; },
             [=](Vec2 p) {
                 float v = clamp01((p.y - (c.y - half.y)) / (2 * half.y));
                 return mixc(rgb(0x6C7BE6, 0.9f), rgb(0x3E4AA8, 0.9f), v);
             });
    cv.paint([=](Vec2 p) { return std::fabs(box(p) + 0.6f) - 0.7f; }, rgb(0x060820, 0.9f));
}

void drawPanel(Canvas& cv) {
    const Vec2 c{cv.w / 2.f, cv.h / 2.f};
    // Margin 9 and radius 44 make 53 pixels of corner, which must stay below the panel's slice of
    // 72 if either is changed.
    const Vec2 half{cv.w / 2.f - 9, cv.h / 2.f - 9};
    const float r = 44;
    auto box = [=](Vec2 p) { return sdBox(p, c, half, r); };
    cv.soft([=](Vec2 p) { return sdBox(p, c + Vec2{0, 3}, half, r); }, Color{0, 0, 0, 0.5f}, 5);
    cv.paint([=](Vec2 p) { return box(p) - 3; }, rgb(0x15164A));
    cv.paint(box, [=](Vec2 p) {
        float v = clamp01((p.y - (c.y - half.y)) / (2 * half.y));
        return mixc(rgb(0x4A4FB8), rgb(0x2C2E80), v);
    });
    // Shrunk by 9 pixels, this darker field leaves a lighter frame around it; the bright line
    // painted next lies within that frame, between depths 4.5 and 7.5.
    cv.paint([=](Vec2 p) { return box(p) + 9; },
             [=](Vec2 p) {
                 float v = clamp01((p.y - (c.y - half.y)) / (2 * half.y));
                 return mixc(rgb(0x3A3E9E), rgb(0x25276E), v);
             });
    cv.paint([=](Vec2 p) { return std::fabs(box(p) + 6) - 1.5f; }, rgb(0x8A90F0, 0.75f));
    // Soft sheen on the top part.
    cv.paint([=](Vec2 p) { return std::max(box(p) + 10, p.y - (c.y - half.y + 70)); },
             [=](Vec2 p) {
                 // Fades to nothing 70 pixels below the top, the same height at which the shape is
                 // cut off, so no edge shows there.
                 return Color{1, 1, 1, 0.10f * (1 - clamp01((p.y - (c.y - half.y)) / 70))};
             });
}

void drawButton(Canvas& cv) {
    const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
    const float faceH = H - 18;
    // The corner radius equals half the height, which makes the two ends full half circles.
    auto pill = [=](Vec2 p, float cy, float hh) { return sdBox(p, {W / 2, cy}, {W / 2 - 4, hh}, hh); };
    cv.soft([=](Vec2 p) { return pill(p, H / 2 + 2, faceH / 2); }, Color{0, 0, 0, 0.35f}, 3);
    // Lip and face have the same shape, 7 pixels apart in height. At a height of 112 the lip ends
    // at 106 and the face at 99, so what remains visible below looks like the button's thickness.
    cv.paint([=](Vec2 p) { return pill(p, H / 2 + 3, faceH / 2); }, rgb(0x8C93A8));  // lip
    cv.paint([=](Vec2 p) { return pill(p, H / 2 - 4, faceH / 2); }, [=](Vec2 p) {    // face
        float v = clamp01((p.y - 4) / faceH);
        return mixc(rgb(0xF4F6FA), rgb(0xC4CAD8), v);
    });
    // Stays 6 pixels inside the face and stops 6 above the button's middle, so the sheen covers
    // the upper half only.
    cv.paint([=](Vec2 p) { return std::max(pill(p, H / 2 - 4, faceH / 2 - 6), p.y - (H / 2 - 6)); },
             [=](Vec2 p) {
                 return Color{1, 1, 1, 0.55f * (1 - clamp01((p.y - 10) / (H / 2 - 14)))};
             });
}

// `shape` takes a position on the canvas and returns a signed distance, negative inside. It is
// read twice per icon, moved down 4 pixels for the shadow and in place for the white fill.
void drawIconShadowed(Canvas& cv, const std::function<float(Vec2)>& shape) {
    cv.soft([&](Vec2 p) { return shape(p - Vec2{0, 4}); }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint(shape, Color{1, 1, 1, 1});
}

// A gloved hand pointing up; each part is outlined on its own and laid over the one
// behind it, so the folded fingers stay apart.
void drawHand(Canvas& cv) {
    const Color outline = rgb(0x242A48);
    auto finger = [](Vec2 p) { return sdSegment(p, {50, 18}, {50, 80}) - 12; };
    auto palm = [](Vec2 p) { return sdBox(p, {70, 110}, {31, 29}, 18); };
    auto middle = [](Vec2 p) { return sdSegment(p, {70, 80}, {70, 96}) - 11; };
    auto ring = [](Vec2 p) { return sdSegment(p, {89, 84}, {89, 98}) - 10; };
    auto pinky = [](Vec2 p) { return sdSegment(p, {105, 92}, {104, 104}) - 8.5f; };
    auto thumb = [](Vec2 p) { return sdSegment(p, {46, 116}, {30, 96}) - 10.5f; };
    auto cuff = [](Vec2 p) { return sdBox(p, {71, 146}, {29, 10}, 6); };
    // Used for the shadow alone: one for the whole hand, since separate ones would darken where
    // the fingers overlap.
    auto all = [=](Vec2 p) { return std::min({finger(p), palm(p), middle(p), ring(p), pinky(p), thumb(p), cuff(p)}); };
    cv.soft([=](Vec2 p) { return all(p - Vec2{3, 5}) - 3; }, Color{0, 0, 0, 0.35f}, 4);
    auto glove = [](Vec2 p) {
        // The weights add up to 1, so the shade stays between 0 and 1: lightest at the upper left,
        // darkest at the lower right.
        float shade = clamp01((p.x - 36) / 80) * 0.55f + clamp01((p.y - 80) / 70) * 0.45f;
        return mixc(rgb(0xFFFFFF), rgb(0xCDD4E6), shade);
    };
    // Outline and fill go down together, part by part, so a later part's outline covers the fill
    // of those before it. With all outlines first, the fills would hide the lines between the
    // fingers.
    auto part = [&](auto shape, auto fill) {
        cv.paint([=](Vec2 p) { return shape(p) - 3.2f; }, outline);
        cv.paint(shape, fill);
    };
    // The order is from back to front: the cuff first, the pointing finger last, over the palm and
    // thumb.
    part(cuff, [](Vec2 p) { return mixc(rgb(0x5DB4FF), rgb(0x2D78D8), clamp01((p.y - 136) / 20)); });
    part(palm, glove);
    part(pinky, glove);
    part(ring, glove);
    part(middle, glove);
    part(thumb, glove);
    part(finger, glove);
    // Sheen along the pointing finger and a nail-like glint at its tip.
    cv.paint([=](Vec2 p) { return sdSegment(p, {44, 20}, {44, 46}) - 2.4f; }, Color{1, 1, 1, 0.95f});
    cv.paint([=](Vec2 p) { return sdEllipse(p, {50, 13}, {5.5f, 3.5f}); }, rgb(0xE4E9F4));
}

// The help screens' arrow: a chunky right-pointing arrow, gold with a dark rim, lit from
// above.
void drawArrow(Canvas& cv) {
    auto arrow = [](Vec2 p) {
        // Subtracting 5 grows the polygon and rounds its corners, so the arrow reaches 5 pixels
        // past the given points.
        return sdPolygon(p, {{14, 48}, {70, 48}, {70, 24}, {116, 64}, {70, 104}, {70, 80}, {14, 80}}) - 5;
    };
    cv.soft([=](Vec2 p) { return arrow(p - Vec2{0, 4}); }, Color{0, 0, 0, 0.4f}, 3);
    cv.paint([=](Vec2 p) { return arrow(p) - 3.5f; }, kInk);
    cv.paint(arrow, [](Vec2 p) { return mixc(rgb(0xFFF3B0), rgb(0xFFA81E), clamp01((p.y - 24) / 80)); });
    // Adding 5 takes the growth back, which keeps the sheen inside the edge; the second term ends
    // it just above the arrow's middle line.
    cv.paint([=](Vec2 p) { return std::max(arrow(p) + 5, p.y - 58); }, Color{1, 1, 1, 0.35f});
}

// The keyboard's focus ring: a bright rounded line between two dark halos, so that it
// shows on the dark screens and on every button colour alike. Drawn as a nine-slice.
void drawFocusRing(Canvas& cv) {
    auto box = [](Vec2 p) { return sdBox(p, {64, 64}, {50, 50}, 30); };
    // The dark band reaches 9 pixels to each side of the outline and the bright one 4.5, so 4.5
    // pixels of halo remain on both sides.
    cv.soft([=](Vec2 p) { return std::fabs(box(p)) - 9; }, Color{0.02f, 0.02f, 0.1f, 0.8f}, 3);
    cv.paint([=](Vec2 p) { return std::fabs(box(p)) - 4.5f; }, rgb(0xFFF6C8));
}

// The ring a pressing fingertip leaves: a soft bright circle line.
void drawRing(Canvas& cv) {
    cv.soft([](Vec2 p) { return std::fabs(sdCircle(p, {64, 64}, 48)) - 5; }, Color{1, 1, 1, 0.55f}, 4);
    cv.paint([](Vec2 p) { return std::fabs(sdCircle(p, {64, 64}, 48)) - 3; }, Color{1, 1, 1, 0.95f});
}

void drawBackground(Canvas& cv) {
    const float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
    const Color top = Palette::kSkyTop, mid = Palette::kSkyMid, bottom = Palette::kSkyBottom;
    // A constant negative distance counts as inside everywhere, so the fill covers every pixel of
    // the canvas.
    cv.paint([](Vec2) { return -10.f; },
             [=](Vec2 p) {
                 float v = p.y / H;
                 // Three colours in two stretches that meet at 55 percent of the height: at v =
                 // 0.775 the colour is halfway between middle and bottom.
                 Color c = v < 0.55f ? mixc(top, mid, v / 0.55f) : mixc(mid, bottom, (v - 0.55f) / 0.45f);
                 // A broad soft light behind the board.
                 float l = 1 - clamp01(len(Vec2{(p.x - W * 0.5f) / W, (p.y - H * 0.42f) / H}) * 2.2f);
                 // Squaring makes the light fade out gently at its border instead of ending in a
                 // visible ring.
                 return lighten(c, 0.07f * l * l);
             });
    // A few faint bokeh circles.
    struct B {
        float x, y, r, a;
    };
    // Positions are fractions of the canvas and radii fractions of its width, so the circles keep
    // their places if the picture's size changes.
    for (B b : {B{0.15f, 0.12f, 0.09f, 0.05f}, B{0.86f, 0.22f, 0.13f, 0.04f}, B{0.72f, 0.78f, 0.10f, 0.05f},
                B{0.10f, 0.66f, 0.15f, 0.035f}, B{0.52f, 0.05f, 0.05f, 0.05f}, B{0.92f, 0.55f, 0.05f, 0.05f},
                B{0.30f, 0.90f, 0.07f, 0.045f}})
        cv.soft([=](Vec2 p) { return sdCircle(p, {b.x * W, b.y * H}, b.r * W); }, Color{0.7f, 0.75f, 1, b.a}, 2.5f);
}

// The one list of pictures: names, sizes and painters, with nothing painted yet. RegisterGameArt
// keeps a copy for loading and SetCellPatterns builds a fresh one for repainting, so both use the
// same painters.
std::vector<Job> artJobs() {
    std::vector<Job> jobs;
    auto tile = [&](std::string path, std::function<void(Canvas&)> fn) {
        jobs.push_back({std::move(path), kTile, kTile, std::move(fn)});
    };
    for (int k = 1; k <= 6; ++k) {
        const Color base = kSquare[static_cast<size_t>(k - 1)];
        const std::string n = std::to_string(k);
        // Colour and number are captured by value, because the painter runs long after this loop
        // has ended. It reads g_patterns when it paints, not when the list is built, and so
        // follows the option's current state.
        tile("Sprites/" + n, [base, k](Canvas& cv) {
            drawTile(cv, base);
            if (g_patterns) patterns::DrawMark(cv, k, base);
        });
        // `back()` is the square added just above, so this has to come before the next tile. These
        // painters get a copy of the finished square, including its mark if patterns are on.
        jobs.back().over = {{"Sprites/" + n + "star", drawStarOnSquare},
                            {"Sprites/" + n + "rocket", drawRocketOnSquare}};
        tile("ImgBreak/" + n, [base, k](Canvas& cv) {
            drawBreakSquare(cv, base);
            // The mark is given the same lightened colour that drawBreakSquare uses for its tile;
            // the two amounts of 0.28 belong together.
            if (g_patterns) patterns::DrawMark(cv, k, lighten(base, 0.28f));
        });
    }
    tile("Sprites/star", [](Canvas& cv) {
        drawTile(cv, Palette::kStarSquare);
        drawStar(cv, kMid + Vec2{0, 2}, 38, rgb(0xFFFFFF), rgb(0xFFF0C0), rgb(0xD98200), 3.5f);
    });
    tile("Sprites/Bomb", drawBomb);
    tile("Sprites/block block_", [](Canvas& cv) { drawStone(cv, false); });
    tile("Sprites/rock 2", [](Canvas& cv) { drawStone(cv, true); });
    tile("Sprites/Layer 113", drawClock);

    tile("UI/cell", drawCell);
    jobs.push_back({"UI/board", 256, 256, drawBoard});
    jobs.push_back({"UI/panel", 320, 320, drawPanel});
    jobs.push_back({"UI/button", 256, 112, drawButton});
    tile("UI/circle", [](Canvas& cv) {
        cv.paint([](Vec2 p) { return sdCircle(p, {64, 64}, 62); }, Color{1, 1, 1, 1});
    });
    tile("UI/star", [](Canvas& cv) { drawStar(cv, {64, 66}, 58, kGoldTop, kGoldBottom, kGoldEdge, 4); });
    tile("UI/crown", drawCrown);
    jobs.push_back({"UI/white", 8, 8, [](Canvas& cv) { cv.paint([](Vec2) { return -10.f; }, Color{1, 1, 1, 1}); }});
    tile("UI/glow", [](Canvas& cv) {
        cv.paint(
            [](Vec2 p) {
                return sdCircle(p, {64, 64}, 64);
            },
            [](Vec2 p) {
                float r = clamp01(len(p - Vec2{64, 64}) / 64);
                // Full white in the middle, nothing at the rim. The power pulls the falloff
                // inwards: halfway out the opacity is 0.5 to the power 1.4, about 0.38.
                return Color{1, 1, 1, std::pow(1 - smoothstep(0.0f, 1.0f, r), 1.4f)};
            });
    });
    // The last value is the picture's dither, set here because slow gradients over a large area
    // would otherwise show bands.
    jobs.push_back({"UI/background", 270, 480, drawBackground, 1.5f});
    tile("UI/pause", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            return std::min(sdBox(p, {46, 62}, {11, 36}, 6), sdBox(p, {82, 62}, {11, 36}, 6));
        });
    });
    tile("UI/home", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            float roof = sdPolygon(p, {{64, 22}, {108, 62}, {20, 62}}) - 5;
            float chimney = sdBox(p, {90, 34}, {6, 14}, 2);
            float body = sdBox(p, {64, 80}, {30, 28}, 5);
            float door = sdBox(p, {64, 94}, {9, 16}, 3);
            // The door is cut out of the joined house, so what lies behind the icon shows through
            // it.
            return std::max(std::min({roof, chimney, body}), -door);
        });
    });
    tile("UI/back", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            Vec2 a{34, 62};
            // Three thick strokes from one shared point, which gives the arrow head a clean round
            // tip.
            return std::min({sdSegment(p, a, {96, 62}), sdSegment(p, a, {62, 34}), sdSegment(p, a, {62, 90})}) - 9;
        });
    });
    jobs.push_back({"UI/hand", 128, 168, drawHand});
    tile("UI/arrow", drawArrow);
    tile("UI/ring", drawRing);
    tile("UI/focus", drawFocusRing);
    tile("UI/medal1", [](Canvas& cv) { drawMedal(cv, rgb(0xFFC21A), rgb(0xE8473F)); });
    tile("UI/medal2", [](Canvas& cv) { drawMedal(cv, rgb(0xC9D2E3), rgb(0x2F8DF2)); });
    tile("UI/medal3", [](Canvas& cv) { drawMedal(cv, rgb(0xD9854A), rgb(0x43C552)); });
    tile("UI/wifi", drawWifi);
    // A pencil: the name on the leaderboard can be changed.
    tile("UI/pen", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            float body = sdSegment(p, {92, 30}, {44, 78}) - 13;
            float tip = sdPolygon(p, {{34, 76}, {46, 88}, {24, 100}}) - 2;
            float cut = sdSegment(p, {66, 36}, {86, 56}) - 3;  // the ferrule's seam
            // The seam is cut out of the joined pencil, and so splits off its upper end with a
            // clear gap.
            return std::max(std::min(body, tip), -cut);
        });
    });
    // The options panel: a globe for the languages, a shopping bag for the shop, the tick
    // of the language chosen, and the shop's pictures of the exchange and rotate skills.
    tile("UI/globe", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            const Vec2 c{64, 62};
            float rim = std::fabs(sdCircle(p, c, 44)) - 5;
            float meridian = std::fabs(sdEllipse(p, c, {18, 44})) - 4.5f;
            // The straight lines are cut to the globe's circle, without which they would run on
            // across the whole canvas.
            float axis = std::max(std::fabs(p.x - c.x) - 4.5f, sdCircle(p, c, 44));
            float equator = std::max(std::fabs(p.y - c.y) - 4.5f, sdCircle(p, c, 44));
            float north = std::max(std::fabs(p.y - (c.y - 22)) - 4, sdCircle(p, c, 42));
            float south = std::max(std::fabs(p.y - (c.y + 22)) - 4, sdCircle(p, c, 42));
            return std::min({rim, meridian, axis, equator, north, south});
        });
    });
    tile("UI/bag", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            float body = sdPolygon(p, {{26, 48}, {102, 48}, {108, 110}, {20, 110}}) - 4;
            // A ring of which only the part above y = 48 is kept, so the handle ends at the bag's
            // upper edge.
            float handle = std::max(std::fabs(sdCircle(p, {64, 48}, 22)) - 5, p.y - 48);
            float holeL = sdCircle(p, {46, 62}, 5), holeR = sdCircle(p, {82, 62}, 5);
            return std::max(std::min(body, handle), -std::min(holeL, holeR));
        });
    });
    tile("UI/check", [](Canvas& cv) {
        cv.soft([](Vec2 p) { return sdCircle(p, {64, 67}, 56); }, Color{0, 0, 0, 0.3f}, 3);
        cv.paint([](Vec2 p) { return sdCircle(p, {64, 64}, 56); }, rgb(0x3CC46A));
        cv.paint(
            [](Vec2 p) {
                return std::min(sdSegment(p, {36, 66}, {56, 86}), sdSegment(p, {56, 86}, {94, 44})) - 8;
            },
            Color{1, 1, 1, 1});
    });
    tile("Shop/exchange", [](Canvas& cv) {
        const Color blocks[] = {kSquare[0], kSquare[2], kSquare[4]};
        const Vec2 at[] = {{36, 40}, {92, 40}, {64, 92}};
        // Position and colour are paired by index, so the two arrays must stay equally long and
        // match this loop's bound of 3.
        for (int k = 0; k < 3; ++k) {
            Vec2 c = at[k];
            Color b = blocks[k];
            cv.soft([c](Vec2 p) { return sdBox(p, c + Vec2{0, 3}, {22, 22}, 7); }, Color{0, 0, 0, 0.35f}, 2.5f);
            cv.paint(
                [c](Vec2 p) {
                    return sdBox(p, c, {22, 22}, 7);
                },
                [c, b](Vec2 p) { return mixc(lighten(b, 0.25f), darken(b, 0.15f), clamp01((p.y - c.y + 22) / 44)); });
        }
    });
    tile("Shop/rota", [](Canvas& cv) {
        drawIconShadowed(cv, [](Vec2 p) {
            const Vec2 c{64, 66};
            Vec2 q = p - c;
            float ring = std::fabs(len(q) - 36) - 8;
            // Positive, and so outside, only where the point is more than 4 pixels to the right
            // and more than 4 above the centre; that quarter drops out of the ring.
            float open = std::min(q.x, -q.y) - 4;                            // the top-right quarter is left open
            float arrow = sdPolygon(p, {{62, 12}, {90, 30}, {62, 48}}) - 1;  // at the arc's top end
            return std::min(std::max(ring, open), arrow);
        });
    });
    return jobs;
}

}  // namespace

// Returns four bytes per pixel in the order red, green, blue, alpha, row after row as the canvas
// holds them, and gives the side length through `side`. It paints directly, without the sprite
// registry, and takes no notice of the patterns option.
std::vector<std::uint8_t> WindowIcon(int& side) {
    // One of the game's own squares with its star: the bevelled tile and the gold star
    // the board shows, at the size they are painted.
    Canvas cv(kTile, kTile);
    drawTile(cv, kSquare[4]);
    drawStarOnSquare(cv);
    side = kTile;
    std::vector<std::uint8_t> out(static_cast<size_t>(kTile * kTile * 4));
    for (size_t i = 0; i < cv.px.size(); ++i) {
        const Px& p = cv.px[i];
        const float a = std::clamp(p.a, 0.f, 1.f);
        // The canvas holds colours already multiplied by alpha, and this divides it out again: 0.3
        // at alpha 0.6 becomes 0.5 and is stored as 128. A fully transparent pixel gives 0 instead
        // of a division by zero.
        auto ch = [a](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(a > 0 ? v / a : 0.f, 0.f, 1.f) * 255));
        };
        out[i * 4 + 0] = ch(p.r);
        out[i * 4 + 1] = ch(p.g);
        out[i * 4 + 2] = ch(p.b);
        out[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
    return out;
}

eng::Color SquareColor(int k) {
    // Kinds count from 1 and the table from 0. Anything outside 1 to 6 gets white, so a caller may
    // pass kinds that have no colour of their own.
    if (k < 1 || k > 6) return eng::kWhite;
    return kSquare[static_cast<size_t>(k - 1)];
}

bool CellPatterns() { return g_patterns; }

void SetCellPatterns(bool on) {
    if (g_patterns == on) return;
    // Set before the repainting starts, since the painters read the flag while they run.
    g_patterns = on;
    // The squares of the six colours and their star, rocket and break looks are painted
    // again in place: cells and shapes keep their sprites, and with them their kinds.
    for (const Job& j : artJobs()) {
        // Selects the break looks and the six plain squares. "Sprites/" has 8 characters, so
        // "Sprites/3" has 9 with its digit at index 8, while "Sprites/star" is too long. The star
        // and rocket looks are not matched here but reached through `over`.
        const bool square =
            j.path.rfind("ImgBreak/", 0) == 0 ||
            (j.path.size() == 9 && j.path.rfind("Sprites/", 0) == 0 && j.path[8] >= '1' && j.path[8] <= '6');
        if (!square) continue;
        // The job is copied into the painter, because the list it comes from exists only for the
        // length of this loop.
        eng::res::RepaintSprite(j.path, [j] {
            Canvas cv(j.w, j.h);
            j.draw(cv);
            return cv.pixels(j.dither);
        });
        for (const auto& [path, over] : j.over)
            eng::res::RepaintSprite(path, [j, fn = over] {
                // Each overlay paints its square anew instead of sharing one, so every repaint
                // stands on its own and their order does not matter.
                Canvas cv(j.w, j.h);
                j.draw(cv);
                fn(cv);
                return cv.pixels(j.dither);
            });
    }
}

const std::vector<ArtSlice>& ArtNineSlices() {
    // Each number has to cover margin plus corner radius, or the rounding would be stretched with
    // the middle. The focus ring needs 14 + 30 = 44 and has 48.
    static const std::vector<ArtSlice> slices = {
        {"UI/panel", 72}, {"UI/board", 60}, {"UI/button", 50}, {"UI/focus", 48}};
    return slices;
}

// Each picture is painted the first time it is loaded: start-up paints only what its
// first screens show. A picture painted over another one starts from a copy of that one's
// canvas, painted once and let go when the job's last picture is made. A sprite already
// made keeps its object when registered again.
bool RegisterGameArtOnce() {
    static bool drawn = false;
    if (drawn) return false;
    // The first call returns true and later ones false without registering anything. The flag has
    // no lock, so calls belong on one thread.
    drawn = true;
    RegisterGameArt();
    return true;
}

void RegisterGameArt() {
    struct Painted {
        eng::paint::Job job;
        // Guards `base` and `left`: the pictures of one job can be asked for from different
        // threads.
        std::mutex mutex;
        std::unique_ptr<Canvas> base;  // the job's own picture, before anything over it
        size_t left = 0;               // pictures of the job not made yet
        Canvas copyOfBase() {
            std::lock_guard<std::mutex> lock(mutex);
            // The first request paints the base while holding the lock, so a second one waits for
            // the finished canvas instead of painting it again.
            if (!base) {
                base = std::make_unique<Canvas>(job.w, job.h);
                job.draw(*base);
            }
            Canvas copy = *base;
            // The copy is taken before this line may free the base. With square, star and rocket
            // all pending, `left` is 3 and the third request releases it. The test for zero keeps
            // the unsigned count from wrapping round.
            if (left > 0 && --left == 0) base.reset();
            return copy;
        }
    };
    // Built once and kept for the program's lifetime. The entries are held by shared pointers
    // because a mutex can be neither moved nor copied, and because the deferred painters need them
    // to stay where they are.
    static const std::vector<std::shared_ptr<Painted>> jobs = [] {
        std::vector<std::shared_ptr<Painted>> all;
        for (auto& j : artJobs()) {
            auto p = std::make_shared<Painted>();
            p->job = std::move(j);
            all.push_back(std::move(p));
        }
        return all;
    }();
    for (const auto& p : jobs) {
        const Job& j = p->job;
        size_t left = 0;
        // A name that already has a sprite is passed over and not counted, as no request for its
        // picture will come through this registration.
        if (!eng::res::PeekSprite(j.path)) {
            ++left;
            eng::res::RegisterDeferredSprite(j.path, j.w, j.h, [p] { return p->copyOfBase().pixels(p->job.dither); });
        }
        for (size_t k = 0; k < j.over.size(); ++k) {
            if (eng::res::PeekSprite(j.over[k].first)) continue;
            ++left;
            eng::res::RegisterDeferredSprite(j.over[k].first, j.w, j.h, [p, k] {
                // The lock is held only while copying. The overlay then paints on its own canvas,
                // so the star and rocket looks can be made at the same time.
                Canvas copy = p->copyOfBase();
                p->job.over[k].second(copy);
                return copy.pixels(p->job.dither);
            });
        }
        // The count is known only after all names have been checked. It is written under the lock
        // because a painter registered above may already be running on another thread.
        std::lock_guard<std::mutex> lock(p->mutex);
        p->left = left;
    }
}
