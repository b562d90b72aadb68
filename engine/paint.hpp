// A small painter for pictures drawn in code: signed-distance shapes (negative inside, in
// pixels) painted into an RGBA canvas with four samples a pixel and premultiplied alpha,
// soft edges for shadows and glows, colour and noise helpers, and a runner that paints a
// list of pictures side by side (engine/tasks.hpp) and makes sprites of them.
// Limits: CPU only, meant for small pictures made once at start-up; picture space has y
// down. Depends on: engine/math.hpp, engine/components.hpp (sprites).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/components.hpp"
#include "engine/math.hpp"

namespace eng::paint {

inline constexpr float kPi = 3.14159265f;

// ------------------------------------------------------------------ small maths ------

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float len(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Vec2 normalize(Vec2 a) {
    float l = len(a);
    return l > 1e-6f ? Vec2{a.x / l, a.y / l} : Vec2{0, 0};
}
// Rotation by `deg` in picture space (y down): positive turns clockwise on screen.
inline Vec2 rotate(Vec2 p, float deg) {
    float a = deg * kPi / 180.f, c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

constexpr Color rgb(std::uint32_t hex, float a = 1) {
    return {((hex >> 16) & 0xFF) / 255.f, ((hex >> 8) & 0xFF) / 255.f, (hex & 0xFF) / 255.f, a};
}
inline Color mixc(Color a, Color b, float t) { return eng::lerp(a, b, clamp01(t)); }
inline Color lighten(Color c, float t) { return mixc(c, Color{1, 1, 1, c.a}, t); }
inline Color darken(Color c, float t) { return mixc(c, Color{0, 0, 0, c.a}, t); }
inline Color alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// Deterministic hash noise in [0, 1).
inline float hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777216.f;
}
inline float valueNoise(Vec2 p, int seed) {
    int x0 = static_cast<int>(std::floor(p.x)), y0 = static_cast<int>(std::floor(p.y));
    float fx = p.x - x0, fy = p.y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hash(x0, y0, seed), b = hash(x0 + 1, y0, seed), c = hash(x0, y0 + 1, seed),
          d = hash(x0 + 1, y0 + 1, seed);
    return eng::lerp(eng::lerp(a, b, fx), eng::lerp(c, d, fx), fy);
}
inline float fbm(Vec2 p, int seed) {
    float v = 0, amp = 0.5f;
    for (int i = 0; i < 4; ++i) {
        v += amp * valueNoise(p, seed + i * 17);
        p = p * 2.03f;
        amp *= 0.5f;
    }
    return v;
}

// ------------------------------------------------------------------ distance fields --
// Negative inside, in pixels.

inline float sdCircle(Vec2 p, Vec2 c, float r) { return len(p - c) - r; }
inline float sdBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    float qx = std::fabs(p.x - c.x) - half.x + r, qy = std::fabs(p.y - c.y) - half.y + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}
inline float sdSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
    return len(pa - ba * h);
}
inline float sdEllipse(Vec2 p, Vec2 c, Vec2 ab) {
    Vec2 q = p - c;
    float k0 = len({q.x / ab.x, q.y / ab.y});
    float k1 = len({q.x / (ab.x * ab.x), q.y / (ab.y * ab.y)});
    if (k1 < 1e-6f) return -std::min(ab.x, ab.y);
    return k0 * (k0 - 1) / k1;
}
float sdPolygon(Vec2 p, const std::vector<Vec2>& v);
// The 2n corners of an n-pointed star, alternately `outer` and `inner` from `c`, the
// first at `rotDeg` (0: to the right; y down).
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner, int n, float rotDeg);
// A polyline as a list of points; distance to the nearest of its segments.
float sdPolyline(Vec2 p, const std::vector<Vec2>& pts);
template <class D>
inline Vec2 gradient(const D& f, Vec2 p) {
    const float e = 0.35f;
    return normalize({f(p + Vec2{e, 0}) - f(p - Vec2{e, 0}), f(p + Vec2{0, e}) - f(p - Vec2{0, e})});
}

// ------------------------------------------------------------------ canvas -----------

struct Px {
    float r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

class Canvas {
public:
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_)) {}
    int w, h;
    std::vector<Px> px;

    // Paints the inside of `sdf` with the colour `col(p)` (straight alpha), antialiased
    // with four samples a pixel.
    template <class D, class F>
    void paint(const D& sdf, const F& col) {
        static constexpr std::array<Vec2, 4> kSub{
            {{0.375f, 0.125f}, {0.875f, 0.375f}, {0.125f, 0.625f}, {0.625f, 0.875f}}};
        forBlocks(sdf, 1.2f, [&](int x, int y) {
            const Vec2 centre{x + 0.5f, y + 0.5f};
            const float d = sdf(centre);
            if (d > 1.2f) return;
            if (d < -1.f) {
                // Well inside: every sample is covered, and one colour at the centre
                // stands for them (the colours are smooth at this scale).
                Color c = col(centre);
                over(x, y, {c.r * c.a, c.g * c.a, c.b * c.a, c.a});
                return;
            }
            Px acc;
            for (Vec2 s : kSub) {
                Vec2 p{x + s.x, y + s.y};
                float cov = clamp01(0.5f - 2.f * sdf(p));
                if (cov <= 0) continue;
                Color c = col(p);
                float a = c.a * cov;
                acc.r += c.r * a;
                acc.g += c.g * a;
                acc.b += c.b * a;
                acc.a += a;
            }
            over(x, y, {acc.r / 4, acc.g / 4, acc.b / 4, acc.a / 4});
        });
    }
    template <class D>
    void paint(const D& sdf, Color c) {
        paint(sdf, [c](Vec2) { return c; });
    }
    // A soft edge `blur` pixels wide on each side of the shape's outline (shadows, glows).
    template <class D, class F>
    void soft(const D& sdf, const F& col, float blur) {
        forBlocks(sdf, blur, [&](int x, int y) {
            Vec2 p{x + 0.5f, y + 0.5f};
            float cov = 1 - smoothstep(-blur, blur, sdf(p));
            if (cov <= 0) return;
            Color c = col(p);
            float a = c.a * cov;
            over(x, y, {c.r * a, c.g * a, c.b * a, a});
        });
    }
    template <class D>
    void soft(const D& sdf, Color c, float blur) {
        soft(
            sdf, [c](Vec2) { return c; }, blur);
    }

    // 0xAARRGGBB, straight alpha. Fully transparent pixels take the colour of their
    // neighbours so that linear filtering does not pull dark fringes into the edges.
    std::vector<std::uint32_t> pixels(float dither = 0) const;

private:
    // Visits the pixels of the 8x8 blocks that the shape may touch: the distance at a
    // block's centre bounds the distance inside it (with a margin for fields that are
    // only roughly distances).
    template <class D, class V>
    void forBlocks(const D& sdf, float reach, const V& visit) {
        constexpr int B = 8;
        const float skip = reach + B * 0.7072f * 1.5f + 1;
        for (int by = 0; by < h; by += B)
            for (int bx = 0; bx < w; bx += B) {
                if (sdf(Vec2{bx + B / 2.f, by + B / 2.f}) > skip) continue;
                for (int y = by; y < std::min(by + B, h); ++y)
                    for (int x = bx; x < std::min(bx + B, w); ++x) visit(x, y);
            }
    }
    void over(int x, int y, Px s) {
        Px& d = px[static_cast<size_t>(y * w + x)];
        float k = 1 - s.a;
        d.r = s.r + d.r * k;
        d.g = s.g + d.g * k;
        d.b = s.b + d.b * k;
        d.a = s.a + d.a * k;
    }
};

// ------------------------------------------------------------------ painting many ----

// One picture to paint: its resource path, its size and how to paint it.
struct Job {
    std::string path;
    int w, h;
    std::function<void(Canvas&)> draw;
    float dither = 0;
    // More pictures painted over a copy of this one, so that the shared part is painted
    // once.
    std::vector<std::pair<std::string, std::function<void(Canvas&)>>> over = {};
};

// Paints the jobs side by side as tasks (each has its own canvas) and makes a
// sprite of each picture, named after the last component of its path. The result is in
// job order, each job's picture followed by the ones painted over it.
std::vector<std::pair<std::string, SpritePtr>> PaintSprites(const std::vector<Job>& jobs);
// Registers each picture of the jobs as a deferred sprite (res::RegisterDeferredSprite):
// painted the first time it is loaded, on the painters' threads inside a batch. A path
// whose sprite is made already keeps it.
void RegisterDeferred(const std::vector<Job>& jobs);

}  // namespace eng::paint
