// The widgets every screen is built of: an image, a label (a text or a tag of the
// language files), a button with its label. Each made object is a child of `parent` at
// `pos` (its centre, in layout units from the parent's centre) with the size `size`.
#pragma once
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
}  // namespace ui
