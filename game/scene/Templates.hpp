// The game's scene set-up: templates of cells, shapes, the board panel, the praise
// overlays and the play screen, and the long-lived main scene. Built in code from the
// scene data; the same description serves the window and the headless backend.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/shell/stack/MainLayers.hpp"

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
}  // namespace ui


// Registers every template (needs the art and the scene data loaded).
void RegisterTemplates();
// Builds the main scene's long-lived objects in the current scene.
MainScene& BuildMainScene();
// The end-of-game placeholder while it is shown, else null.
eng::Object* outOfMovesPopup();
