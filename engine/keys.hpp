// Keys by name: the names are SDL's key names ("Left", "Return", "1", "Tab", "Escape",
// "Space", "F1", ...), which every backend fills the frame's input with, so that the
// script runner, the desktop window and a browser speak one vocabulary. A key also means
// what the engine's older fields say: Escape is the back key, Return (or Keypad Enter)
// ends a text field's editing, Backspace takes a character off it.
#pragma once
#include <string>

#include "engine/scene.hpp"

namespace eng::keys {

// The key's name as SDL writes it, found without regard to case ("return", "RETURN" and
// "Return" give "Return"); false for a name SDL does not have.
bool Canonical(const std::string& name, std::string& out);
// Adds a key press to the frame: its name, and what it means to the back key and the
// text field that has the keyboard. `repeat` is a key held down (the desktop repeats
// it): only the keys that move (arrows, Tab, Backspace) act on a repeat.
void Press(FrameInput& in, const std::string& name, bool shift = false, bool repeat = false);

}  // namespace eng::keys
