// Screens and popups as data: the layout of each is a file of assets/screens/ (its
// objects, their parents and drawing order, positions, sizes, sprites, texts by tag and
// buttons by name), read and checked with the rest of the scene data; one loader builds
// them; the code of a screen keeps only its behaviour (it finds its buttons by name and
// adds their listeners).
//
// A file holds one object: {"screen": NAME, "panel": {...}, "objects": [...]}.
//   "panel" (optional): the popup frame the objects sit in: "size" [w, h], "pos" [x, y],
//     "title" (a text tag; optional), "large" ({"title": {"pos", "size", "lines"}}: the
//     title's place with large text, set by PlaceTitle).
//   "objects": in drawing order, each {"name": ..., "kind": "group" | "image" | "text" |
//     "button" | "particles", ...} with "size" [w, h] and "pos" [x, y] (its centre, from its parent's
//     centre, in layout units), and by kind:
//     image:  "sprite" (a sprite path, "" for none), "color", "touch" (takes touches),
//             "radius" (corner radius), "tap" (a button: takes touches and is found by
//             ButtonIn), "fill" (the part shown from the left, 0 to 1)
//     text:   "tag" (a text of assets/lang), "args" (its {0}, {1}...), or "value" (a
//             text shown as it is, such as a number the code then sets; "" for one the
//             code fills), "fontSize", "color", "align" ("left", "center", "right"),
//             "outline" (the colour of its shadow)
//     button: "tag" (its label, optional) or "value" (a label shown as it is), "color",
//             "icon" (a sprite path, optional), "label" (moves or resizes the made label:
//             "pos", "size", "fontSize", "align")
//     group:  nothing drawn, only a place for its children ("size" optional)
//     particles: a burst of dots: "color", "count", "speed" (layout units a second),
//             "lifetime" (seconds), "dot" (a dot's size), "play" (bursts once made;
//             otherwise the code plays it); "size" optional
//     and for every kind "children": the objects drawn on it, in the same form; "active"
//     (false: built hidden, the code shows it), "scale", and "large": its place with the
//     large-text option on ("pos", "size", "lines" (a text: the lines it may be broken
//     onto), "label" (a button: its label's "pos", "size", "lines"), "spread" (a group of
//     round buttons with captions: spaced by their captions, this gap between them));
//     with the option off the object is as without it.
//   A colour is a palette name ("white", "gold", "green", "blue", "orange", "pink",
//   "grey", "caption", "bodyText", "buttonCaption", "rateStarOff", "listBack", and the
//   tones of the screens in game/scene/Palette.hpp by the same names without the "k"),
//   "#RRGGBB" or "#RRGGBBAA", or [r, g, b, a] from 0 to 1.
// Unknown keys, a missing name or kind, and values of the wrong type or out of range
// stop the start with the file and the place of the fault ("screens/paused.json:
// objects[2] size: not a [width, height] pair").
// Depends on: the widgets (game/scene/Widgets.hpp), the palette.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/scene/Widgets.hpp"

namespace layout {

// One object of a layout; the defaults are those of a widget made in code.
struct Node {
    enum class Kind { Group, Image, Text, Button, Particles };
    Kind kind = Kind::Image;
    std::string name;
    eng::Vec2 size{100, 100};
    bool sized = true;  // a group without "size" keeps an object's own
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    bool active = true;
    float scale = 1;
    std::string sprite;  // image
    bool touch = false;  // image: takes touches
    float radius = -1;   // image: corner radius (negative: the sprite's own)
    bool tap = false;    // image: a button
    float fill = -1;     // image: the part shown (negative: all, unfilled)
    ui::Tr text;         // text; a button's label
    std::string value;   // text, button: shown as it is when there is no tag
    bool hasValue = false;
    bool hasOutline = false;  // text: its own outline, not the widgets' shadow
    eng::Color outline{0, 0, 0, 0};
    int fontSize = 40;                                  // text
    eng::Text::Align align = eng::Text::Align::Center;  // text
    std::string icon;                                   // button
    // button: the changes to its made label (a negative size or font: left as made).
    struct Label {
        bool moved = false;
        eng::Vec2 pos{0, 0};
        eng::Vec2 size{-1, -1};
        int fontSize = -1;
        bool aligned = false;
        eng::Text::Align align = eng::Text::Align::Center;
    } label;
    // particles: as a burst made in code
    int count = 14;
    float speed = 420;
    float lifetime = 0.5f;
    float dot = 18;
    bool play = false;
    // Its place with large text (ui::LargeTextPlace), when the layout gives one.
    struct Large {
        bool present = false;
        std::optional<eng::Vec2> pos, size, labelPos, labelSize;
        int lines = 0, labelLines = 0;
        float spread = -1;  // a group: the gap of a ui::CaptionRow (negative: none)
    } large;
    std::vector<Node> children;
};

struct Panel {
    bool present = false;
    eng::Vec2 size{800, 800};
    eng::Vec2 pos{0, 40};
    std::string title;  // a text tag; empty for none
    Node::Large largeTitle;
};

struct Screen {
    std::string name;
    Panel panel;
    std::vector<Node> objects;
};

// Reads every *.json of `dir` (its file name is not the screen's name: "screen" is);
// false with `error` ("<file>: <place>: <fault>") on the first bad file.
bool LoadAll(const std::string& dir, std::map<std::string, Screen>& out, std::string& error);
// The object of that name among a layout's top objects, for code that copies it (a row
// made once per entry of a list), or a stop with the names.
const Node& NodeOf(const Screen& screen, const std::string& name);
// Builds `nodes` under `parent`, in order; the made objects are found by name.
void Build(const std::vector<Node>& nodes, eng::Object* parent);
// Builds one object (with its children) under `parent` and gives it.
eng::Object* Build(const Node& node, eng::Object* parent);
// Gives the title of a panel made from `screen` (its child "Title" or "<name>-Title") the
// layout's place for large text, when it has one.
void PlaceTitle(eng::Object* panel, const Screen& screen);
// The button / label of that name under `root` (made from a layout), or a stop with the
// name.
eng::Button& ButtonIn(eng::Object* root, const std::string& name);
eng::Text& TextIn(eng::Object* root, const std::string& name);
eng::Image& ImageIn(eng::Object* root, const std::string& name);
eng::Object& ObjectIn(eng::Object* root, const std::string& name);  // of any kind

}  // namespace layout
