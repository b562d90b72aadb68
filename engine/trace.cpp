// The event trace.
#include "engine/trace.hpp"

#include <cstdio>

#include "engine/log.hpp"
#include "engine/scene.hpp"

namespace eng::trace {
namespace {
std::FILE* g_file = nullptr;
bool g_failed = false;
}  // namespace

bool Open(const std::string& path, std::string& error) {
    Close();
    // Must follow Close, which can set the flag for the previous file; Ok then speaks of the new
    // one only.
    g_failed = false;
    g_file = std::fopen(path.c_str(), "w");
    if (!g_file) {
        error = "--trace: cannot write " + path;
        return false;
    }
    return true;
}

void Close() {
    if (!g_file) return;
    if (std::fclose(g_file) != 0) g_failed = true;
    g_file = nullptr;
}

bool Enabled() { return g_file != nullptr; }
bool Ok() { return !g_failed; }

void Event(const std::string& name, const std::string& args) {
    if (!g_file) return;
    Scene* sc = Scene::currentOrNull();
    const double t = sc ? sc->unscaledTime() : 0.0;
    int n = args.empty() ? std::fprintf(g_file, "%.3f %s\n", t, name.c_str())
                         : std::fprintf(g_file, "%.3f %s %s\n", t, name.c_str(), args.c_str());
    // Flushing each line hands it to the system at once, so a later crash of the program does not
    // lose it. After a failure g_file is null: further events return at the top, and Ok stays
    // false until the next Open.
    if (n < 0 || std::fflush(g_file) != 0) {
        if (!g_failed) log::Error("trace: a line could not be written; the trace stops here");
        g_failed = true;
        std::fclose(g_file);
        g_file = nullptr;
    }
}
}  // namespace eng::trace
