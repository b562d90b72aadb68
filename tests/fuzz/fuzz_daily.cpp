// Fuzz target: the daily game's log reader (the server reads logs from anyone). Any text
// must read or be refused with one line that says why; a log it accepts must write back
// to a text that reads to the same log.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/DailyRules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto log = daily::Log::Parse(text, why);
    if (!log) {
        if (why.empty() || why.size() > 200 || why.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    if (log->events.size() > daily::kMaxEvents || log->endFrame > daily::kMaxFrames) __builtin_trap();
    std::string again;
    auto back = daily::Log::Parse(log->Text(), again);
    if (!back || back->Text() != log->Text()) __builtin_trap();
    return 0;
}
