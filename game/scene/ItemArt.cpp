// Item looks drawn in code, with a small antialiased painter of its own (coverage from
// a distance field, four samples a pixel), and the builders of the cell's item parts.
#include "game/scene/ItemArt.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "engine/res.hpp"
#include "engine/tasks.hpp"
#include "game/core/Block.hpp"
#include "game/rules/CellItems.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float len(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// Straight-alpha canvas, painted back to front.
struct Canvas {
    int w, h;
    std::vector<Color> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), Color{0, 0, 0, 0}) {}
    void over(int x, int y, Color s, float cov) {
        Color& d = px[static_cast<size_t>(y * w + x)];
        float a = s.a * cov;
        float out = a + d.a * (1 - a);
        if (out <= 0) return;
        d.r = (s.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (s.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (s.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }
    // Visits the pixels of the 8x8 blocks the shape may reach: the distance at a block's
    // centre bounds the distance inside it (with a margin, the fields are rough).
    template <class V>
    void blocks(const std::function<float(Vec2)>& sdf, float reach, const V& visit) {
        constexpr int B = 8;
        const float skip = reach + B * 0.7072f * 1.5f + 1;
        for (int by = 0; by < h; by += B)
            for (int bx = 0; bx < w; bx += B) {
                if (sdf(Vec2{bx + B / 2.f, by + B / 2.f}) > skip) continue;
                for (int y = by; y < std::min(by + B, h); ++y)
                    for (int x = bx; x < std::min(bx + B, w); ++x) visit(x, y);
            }
    }
    // Fills where `sdf` < 0 with `col(p)`, antialiased.
    void paint(const std::function<float(Vec2)>& sdf, const std::function<Color(Vec2)>& col) {
        static constexpr std::array<Vec2, 4> kSub{
            {{0.375f, 0.125f}, {0.875f, 0.375f}, {0.125f, 0.625f}, {0.625f, 0.875f}}};
        blocks(sdf, 1.2f, [&](int x, int y) {
            const float d = sdf({x + 0.5f, y + 0.5f});
            if (d > 1.2f) return;
            float cov = 4;
            if (d > -1.f) {
                cov = 0;
                for (Vec2 s : kSub) cov += clamp01(0.5f - 2.f * sdf({x + s.x, y + s.y}));
            }
            if (cov > 0) over(x, y, col({x + 0.5f, y + 0.5f}), cov / 4);
        });
    }
    void paint(const std::function<float(Vec2)>& sdf, Color c) {
        paint(sdf, [c](Vec2) { return c; });
    }
    // A soft glow: coverage falls off over `blur` pixels outside the shape.
    void glow(const std::function<float(Vec2)>& sdf, Color c, float blur) {
        blocks(sdf, blur, [&](int x, int y) {
            float d = sdf({x + 0.5f, y + 0.5f});
            float cov = d <= 0 ? 1 : std::pow(clamp01(1 - d / blur), 2.f);
            if (cov > 0) over(x, y, c, cov);
        });
    }
    eng::SpritePtr sprite(const std::string& name) const {
        std::vector<std::uint32_t> out(px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            auto q = [](float v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255)); };
            out[i] = (q(px[i].a) << 24) | (q(px[i].r) << 16) | (q(px[i].g) << 8) | q(px[i].b);
        }
        return eng::res::MakeSprite(name, w, h, std::move(out));
    }
};

Color rgb(std::uint32_t hex, float a = 1) {
    return {((hex >> 16) & 255) / 255.f, ((hex >> 8) & 255) / 255.f, (hex & 255) / 255.f, a};
}
Color mix(Color a, Color b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float sdCircle(Vec2 p, Vec2 c, float r) { return len(p - c) - r; }
float sdEllipse(Vec2 p, Vec2 c, Vec2 ab) {
    Vec2 q{(p.x - c.x) / ab.x, (p.y - c.y) / ab.y};
    return (len(q) - 1) * std::min(ab.x, ab.y);
}
float sdBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    Vec2 d{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
    Vec2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    return len(o) + std::min(std::max(d.x, d.y), 0.f) - r;
}
float sdTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Distance to a triangle, negative inside (by edge half-planes; fine for small fins).
    auto edge = [&](Vec2 u, Vec2 v) {
        Vec2 e = v - u, n{e.y, -e.x};
        float l = len(n);
        return ((p.x - u.x) * n.x + (p.y - u.y) * n.y) / l;
    };
    float s = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    float k = s > 0 ? -1.f : 1.f;
    return std::max({k * edge(a, b), k * edge(b, c), k * edge(c, a)});
}
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner, int n) {
    std::vector<Vec2> v;
    for (int i = 0; i < 2 * n; ++i) {
        float a = static_cast<float>(i) * 3.14159265f / static_cast<float>(n) - 1.5707963f;
        float r = i % 2 ? inner : outer;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}
float sdStar(Vec2 p, const std::vector<Vec2>& v) {
    // Inside by winding, distance to the nearest edge.
    float d = 1e9f;
    bool in = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        float t = clamp01((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y));
        d = std::min(d, len(w - e * t));
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            in = !in;
    }
    return in ? -d : d;
}

// The rocket in flight, nose to the right, with a flame behind it (128 x 64).
Canvas paintRocket() {
    Canvas cv(128, 64);
    const Vec2 c{70, 32};
    cv.glow([=](Vec2 p) { return sdEllipse(p, {26, 32}, {22, 9}); }, rgb(0xFF8A1E, 0.55f), 14);
    cv.paint(
        [=](Vec2 p) {
            return sdEllipse(p, {28, 32}, {20, 8});
        },
        [](Vec2 p) { return mix(rgb(0xFFF3A0), rgb(0xFF5A12), clamp01((40 - p.x) / 30)); });
    const Color red = rgb(0xE63B3B), ink = rgb(0x1E2340);
    auto finT = [](Vec2 p) { return sdTriangle(p, {50, 24}, {38, 8}, {62, 22}) - 1; };
    auto finB = [](Vec2 p) { return sdTriangle(p, {50, 40}, {38, 56}, {62, 42}) - 1; };
    auto body = [=](Vec2 p) { return p.x > c.x ? sdEllipse(p, c, {40, 13}) : sdEllipse(p, c, {26, 13}); };
    cv.paint([=](Vec2 p) { return std::min({body(p), finT(p), finB(p)}) - 2.5f; }, ink);
    cv.paint(finT, red);
    cv.paint(finB, mix(red, rgb(0x000000), 0.3f));
    cv.paint(body, [=](Vec2 p) {
        float shade = clamp01((p.y - 22) / 20);
        Color white = mix(rgb(0xFFFFFF), rgb(0xAEB8D0), shade);
        return p.x > 96 ? mix(mix(red, rgb(0xFFFFFF), 0.15f), mix(red, rgb(0x000000), 0.3f), shade) : white;
    });
    cv.paint([](Vec2 p) { return sdCircle(p, {76, 32}, 7.5f); }, rgb(0x4E5D80));
    cv.paint(
        [](Vec2 p) {
            return sdCircle(p, {76, 32}, 5);
        },
        [](Vec2 p) { return mix(rgb(0x8EE3FF), rgb(0x2A86D8), clamp01((p.y - 27) / 10)); });
    cv.paint([](Vec2 p) { return sdCircle(p, {74, 30}, 1.6f); }, Color{1, 1, 1, 0.9f});
    return cv;
}

// A streak that is clear at its tail (left) and bright at its head (128 x 32).
Canvas paintTrail() {
    Canvas cv(128, 32);
    cv.paint(
        [](Vec2 p) {
            return sdBox(p, {64, 16}, {63, 12}, 12);
        },
        [](Vec2 p) {
            float along = clamp01(p.x / 128);
            float across = 1 - std::fabs(p.y - 16) / 13;
            return Color{1, 0.95f, 0.8f, along * along * clamp01(across * 1.6f)};
        });
    return cv;
}

// A spark: a white-hot eight-pointed star in an orange glow (64 x 64).
Canvas paintSpark() {
    Canvas cv(64, 64);
    cv.glow([](Vec2 p) { return sdCircle(p, {32, 32}, 5); }, rgb(0xFF9A2A, 0.8f), 24);
    auto pts = starPoints({32, 32}, 26, 6, 8);
    cv.paint([&](Vec2 p) { return sdStar(p, pts); }, rgb(0xFFD23A));
    auto inner = starPoints({32, 32}, 13, 4, 8);
    cv.paint([&](Vec2 p) { return sdStar(p, inner); }, rgb(0xFFF6C0));
    cv.paint([](Vec2 p) { return sdCircle(p, {32, 32}, 5); }, Color{1, 1, 1, 1});
    return cv;
}

// The badge under a clock's seconds: a navy disc with a gold rim (64 x 64).
Canvas paintBadge() {
    Canvas cv(64, 64);
    cv.glow([](Vec2 p) { return sdCircle(p, {32, 34}, 27); }, Color{0, 0, 0, 0.45f}, 5);
    cv.paint(
        [](Vec2 p) {
            return sdCircle(p, {32, 32}, 28);
        },
        [](Vec2 p) { return mix(rgb(0xFFE46A), rgb(0xC97700), clamp01((p.y - 6) / 52)); });
    cv.paint(
        [](Vec2 p) {
            return sdCircle(p, {32, 32}, 23);
        },
        [](Vec2 p) { return mix(rgb(0x3A4690), rgb(0x1A2050), clamp01((p.y - 10) / 44)); });
    return cv;
}

// The blast ring of the bomb skill: an orange shock front fading inward (128 x 128).
Canvas paintRing() {
    Canvas cv(128, 128);
    cv.paint(
        [](Vec2 p) {
            return sdBox(p, {64, 64}, {62, 62}, 18);
        },
        [](Vec2 p) {
            float edge = std::max(std::fabs(p.x - 64), std::fabs(p.y - 64)) / 62;
            return mix(rgb(0xFFE070, 0.05f), rgb(0xFF6A1A, 0.85f), edge * edge * edge);
        });
    return cv;
}

// Flickers the fuse's spark and sheds a few sparks now and then, on the cosmetic clock.
struct FuseFlicker : eng::Component {
    FuseFlicker() : eng::Component(true) {}
    eng::Ref<eng::Image> spark;
    eng::Ref<eng::ParticleEffect> sparks;
    float t = 0, nextShed = 0;
    void OnEnable() override { t = nextShed = 0; }
    void Update() override {
        t += scene().deltaTime();
        if (spark) {
            float f = 0.85f + 0.15f * std::sin(t * 31.f) * std::sin(t * 17.f + 1.3f);
            spark->object().setLocalScale(f);
            spark->object().rotation = t * 240.f;
        }
        if (sparks && t >= nextShed) {
            sparks->Play();
            nextShed = t + 0.22f;
        }
    }
};

}  // namespace

void RegisterItemArt() {
    // Painted once, side by side where the backend runs such work; the sprites are made here.
    static const std::vector<std::pair<std::string, eng::SpritePtr>> art = [] {
        std::vector<std::pair<std::string, std::future<Canvas>>> jobs;
        jobs.emplace_back("Items/rocket", eng::tasks::Start(paintRocket));
        jobs.emplace_back("Items/trail", eng::tasks::Start(paintTrail));
        jobs.emplace_back("Items/spark", eng::tasks::Start(paintSpark));
        jobs.emplace_back("Items/badge", eng::tasks::Start(paintBadge));
        jobs.emplace_back("Items/ring", eng::tasks::Start(paintRing));
        std::vector<std::pair<std::string, eng::SpritePtr>> out;
        for (auto& [path, f] : jobs) out.emplace_back(path, f.get().sprite(path.substr(path.rfind('/') + 1)));
        return out;
    }();
    for (auto& [path, s] : art) eng::res::RegisterSprite(path, s);
}

namespace itemart {

namespace {
Object* image(Object* parent, const std::string& name, const std::string& path, Vec2 size, Vec2 pos) {
    Object* o = eng::Scene::current().Create(name, parent);
    o->setSize(size);
    o->setLocalPosition(pos);
    auto* img = o->Add<eng::Image>();
    img->setSprite(eng::res::HasSprite(path) ? eng::res::LoadSprite(path) : nullptr);
    img->raycastTarget = false;
    return o;
}
}  // namespace

void BuildFuse(Object* fuse, float side) {
    // The tip of the fuse in the bomb's picture: right of and above the middle.
    fuse->setLocalPosition({side * 0.275f, side * 0.285f});
    fuse->setSize({side * 0.45f, side * 0.45f});
    auto* fl = fuse->Add<FuseFlicker>();
    fl->spark = image(fuse, "Spark", "Items/spark", {side * 0.42f, side * 0.42f}, {0, 0})->Get<eng::Image>();
    auto* fx = fuse->Add<eng::ParticleEffect>();
    fx->color = {1, 0.78f, 0.3f, 1};
    fx->count = 4;
    fx->size = 7;
    fx->speed = 120;
    fx->lifetime = 0.35f;
    fl->sparks = fx;
}

void BuildRockets(Block& cell, float side, float pitch) {
    (void)pitch;
    for (int k = 0; k < 2; ++k) {
        Object* r = image(cell.gameObject(), k == 0 ? "Rocket" : "Rocket2", "Items/rocket", {side * 1.5f, side * 0.75f},
                          {0, 0});
        // The trail goes first so that the rocket is drawn over it.
        Object* trail = image(r, "Trail", "Items/trail", {1, side * 0.5f}, {0, 0});
        trail->SetAsFirstSibling();
        auto* trig = r->Add<ClearBlock>();
        // A box of about a third of a cell: it takes the cells of its own row (or column)
        // only.
        trig->boxFactor = 0.33f;
        trig->_itemchan =
            eng::res::HasSprite("Sprites/block block_") ? eng::res::LoadSprite("Sprites/block block_") : nullptr;
        trig->_itemchan1 = eng::res::HasSprite("Sprites/rock 2") ? eng::res::LoadSprite("Sprites/rock 2") : nullptr;
        auto* anim = r->Add<eng::Animator>();
        RocketPath path{&cell, k == 1};
        anim->AddState(
            "roc", [path](Object& o, float t) { RocketFlight(o, path, t); }, kRocketFlight + 0.15f, false);
        r->Add<AnimRoc>();
        r->SetActive(false);
        if (k == 0) cell._clearRocketgo = r;
        else cell._clearRocketgo2 = r;
    }
}

void BuildBlastArea(Block& cell, float side, float pitch) {
    // Reaches a quarter cell into each neighbour and stops short of the ring beyond.
    const float reach = 2 * pitch + side * 0.5f;
    Object* area = image(cell.gameObject(), "nobomb", "Items/ring", {reach, reach}, {0, 0});
    area->Add<nobombblock>();
    area->SetActive(false);
    cell._nobomb = area;
    Object* fxo = eng::Scene::current().Create("parBombObject", cell.gameObject());
    fxo->setSize({side, side});
    auto* fx = fxo->Add<eng::ParticleEffect>();
    fx->color = {1, 0.6f, 0.2f, 1};
    fx->count = 28;
    fx->speed = 520;
    fx->lifetime = 0.6f;
    fx->size = 22;
    cell._parBombObject = fx;
}

}  // namespace itemart
