// The layout of a label's text in its box.
#include "engine/textlayout.hpp"

#include <algorithm>
#include <sstream>

namespace eng {

std::string TextLines::joined() const {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) s += '\n';
        s += lines[i];
    }
    return s;
}

namespace {

// A line drawn smaller than this part of its size is broken instead, where it may be.
constexpr float kOneLineLeast = 0.9f;

std::vector<std::string> split(const std::string& s, char at) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, at)) out.push_back(part);
    if (out.empty()) out.push_back("");
    return out;
}

struct Try {
    std::vector<std::string> lines;
    float width = 0;
    bool fits = false;
};

}  // namespace

TextLines LayOutText(const Text& t, const std::string& text, Vec2 box, const TextMetrics& m) {
    const bool bold = t.bold;
    const float skip = m.lineSkip(bold) / 100.f;  // per unit of size
    const std::vector<std::string> paragraphs = split(text, '\n');
    std::vector<float> widths;  // of each paragraph on one line, per unit of size
    for (const std::string& p : paragraphs) widths.push_back(m.width(p, bold) / 100.f);
    const float base = static_cast<float>(t.fontSize), wanted = t.wantedSize();
    const float maxW = box.x > 0 ? box.x : 1e9f;
    // A larger text keeps inside its box's height, or what it takes at its own size.
    const float maxH = box.y > 0 ? std::max(box.y, skip * base * paragraphs.size()) : 1e9f;
    // The lines the box holds at `size` (none past maxLines).
    auto linesAt = [&](float size) {
        int n = static_cast<int>((box.y > 0 ? box.y : 1e9f) / (skip * size) + 1e-3f);
        if (t.maxLines > 0) n = std::min(n, t.maxLines);
        return std::max(1, n);
    };
    // The paragraphs at `size`, broken at spaces where one is too wide and the box has
    // lines to spare.
    auto attempt = [&](float size) {
        Try r;
        const int room = linesAt(size);
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (widths[i] * size <= maxW || room <= static_cast<int>(paragraphs.size())) {
                r.lines.push_back(paragraphs[i]);
                r.width = std::max(r.width, widths[i] * size);
                continue;
            }
            std::string line;
            float lineW = 0;
            for (const std::string& word : split(paragraphs[i], ' ')) {
                const std::string longer = line.empty() ? word : line + " " + word;
                const float w = m.width(longer, bold) / 100.f * size;
                if (line.empty() || w <= maxW) {
                    line = longer;
                    lineW = w;
                } else {
                    r.lines.push_back(line);
                    r.width = std::max(r.width, lineW);
                    line = word;
                    lineW = m.width(word, bold) / 100.f * size;
                }
            }
            r.lines.push_back(line);
            r.width = std::max(r.width, lineW);
        }
        r.fits = r.width <= maxW + 0.01f &&
                 static_cast<int>(r.lines.size()) <= std::max<int>(room, paragraphs.size()) &&
                 r.lines.size() * skip * size <= maxH + 0.01f;
        return r;
    };
    auto done = [&](const Try& r, float size) {
        TextLines out;
        out.lines = r.lines;
        out.size = size;
        out.wanted = wanted;
        out.width = std::min(r.width, maxW);
        out.height = r.lines.size() * skip * size;
        return out;
    };
    // One line per paragraph, as large as fits; kept when that is near the wanted size
    // (a word or two too long is drawn a little smaller rather than broken).
    Try one;
    one.lines = paragraphs;
    float widest = 0;
    for (float x : widths) widest = std::max(widest, x);
    float oneSize = wanted;
    if (widest > 0 && widest * oneSize > maxW) oneSize = maxW / widest;
    if (skip > 0 && paragraphs.size() * skip * oneSize > maxH) oneSize = maxH / (paragraphs.size() * skip);
    one.width = widest * oneSize;
    // (At its plain size a label keeps its one line, as the screens were drawn for it.)
    if (wanted <= base || oneSize >= kOneLineLeast * wanted ||
        linesAt(wanted * kOneLineLeast) <= static_cast<int>(paragraphs.size()))
        return done(one, oneSize);
    // Broken onto lines: the largest size that fits, by halving the interval between the
    // one line's size and the wanted one.
    Try best = attempt(wanted);
    if (best.fits) return done(best, wanted);
    float lo = oneSize, hi = wanted;
    Try atLo;
    for (int i = 0; i < 8; ++i) {
        const float mid = (lo + hi) / 2;
        Try r = attempt(mid);
        if (r.fits) {
            lo = mid;
            atLo = std::move(r);
        } else {
            hi = mid;
        }
    }
    if (!atLo.lines.empty()) return done(atLo, lo);
    return done(one, oneSize);
}

namespace {
TextMetrics& metrics() {
    static TextMetrics m;
    return m;
}
}  // namespace

void SetTextMetrics(TextMetrics m) { metrics() = std::move(m); }
const TextMetrics* GetTextMetrics() { return metrics().width && metrics().lineSkip ? &metrics() : nullptr; }

}  // namespace eng
