// The event trace: one line per thing that happened, "T EVENT ARGS", T in game seconds
// since start with three decimals (the scene's unscaled clock), for tests and tools to
// read what a run did (screens opened and closed, sounds, drops, lines, items, deals,
// ends of games, adverts). Off unless a file is given; a line is written as it happens.
// Limits: main thread only; a write error is reported once on stderr and ends the trace.
// Depends on: engine/scene (the clock).
#pragma once
#include <string>

namespace eng::trace {
// Starts writing to `path` (truncated). False with a message when it cannot be opened.
bool Open(const std::string& path, std::string& error);
void Close();
bool Enabled();
// One line: the time, the event name, then the arguments as given ("" for none).
void Event(const std::string& name, const std::string& args = "");
// False when a line could not be written since Open.
bool Ok();
}  // namespace eng::trace
