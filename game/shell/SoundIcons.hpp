// The icons of the sound and music buttons, drawn in code: a speaker with sound waves or
// with a cross, and a pair of notes, plain or struck through. Registered as the sprites
// "UI/soundOn", "UI/soundOff", "UI/musicOn" and "UI/musicOff"; and the round button both toggles are built on.
// Limits: 128 by 128 pixels each, painted when first shown (engine/res).
// Depends on: engine/res.
#pragma once
#include <string>

#include "engine/components.hpp"

namespace SoundIcons {
// Draws and registers the four sprites unless they are registered already.
void Register();
// The sprite of that path, registering the icons first if needed.
eng::SpritePtr Get(const std::string& path);
// The look of both toggles: a round blue button of that name with an "Icon" child image.
eng::Object* MakeToggleButton(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Image*& icon,
                              eng::Button*& button);
}  // namespace SoundIcons
