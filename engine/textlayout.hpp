// How a label's text is laid out in its box: at its size (times the large-text step),
// on one line when that fits; else, with large text, broken at spaces onto as many lines
// as the box is tall enough for (a label that may wrap); else drawn smaller, the largest
// size at which it fits (at its plain size a label keeps to one line per "\n", as the
// screens were laid out for). One rule for the renderer and for the checks of the screens, which measure
// with the same font.
// Limits: breaks only at spaces (and at "\n"); a single word wider than the box makes
// its size smaller, never splits.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace eng {

// The widths of lines and the line height of a font, at size 100.
struct TextMetrics {
    std::function<float(const std::string& line, bool bold)> width;
    std::function<float(bool bold)> lineSkip;
};

struct TextLines {
    std::vector<std::string> lines;  // what each line shows
    float size = 0;                  // the drawn font size, in the label's own units
    float wanted = 0;                // its size times the large-text step
    float width = 0, height = 0;     // of the lines at `size`
    std::string joined() const;      // the lines with "\n" between them
};

// `text` of the label `t`, in a box `box` (its own units; a side of 0 is no limit).
TextLines LayOutText(const Text& t, const std::string& text, Vec2 box, const TextMetrics& m);

// The measures of the font the game is drawn in, for layouts that make room for their
// texts; set by the backend that draws (none: nothing is measured, boxes keep their size).
void SetTextMetrics(TextMetrics m);
const TextMetrics* GetTextMetrics();

}  // namespace eng
