// The widgets every screen is built of: an image, a label (a text or a tag of the
// language files), a button with its label. Each made object is a child of `parent` at
// `pos` (its centre, in layout units from the parent's centre) with the size `size`.
//
// Builder code names a widget's setup by its fields, the rest left at their defaults
// (the defaults of every widget are here, and a layout file's objects share them):
//   ui::image(card, {.name = "Star", .sprite = "UI/star", .size = {64, 64}, .pos = {-320, 140}, .color = kGold});
//   ui::text(card, {.name = "Title", .tag = ui::tr("level.complete"), .fontSize = 80, .size = {820, 120}});
//   ui::button(p, {.name = "BtnOk", .label = ui::tr("skill.ok"), .size = {400, 130}, .color = kGreen});
// The positional forms below remain for the screens not yet written this way.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace ui {
eng::SpritePtr sprite(const std::string& path);  // null when the art has no such sprite
eng::Object* image(eng::Object* parent, const std::string& name, const std::string& spritePath, eng::Vec2 size,
                   eng::Vec2 pos, eng::Color color = eng::kWhite);
eng::Text* text(eng::Object* parent, const std::string& name, const std::string& value, int fontSize, eng::Vec2 size,
                eng::Vec2 pos, eng::Color color = eng::kWhite);
eng::Button* button(eng::Object* parent, const std::string& name, const std::string& label, eng::Vec2 size,
                    eng::Vec2 pos, eng::Color color);

// A text the player reads: a tag of assets/lang/*.json and the values of its {0}, {1}...
struct Tr {
    std::string tag;
    std::vector<std::string> args;
};
inline Tr tr(std::string tag, std::vector<std::string> args = {}) { return {std::move(tag), std::move(args)}; }
// A label or a button whose text is looked up by tag in the current language.
eng::Text* text(eng::Object* parent, const std::string& name, const Tr& value, int fontSize, eng::Vec2 size,
                eng::Vec2 pos, eng::Color color = eng::kWhite);
eng::Button* button(eng::Object* parent, const std::string& name, const Tr& label, eng::Vec2 size, eng::Vec2 pos,
                    eng::Color color);
// A button with its label (none when the tag is empty) and, when the art has it, an icon
// at its left (in its middle without a label).
eng::Button* iconButton(eng::Object* parent, const std::string& name, const Tr& label, eng::Vec2 size, eng::Vec2 pos,
                        eng::Color color, const std::string& icon = "");

// An image: a sprite (none: a plain rectangle of its colour) tinted by `color`.
struct ImageDef {
    std::string name{};
    std::string sprite{};  // a sprite path; "" for none
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    bool touch = false;  // takes touches: nothing below it hears them
    float radius = -1;   // its corner radius; negative: the sprite's own
};
eng::Object* image(eng::Object* parent, const ImageDef& def);

// A label: a text of the language files by tag, or (with no tag) a value shown as it is.
struct TextDef {
    std::string name{};
    Tr tag{};
    std::string value{};
    int fontSize = 40;
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    std::optional<eng::Color> outline{};  // its own outline; the widgets' soft shadow without
    eng::Text::Align align = eng::Text::Align::Center;
};
eng::Text* text(eng::Object* parent, const TextDef& def);

// A round button with its label (none when the label's tag is empty) and its icon.
struct ButtonDef {
    std::string name{};
    Tr label{};
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    std::string icon{};  // a sprite at the label's left (in the middle without a label)
};
eng::Button* button(eng::Object* parent, const ButtonDef& def);
}  // namespace ui
