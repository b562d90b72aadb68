// The six square colours as eyes with a colour vision deficiency see them: each colour
// is taken through the full-severity simulations of protanopia, deuteranopia and
// tritanopia of Machado, Oliveira and Fernandes (2009, on linear RGB), and every pair is
// compared by its CIEDE2000 distance. A pair that falls closer than kApart must differ
// in the marks of the "patterns" option, and each mark must stand out from its square's
// face under every simulation. The marks are read from the squares as painted. The table
// of every pair is printed for the record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/paint.hpp"
#include "engine/res.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/Patterns.hpp"

namespace {

// Two colours closer than this are taken for one another. A CIEDE2000 distance of about
// 2 is barely seen side by side; cells of a board are told apart at a glance, so the
// bound sits well above that.
constexpr double kApart = 12.0;
// Two marks are different shapes when at least this share of the pixels of either lies
// outside the other (the same shape a little larger or smaller stays below it).
constexpr double kMarksDiffer = 0.25;

struct Lab {
    double L, a, b;
};
using Rgb = std::array<double, 3>;  // 0 to 1
using Matrix = std::array<std::array<double, 3>, 3>;

struct Simulation {
    const char* name;
    Matrix m;  // on linear RGB
};

// Machado et al. 2009, severity 1.0.
const Simulation kSimulations[] = {
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};
const Simulation kNormal{"normal vision", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};

const char* const kNames[6] = {"red", "orange", "yellow", "green", "blue", "purple"};

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double toGamma(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

Rgb simulate(const Simulation& s, Rgb srgb) {
    Rgb lin{toLinear(srgb[0]), toLinear(srgb[1]), toLinear(srgb[2])}, out{};
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        for (int j = 0; j < 3; ++j) v += s.m[i][j] * lin[j];
        out[i] = toGamma(std::clamp(v, 0.0, 1.0));
    }
    return out;
}

// sRGB (D65) to CIE L*a*b*.
Lab toLab(Rgb srgb) {
    const double r = toLinear(srgb[0]), g = toLinear(srgb[1]), b = toLinear(srgb[2]);
    const double X = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double Y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / 1.0;
    const double Z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// CIEDE2000 (Sharma, Wu and Dalal 2005), kL = kC = kH = 1.
double ciede2000(Lab x, Lab y) {
    const double pi = 3.14159265358979323846;
    auto deg = [&](double r) { return r * 180 / pi; };
    auto rad = [&](double d) { return d * pi / 180; };
    const double C1 = std::hypot(x.a, x.b), C2 = std::hypot(y.a, y.b), Cm = (C1 + C2) / 2;
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + G) * x.a, a2 = (1 + G) * y.a;
    const double c1 = std::hypot(a1, x.b), c2 = std::hypot(a2, y.b);
    auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    const double dL = y.L - x.L, dC = c2 - c1;
    double dh = 0;
    if (c1 * c2 != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        else if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
    const double Lm = (x.L + y.L) / 2, cm = (c1 + c2) / 2;
    double hm = h1 + h2;
    if (c1 * c2 != 0) {
        if (std::fabs(h1 - h2) <= 180) hm = (h1 + h2) / 2;
        else hm = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double T = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double Rc = 2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7)));
    const double Sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
    const double Sc = 1 + 0.045 * cm, Sh = 1 + 0.015 * cm * T;
    const double Rt = -std::sin(rad(2 * dTheta)) * Rc;
    return std::sqrt(std::pow(dL / Sl, 2) + std::pow(dC / Sc, 2) + std::pow(dH / Sh, 2) + Rt * (dC / Sc) * (dH / Sh));
}

Rgb rgbOf(eng::Color c) { return {c.r, c.g, c.b}; }
Rgb rgbOf(std::uint32_t p) { return {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0}; }

double distance(const Simulation& s, Rgb a, Rgb b) { return ciede2000(toLab(simulate(s, a)), toLab(simulate(s, b))); }

// The squares as the game paints them, with the marks on or off, and the pixels of each
// square's mark (its shape, away from its edge).
struct Squares {
    std::array<std::vector<std::uint32_t>, 6> plain, marked;
    int w = 0, h = 0;
    static const Squares& get() {
        static const Squares s = [] {
            Squares q;
            if (!eng::res::HasSprite("Sprites/1")) RegisterGameArt();
            const bool was = CellPatterns();
            for (int on = 0; on < 2; ++on) {
                SetCellPatterns(on == 1);
                for (int k = 1; k <= 6; ++k) {
                    eng::SpritePtr sp = eng::res::LoadSprite("Sprites/" + std::to_string(k));
                    q.w = sp->width;
                    q.h = sp->height;
                    (on ? q.marked : q.plain)[static_cast<size_t>(k - 1)] = sp->pixels;
                }
            }
            SetCellPatterns(was);
            return q;
        }();
        return s;
    }
    // Pixels well inside mark k (at least 2 pixels in from its edge).
    std::vector<int> inside(int k) const {
        std::vector<int> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (patterns::MarkShape(k, {x + 0.5f, y + 0.5f}, static_cast<float>(w)) < -2) out.push_back(y * w + x);
        return out;
    }
    // The mean colour of pixels `at` of a picture.
    static Rgb mean(const std::vector<std::uint32_t>& px, const std::vector<int>& at) {
        Rgb m{0, 0, 0};
        for (int i : at) {
            Rgb c = rgbOf(px[static_cast<size_t>(i)]);
            for (int j = 0; j < 3; ++j) m[j] += c[j] / at.size();
        }
        return m;
    }
};

// The share of the pixels of either mark that are not in both: 0 for the same shape.
double markDifference(const Squares& sq, int a, int b) {
    int both = 0, either = 0;
    for (int y = 0; y < sq.h; ++y)
        for (int x = 0; x < sq.w; ++x) {
            bool inA = patterns::MarkShape(a, {x + 0.5f, y + 0.5f}, static_cast<float>(sq.w)) < 0;
            bool inB = patterns::MarkShape(b, {x + 0.5f, y + 0.5f}, static_cast<float>(sq.w)) < 0;
            both += inA && inB;
            either += inA || inB;
        }
    return either ? 1.0 - static_cast<double>(both) / either : 0.0;
}

}  // namespace

TEST(Palette, TheColourDistanceFollowsThePublishedReferencePairs) {
    // Sharma, Wu and Dalal's test data, pairs 1, 7, 17 and 25.
    struct Pair {
        Lab x, y;
        double dE;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const Pair& p : pairs) EXPECT_NEAR(ciede2000(p.x, p.y), p.dE, 1e-4);
    // Each simulation keeps white white and black black (its rows add up to one).
    for (const Simulation& s : kSimulations) {
        Rgb w = simulate(s, {1, 1, 1});
        for (double c : w) EXPECT_NEAR(c, 1.0, 2e-3) << s.name;
    }
}

// Every pair of square colours, under normal vision and each simulation: apart enough by
// colour alone, or told apart by their marks. And each mark shows on its square under
// each simulation, so that the marks can do their work.
TEST(Palette, EveryPairOfColoursStaysApartOrDiffersInPattern) {
    const Squares& sq = Squares::get();
    const std::array<Rgb, 6> face = [] {
        std::array<Rgb, 6> f{};
        for (size_t k = 0; k < 6; ++k) f[k] = rgbOf(Palette::kSquare[k]);
        return f;
    }();
    // The mark is painted: inside it the marked square differs from the plain one.
    std::array<std::vector<int>, 6> inside;
    std::array<Rgb, 6> markColour{};
    for (int k = 1; k <= 6; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        inside[i] = sq.inside(k);
        ASSERT_GT(inside[i].size(), 200u) << kNames[i] << ": its mark is too small to see";
        markColour[i] = Squares::mean(sq.marked[i], inside[i]);
        EXPECT_GT(ciede2000(toLab(Squares::mean(sq.plain[i], inside[i])), toLab(markColour[i])), kApart)
            << kNames[i] << ": the mark is not painted on the square";
    }

    std::printf("\nCIEDE2000 distance of each pair of square colours (apart: %.0f or more)\n", kApart);
    std::printf("%-14s %-16s %8s  %-22s %-22s\n", "vision", "pair", "dE00", "patterns off", "patterns on");
    std::vector<const Simulation*> all{&kNormal};
    for (const Simulation& s : kSimulations) all.push_back(&s);
    int closePairs = 0;
    for (const Simulation* s : all) {
        for (int a = 0; a < 6; ++a)
            for (int b = a + 1; b < 6; ++b) {
                const double d = distance(*s, face[static_cast<size_t>(a)], face[static_cast<size_t>(b)]);
                const double marks = markDifference(sq, a + 1, b + 1);
                const bool apart = d >= kApart, differ = marks >= kMarksDiffer;
                closePairs += !apart;
                std::string pair = std::string(kNames[a]) + "/" + kNames[b];
                std::printf("%-14s %-16s %8.1f  %-22s %-22s\n", s->name, pair.c_str(), d, apart ? "apart" : "TOO CLOSE",
                            apart ? "apart" : (differ ? "apart by their marks" : "TOO CLOSE"));
                EXPECT_TRUE(apart || differ)
                    << s->name << ": " << pair << " are " << d << " apart and their marks differ in " << marks * 100
                    << " % of their pixels";
                // Under normal vision the colours alone are enough.
                if (s == &kNormal) {
                    EXPECT_TRUE(apart) << pair;
                }
            }
        // Each mark stands out from its face as this eye sees it.
        for (size_t k = 0; k < 6; ++k) {
            const double d = distance(*s, face[k], markColour[k]);
            EXPECT_GE(d, kApart) << s->name << ": the mark of " << kNames[k] << " is only " << d << " from its face";
        }
    }
    std::printf("pairs too close by colour alone: %d (each told apart by its marks)\n", closePairs);
}

// The six marks are six shapes: no two cover nearly the same pixels.
TEST(Palette, TheSixMarksAreSixDifferentShapes) {
    const Squares& sq = Squares::get();
    for (int a = 1; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b)
            EXPECT_GE(markDifference(sq, a, b), kMarksDiffer) << kNames[a - 1] << " and " << kNames[b - 1];
}
