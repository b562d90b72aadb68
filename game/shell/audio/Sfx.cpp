/*
 * Records the name of each effect played, then passes it to the player if one is set.
 */
#include "game/shell/audio/Sfx.hpp"

namespace Sfx {
namespace {
std::function<void(const std::string&)> g_player;
std::vector<std::string> g_history;
}  // namespace
void Play(const std::string& name) {
    // At 513 names the oldest 256 go, leaving 257 before this one is added.
    if (g_history.size() > 512) g_history.erase(g_history.begin(), g_history.begin() + 256);
    g_history.push_back(name);
    if (g_player) g_player(name);
}
void setPlayer(std::function<void(const std::string&)> p) { g_player = std::move(p); }
const std::vector<std::string>& history() { return g_history; }
void clearHistory() { g_history.clear(); }
}  // namespace Sfx
