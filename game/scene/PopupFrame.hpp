// The frame every popup is drawn in: a root the size of the canvas, the dark layer that
// stops the touches below it ("NAME-Shade"), the panel on it ("NAME-Panel", the popup's
// rounded sprite, with the animator that pops it in and out) and the title across the
// panel's top; and how the popup is shown. One setup struct names a frame, with the
// defaults of most popups; a layout's "panel" gives its size, place and title:
//   Object* panel = nullptr;
//   Object* root = ui::popupFrame(parent, ui::popupFrameOf(SceneData::Layout("Paused")), panel);
//   layout::Build(SceneData::Layout("Paused").objects, panel);
// Depends on the widgets, the layouts and the popup animation of the screen stack.
#pragma once
#include <optional>
#include <string>

#include "engine/components.hpp"
#include "game/scene/Layouts.hpp"
#include "game/scene/Widgets.hpp"

namespace ui {

// The title across the top of a popup's panel, in gold.
struct PopupTitleDef {
    std::string name = "Title";
    int fontSize = 84;
    float height = 120;
    float below = 100;  // its centre, below the panel's top edge
    std::optional<eng::Color> outline{};
    bool always = false;  // made with no tag too (the popup's code gives it its text)
};

struct PopupFrameDef {
    // How the popup comes and goes.
    enum class Shown {
        ByStack,        // a screen of the stack: its PopupAnimation pops the panel in and fades the layer
        EachTimeShown,  // a long-lived popup shown and hidden in place: the layer fades in each time
        ByCode,         // the popup's code plays the panel's animator; the layer is drawn as it is
    };
    std::string name{};        // the root's (an existing root's for ByStack on a root made by its caller)
    eng::Vec2 size{800, 800};  // the panel's
    eng::Vec2 pos{0, 40};
    Tr title{};
    PopupTitleDef titleStyle{};
    Shown shown = Shown::ByStack;
};

// A layout's panel as a frame of the stack.
PopupFrameDef popupFrameOf(const layout::Screen& l);
// Makes the root (built hidden, under `parent`) with its frame; `panel` is the panel, on
// which the popup's objects go.
eng::Object* popupFrame(eng::Object* parent, const PopupFrameDef& def, eng::Object*& panel);

}  // namespace ui
