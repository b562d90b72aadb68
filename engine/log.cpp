/*
 * Writes log lines to stderr: Info obeys a process-wide switch that starts on, and Error ignores
 * it.
 */
#include "engine/log.hpp"

#include <cstdio>

namespace eng::log {
namespace {
bool g_on = true;
}
void SetEnabled(bool on) { g_on = on; }
bool Enabled() { return g_on; }
void Info(const std::string& line) {
    if (g_on) std::fprintf(stderr, "%s\n", line.c_str());
}
void Error(const std::string& line) { std::fprintf(stderr, "error: %s\n", line.c_str()); }
}  // namespace eng::log
