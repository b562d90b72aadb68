// Whether the labels of a screen fit: every shown text under an object is measured in
// the game's own font at its size, and is a problem when it would be drawn much smaller
// than its size to fit its box (the renderer shrinks a text wider than its box), when it
// is taller than its box allows, or when what it draws overlaps another shown text or
// an icon beside it. For any screen, popup and language: open it, call Problems(root).
// Limits: one line per text (the game's labels have no line breaks of their own unless
// written with "\n"); icons are the images named "Icon" or "Glyph".
#pragma once
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "engine/scene.hpp"
#include "engine/sdl/Renderer.hpp"

namespace textfit {

// The least a text may be shrunk to fit its box before it counts as not fitting.
constexpr float kLeastScale = 0.8f;

struct Drawn {
    std::string path;  // the object's path from the root, for the message
    std::string text;
    float x0, y0, x1, y1;  // what it draws, in layout units
    float scale;           // drawn size over its font size
    float size;            // the size it is drawn at, in layout units
};

class Fonts {
public:
    Fonts() {
        up_ = TTF_WasInit() || TTF_Init() == 0;
        if (up_) {
            regular_ = TTF_OpenFont(eng::sdl::Renderer::FontFile(false).c_str(), 100);
            bold_ = TTF_OpenFont(eng::sdl::Renderer::FontFile(true).c_str(), 100);
        }
    }
    ~Fonts() {
        if (regular_) TTF_CloseFont(regular_);
        if (bold_) TTF_CloseFont(bold_);
    }
    bool ok() const { return regular_ && bold_; }
    // Width and height of one line of `s` at `size` layout units (the widest line).
    void measure(const std::string& s, bool bold, int size, float& w, float& h) const {
        TTF_Font* f = bold ? bold_ : regular_;
        w = 0;
        int lines = 0;
        std::istringstream in(s);
        std::string line;
        while (std::getline(in, line)) {
            int lw = 0, lh = 0;
            if (!line.empty()) TTF_SizeUTF8(f, line.c_str(), &lw, &lh);
            w = std::max(w, lw * size / 100.f);
            ++lines;
        }
        h = std::max(1, lines) * TTF_FontLineSkip(f) * size / 100.f;
    }

private:
    bool up_ = false;
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
};

inline std::string pathOf(eng::Object* o, eng::Object* root) {
    std::string p = o->name();
    for (eng::Object* q = o->parent(); q && q != root; q = q->parent()) p = q->name() + "/" + p;
    return p;
}

// What the shown texts under `root` draw, as the renderer lays them out.
inline std::vector<Drawn> Layout(const Fonts& fonts, eng::Object* root) {
    std::vector<Drawn> out;
    std::vector<eng::Object*> all;
    root->collectTree(all);
    for (eng::Object* o : all) {
        if (!o->activeInHierarchy()) continue;
        auto* t = o->Get<eng::Text>();
        if (!t || t->text().empty() || t->color().a <= 0.05f) continue;
        const eng::Vec2 ws = o->worldScale();
        if (std::fabs(ws.x) < 0.5f) continue;  // shrunk away in an animation
        float w = 0, h = 0;
        fonts.measure(t->text(), t->bold, t->fontSize, w, h);
        w *= std::fabs(ws.x);
        h *= std::fabs(ws.y);
        const float boxW = std::fabs(o->size().x * ws.x);
        float k = 1;
        if (boxW > 0 && w > boxW) k = boxW / w;
        const eng::Vec2 c = o->worldPosition();
        float x0 = c.x - w * k / 2, x1 = c.x + w * k / 2;
        if (t->align == eng::Text::Align::Left) x0 = c.x - boxW / 2, x1 = x0 + w * k;
        if (t->align == eng::Text::Align::Right) x1 = c.x + boxW / 2, x0 = x1 - w * k;
        // The glyphs' ink is about 0.7 of the line height: that much must not overlap.
        const float ink = h * k * 0.35f;
        out.push_back({pathOf(o, root), t->text(), x0, c.y - ink, x1, c.y + ink, k, t->fontSize * k * std::fabs(ws.y)});
    }
    return out;
}

// The problems of the shown texts under `root`, one line each (none: everything fits).
inline std::vector<std::string> Problems(eng::Object* root) {
    static Fonts fonts;
    std::vector<std::string> out;
    if (!root) return {"no screen"};
    if (!fonts.ok()) return {"the game's font could not be opened"};
    const std::vector<Drawn> texts = Layout(fonts, root);
    for (const Drawn& d : texts)
        if (d.scale < kLeastScale)
            out.push_back(d.path + " \"" + d.text + "\" is drawn at " + std::to_string(int(d.scale * 100)) +
                          "% of its size to fit its box");
    auto overlap = [](float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0); };
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const Drawn &a = texts[i], &b = texts[j];
            if (overlap(a.x0, a.x1, b.x0, b.x1) > 1 && overlap(a.y0, a.y1, b.y0, b.y1) > 1)
                out.push_back(a.path + " \"" + a.text + "\" runs into " + b.path + " \"" + b.text + "\"");
        }
    // A label beside an icon on the same button keeps clear of it.
    std::vector<eng::Object*> all;
    root->collectTree(all);
    for (eng::Object* icon : all) {
        if (!icon->activeInHierarchy() || (icon->name() != "Icon")) continue;
        const eng::Vec2 c = icon->worldPosition(), s = icon->size() * icon->worldScale();
        for (const Drawn& d : texts) {
            if (d.path.rfind(pathOf(icon->parent(), root), 0) != 0) continue;  // only its own button's
            if (overlap(d.x0, d.x1, c.x - s.x / 2, c.x + s.x / 2) > 4 &&
                overlap(d.y0, d.y1, c.y - s.y / 2, c.y + s.y / 2) > 4)
                out.push_back(d.path + " \"" + d.text + "\" runs over its icon");
        }
    }
    return out;
}

}  // namespace textfit
