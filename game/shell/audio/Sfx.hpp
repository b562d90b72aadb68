// The sound calls of play. Every effect is played through here by name; the audio
// service plugs in the device, tests read what was played.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Sfx {
void Play(const std::string& name);
void setPlayer(std::function<void(const std::string&)> player);
const std::vector<std::string>& history();  // the last few hundred names played
void clearHistory();
}  // namespace Sfx
