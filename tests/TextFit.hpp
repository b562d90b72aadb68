// Whether the labels of a screen fit: every shown text under an object is measured in
// the game's own font at its size, and is a problem when it would be drawn much smaller
// than its size to fit its box (the renderer shrinks a text wider than its box), when it
// is taller than its box allows, or when what it draws overlaps another shown text or
// an icon beside it. Texts are laid out as the renderer lays them out
// (engine/textlayout.hpp: at the large-text size when that option is on, broken onto
// lines where the label may wrap). For any screen, popup and language: open it, call
// Problems(root). Limits: icons are the images named "Icon".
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
#include "engine/textlayout.hpp"

namespace textfit {

// The least a text may be shrunk to fit its box before it counts as not fitting.
constexpr float kLeastScale = 0.8f;

struct Drawn {
    std::string path;  // the object's path from the root, for the message
    std::string text;
    float x0, y0, x1, y1;  // what it draws, in layout units
    float scale;           // drawn size over its wanted size (the font size, with large text a step up)
    float size;            // the size it is drawn at, in layout units
    std::string how;       // its size and box, for the message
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
    // The font's measures at size 100, for the layout of a label's lines.
    eng::TextMetrics metrics() const {
        eng::TextMetrics m;
        m.width = [this](const std::string& line, bool bold) {
            int w = 0, h = 0;
            if (!line.empty()) TTF_SizeUTF8(bold ? bold_ : regular_, line.c_str(), &w, &h);
            return static_cast<float>(w);
        };
        m.lineSkip = [this](bool bold) { return static_cast<float>(TTF_FontLineSkip(bold ? bold_ : regular_)); };
        return m;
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
        const eng::TextLines laid = eng::LayOutText(*t, t->text(), o->size(), fonts.metrics());
        const float w = laid.width * std::fabs(ws.x), h = laid.height * std::fabs(ws.y);
        const float boxW = std::fabs(o->size().x * ws.x);
        const eng::Vec2 c = o->worldPosition();
        float x0 = c.x - w / 2, x1 = c.x + w / 2;
        if (t->align == eng::Text::Align::Left) x0 = c.x - boxW / 2, x1 = x0 + w;
        if (t->align == eng::Text::Align::Right) x1 = c.x + boxW / 2, x0 = x1 - w;
        // The glyphs' ink is about 0.7 of the line height: that much must not overlap.
        const float skip = h / std::max<size_t>(1, laid.lines.size());
        const float ink = h / 2 - skip * 0.15f;
        std::ostringstream how;
        how << "size " << laid.wanted << " in a " << o->size().x << "x" << o->size().y << " box";
        out.push_back({pathOf(o, root), laid.joined(), x0, c.y - ink, x1, c.y + ink,
                       laid.wanted > 0 ? laid.size / laid.wanted : 1.f, laid.size * std::fabs(ws.y), how.str()});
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
                          "% of its size to fit its box (" + d.how + ")");
    auto overlap = [](float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0); };
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const Drawn &a = texts[i], &b = texts[j];
            // One label drawn again, on the same place, by its button's chosen look.
            if (a.text == b.text && std::fabs(a.x0 + a.x1 - b.x0 - b.x1) < 2 &&
                std::fabs(a.y0 + a.y1 - b.y0 - b.y1) < 2)
                continue;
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
