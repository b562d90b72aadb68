// The sound and music icons, painted from distance functions with a one-pixel soft edge.
#include "game/shell/SoundIcons.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/res.hpp"

namespace SoundIcons {
namespace {
constexpr int kSide = 128;
constexpr float kPi = 3.14159265f;

struct P {
    float x, y;
};
// Signed distance of a shape: negative inside.
using Shape = std::function<float(P)>;

// Projects p onto the line from a to b and clamps the position h to 0..1, so that past either end
// the distance is taken to the end point and the bar gets round caps. a and b must differ, else
// the division is by zero.
float segment(P p, P a, P b, float halfWidth) {
    float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
    float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.f, 1.f);
    return std::hypot(px - bx * h, py - by * h) - halfWidth;
}
// dx and dy are negative between the opposite sides. Outside, the first term gives the distance to
// the nearest edge or corner; inside it is 0 and the nearer side counts: for the box 22,50 to
// 44,78 the point 33,64 gives dx -11 and dy -14, and so -11.
float box(P p, P lo, P hi) {
    float dx = std::max(lo.x - p.x, p.x - hi.x), dy = std::max(lo.y - p.y, p.y - hi.y);
    float out = std::hypot(std::max(dx, 0.f), std::max(dy, 0.f));
    return out + std::min(std::max(dx, dy), 0.f);
}
float circle(P p, P c, float r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }
// The convex polygon of the points given clockwise as seen on screen (y down).
float convex(P p, const std::vector<P>& pts) {
    // Each edge gives the distance from its line, positive on the outer side, and the largest
    // wins, so one positive edge puts p outside. Points in the opposite order would turn the signs
    // round, and two equal neighbours would divide by zero.
    float d = -1e9f;
    for (size_t i = 0; i < pts.size(); ++i) {
        P a = pts[i], b = pts[(i + 1) % pts.size()];
        float ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
    }
    return d;
}
// A ring part around c between the angles (degrees, 0 = right), of the given width.
float arc(P p, P c, float r, float halfWidth, float maxAngle) {
    // The angle runs from -180 to 180, so one limit cuts the ring evenly above and below; past it
    // the distance is to the nearer end of the arc, which rounds the tips.
    float a = std::atan2(p.y - c.y, p.x - c.x) * 180 / kPi;
    if (std::fabs(a) > maxAngle) {
        float ang = (a > 0 ? maxAngle : -maxAngle) * kPi / 180;
        P end{c.x + r * std::cos(ang), c.y + r * std::sin(ang)};
        return std::hypot(p.x - end.x, p.y - end.y) - halfWidth;
    }
    return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) - halfWidth;
}

struct Layer {
    Shape shape;
    std::uint32_t rgb;
};

std::vector<std::uint32_t> paint(const std::vector<Layer>& layers) {
    std::vector<std::uint32_t> px(static_cast<size_t>(kSide * kSide), 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            P p{x + 0.5f, y + 0.5f};
            float r = 0, g = 0, b = 0, a = 0;
            for (const auto& l : layers) {  // later layers over earlier ones
                // The edge itself, distance 0, gets half cover; 0.5 inside gives 1 and 0.5 outside
                // gives 0.
                float cover = std::clamp(0.5f - l.shape(p), 0.f, 1.f);
                if (cover <= 0) continue;
                float lr = ((l.rgb >> 16) & 255) / 255.f, lg = ((l.rgb >> 8) & 255) / 255.f, lb = (l.rgb & 255) / 255.f;
                // Colours are kept unmultiplied, hence the division by the new alpha, which is
                // above 0 because cover is.
                float na = cover + a * (1 - cover);
                r = (lr * cover + r * a * (1 - cover)) / na;
                g = (lg * cover + g * a * (1 - cover)) / na;
                b = (lb * cover + b * a * (1 - cover)) / na;
                a = na;
            }
            auto c8 = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
            px[static_cast<size_t>(y * kSide + x)] = c8(a) << 24 | c8(r) << 16 | c8(g) << 8 | c8(b);
        }
    return px;
}

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xF04848;

// The smaller of two distances joins the shapes; they overlap from x 40 to 44, which leaves no
// seam.
float speaker(P p) {
    return std::min(box(p, {22, 50}, {44, 78}), convex(p, {{40, 50}, {68, 26}, {68, 102}, {40, 78}}));
}
float notes(P p) {
    float d = circle(p, {40, 92}, 13);
    d = std::min(d, circle(p, {88, 82}, 13));
    d = std::min(d, box(p, {47, 30}, {54, 92}));
    d = std::min(d, box(p, {95, 20}, {102, 82}));
    d = std::min(d, convex(p, {{47, 30}, {102, 18}, {102, 32}, {47, 44}}));
    return d;
}
// Struck through: a dark gap around the red bar, so that the bar reads on the icon.
std::vector<Layer> struck(Shape icon, P a, P b) {
    // The dark bar's half width of 11 leaves 5 pixels showing on each side of the red one's 6.
    return {{icon, kWhite},
            {[a, b](P p) { return segment(p, a, b, 11); }, 0x202030},
            {[a, b](P p) { return segment(p, a, b, 6); }, kRed}};
}
}  // namespace

void Register() {
    // One sprite stands for all four, as they are registered together.
    if (eng::res::HasSprite("UI/soundOn")) return;
    // Painted the first time a screen shows them, on the painters' threads.
    auto add = [](const std::string& path, std::vector<Layer> layers) {
        // The closure owns the layers, since painting can happen after Register has returned.
        eng::res::RegisterDeferredSprite(path, kSide, kSide, [layers = std::move(layers)] { return paint(layers); });
    };
    add("UI/soundOn", {{[](P p) {
                            float d = speaker(p);
                            d = std::min(d, arc(p, {68, 64}, 18, 4.5f, 50));
                            d = std::min(d, arc(p, {68, 64}, 34, 4.5f, 50));
                            return d;
                        },
                        kWhite}});
    add("UI/soundOff", {{[](P p) {
                             float d = speaker(p);
                             d = std::min(d, segment(p, {80, 48}, {108, 80}, 5));
                             d = std::min(d, segment(p, {80, 80}, {108, 48}, 5));
                             return d;
                         },
                         kWhite},
                        {[](P p) {
                             return std::min(segment(p, {80, 48}, {108, 80}, 5), segment(p, {80, 80}, {108, 48}, 5));
                         },
                         kRed}});
    add("UI/musicOn", {{notes, kWhite}});
    add("UI/musicOff", struck(notes, {18, 18}, {110, 110}));
}

eng::Object* MakeToggleButton(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Image*& icon,
                              eng::Button*& button) {
    auto& sc = eng::Scene::current();
    eng::Object* o = sc.Create(name, parent);
    o->setSize({170, 170});
    o->setLocalPosition(pos);
    auto* bg = o->Add<eng::Image>();
    bg->setSprite(eng::res::HasSprite("UI/circle") ? eng::res::LoadSprite("UI/circle") : nullptr);
    bg->setColor({0.22f, 0.56f, 0.96f, 1});
    // Half of the 170 side, the radius of a full circle.
    bg->cornerRadius = 85;
    button = o->Add<eng::Button>();
    eng::Object* ic = sc.Create("Icon", o);
    ic->setSize({120, 120});
    icon = ic->Add<eng::Image>();
    // Leaves taps to the button's own image behind the icon.
    icon->raycastTarget = false;
    return o;
}

eng::SpritePtr Get(const std::string& path) {
    Register();
    return eng::res::LoadSprite(path);
}
}  // namespace SoundIcons
