// Resources by path: sprites ("Sprites/3", "ImgBreak/3", ...) and screen templates
// ("Prefabs/UIScreens/GameOver", ...). The game registers them at start; a template is a
// function that builds a fresh object tree under a parent.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace eng::res {

SpritePtr LoadSprite(const std::string& path);  // null, with a log line, when unknown
bool HasSprite(const std::string& path);
void RegisterSprite(const std::string& path, SpritePtr sprite);
SpritePtr MakeSprite(const std::string& name, int w, int h, std::vector<std::uint32_t> pixels);

using TemplateFn = std::function<Object*(Object* parent)>;
void RegisterTemplate(const std::string& name, TemplateFn fn);
bool HasTemplate(const std::string& name);
// Builds the template under `parent` (a root when null); null when unknown.
Object* Instantiate(const std::string& name, Object* parent = nullptr);

void Clear();

}  // namespace eng::res
