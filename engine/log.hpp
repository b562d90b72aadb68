// Diagnostic log. The game switches it off at start, as a release build does; tests and
// tools can switch it back on. Errors that a player or maintainer must see go to stderr
// through `Error` whatever the switch says.
#pragma once
#include <string>

namespace eng::log {
void SetEnabled(bool on);
bool Enabled();
void Info(const std::string& line);   // only while enabled
void Error(const std::string& line);  // always, to stderr
}  // namespace eng::log
