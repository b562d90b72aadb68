/*
 * Turns key names into a frame's input. Canonical finds the table's spelling of a name, and Press
 * appends the key to the frame and updates the back, backspace and submit fields to match. Press
 * compares names exactly and does not call Canonical itself, so a name in free spelling has to go
 * through Canonical first.
 */
#include "engine/keys.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace eng::keys {

namespace {
// SDL's key names (SDL_GetKeyName), those a keyboard, a keypad or a phone sends.
const char* const kNames[] = {
    "Return",     "Escape",   "Backspace", "Tab",        "Space",       "Delete",
    "Insert",     "Home",     "End",       "PageUp",     "PageDown",    "Left",
    "Right",      "Up",       "Down",      "CapsLock",   "PrintScreen", "ScrollLock",
    "Pause",      "Menu",     "AC Back",   "Left Shift", "Right Shift", "Left Ctrl",
    "Right Ctrl", "Left Alt", "Right Alt", "Left GUI",   "Right GUI",   "Keypad Enter",
    "Keypad 0",   "Keypad 1", "Keypad 2",  "Keypad 3",   "Keypad 4",    "Keypad 5",
    "Keypad 6",   "Keypad 7", "Keypad 8",  "Keypad 9",   "Keypad +",    "Keypad -",
    "Keypad *",   "Keypad /", "Keypad .",  "F1",         "F2",          "F3",
    "F4",         "F5",       "F6",        "F7",         "F8",          "F9",
    "F10",        "F11",      "F12",       "0",          "1",           "2",
    "3",          "4",        "5",         "6",          "7",           "8",
    "9",          "A",        "B",         "C",          "D",           "E",
    "F",          "G",        "H",         "I",          "J",           "K",
    "L",          "M",        "N",         "O",          "P",           "Q",
    "R",          "S",        "T",         "U",          "V",           "W",
    "X",          "Y",        "Z",         "-",          "=",           "[",
    "]",          "\\",       ";",         "'",          "`",           ",",
    ".",          "/",
};

// The parameter is unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

// Scans the table in order, comparing lowered copies: "pageup" gives "PageUp". On false, `out` is
// left as it was.
bool Canonical(const std::string& name, std::string& out) {
    const std::string l = lower(name);
    for (const char* n : kNames)
        if (lower(n) == l) {
            out = n;
            return true;
        }
    return false;
}

void Press(FrameInput& in, const std::string& name, bool shift, bool repeat) {
    const bool moves =
        name == "Left" || name == "Right" || name == "Up" || name == "Down" || name == "Tab" || name == "Backspace";
    // A held Return is dropped here after its first press, so it submits once, while each repeat
    // of Backspace goes on to be counted below.
    if (repeat && !moves) return;
    in.keys.push_back({name, shift});
    if (name == "Escape" || name == "AC Back") in.backKey = true;
    if (name == "Backspace") ++in.backspaces;
    if (name == "Return" || name == "Keypad Enter") in.submit = true;
}

}  // namespace eng::keys
