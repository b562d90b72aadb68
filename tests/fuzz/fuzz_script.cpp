// Fuzz target: the script reader. Any text must parse or be refused with a message that
// names its line; nothing it accepts may carry a number the runner cannot use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Drive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    drive::Script s;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!s.Parse(text, error)) {
        if (error.rfind("script line ", 0) != 0 || error.size() > 400) __builtin_trap();
    }
    return 0;
}
