// Driving the game from outside through its real input path: the pointer events that
// drop a tray shape on a cell, taps on named objects, and the scripted input file.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene.hpp"

namespace eng {
class InputField;
}

namespace drive {

// Pointer events (canvas pixels) that lift the shape in tray container `slot`, drag it
// so that its first square lands on cell (row, column), and release it. Empty, with
// `error` set, when there is no such shape or cell.
std::vector<eng::PointerInput> DropEvents(int slot, int row, int column, std::string& error);
// Down and up at the centre of the shown object of that name.
std::vector<eng::PointerInput> TapEvents(const std::string& name, std::string& error);
// The text field on the shown object of that name (or under it), null with `error` set.
eng::InputField* FieldNamed(const std::string& name, std::string& error);

// The simulated ad network's script lines (`ad finish`, `ad close`, `ad fill on|off`,
// `ad order rewarded-first|closed-first`): false, with `error` set, when there is no ad
// service, or no rewarded video on screen to finish or close.
bool AdLine(const std::string& what, const std::string& value, std::string& error);

// A script: one command a line; blank lines and lines starting with # are skipped.
//   wait SECONDS | down X Y | drag X Y | up | key back | key NAME (an SDL key name; Shift+NAME)
//   drop SLOT ROW COL | tap NAME | net off|on
//   type NAME TEXT | clear NAME | submit NAME (a text field: keystrokes, emptied, Enter)
//   dump FILE | prefs FILE
//   background | foreground (the app's pause and resume notices) | kill (ends at once)
//   ad finish | ad close | ad fill on|off | ad order rewarded-first|closed-first
class Script {
public:
    // Runs a `dump FILE` or `prefs FILE` line when the script reaches it (op is "dump" or
    // "prefs"); such a line takes no frame.
    std::function<void(const std::string& op, const std::string& path)> onOutput;
    // Reads a regular file of at most kMaxScriptFile bytes (a pipe, a device or a larger
    // file is refused before it is read), then parses it.
    static constexpr std::size_t kMaxScriptFile = 16u << 20;
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    // Fills this frame's input; returns false once the script has ended.
    bool Next(eng::FrameInput& in, std::string& error);
    // The first line that gives input (a pointer or key line), 0 when there is none: a
    // script that runs beside the bot may only wait and write.
    int firstInputLine() const;
    bool done() const { return pos_ >= cmds_.size() && waitFrames_ == 0; }

private:
    struct Cmd {
        std::string op;
        std::vector<double> num;
        std::string name;
        std::string text;
        int line = 0;
    };
    std::vector<Cmd> cmds_;
    size_t pos_ = 0;
    long waitFrames_ = 0;
    std::deque<eng::PointerInput> pending_;
};

}  // namespace drive
