// Fuzz target: the data folder's online settings file (online.json), read from a file
// as the game reads it. Settings it accepts must pass the game's own check (addresses
// of http or https, a token of letters and digits); a refusal says why.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzFolder.hpp"
#include "game/online/HttpController.hpp"

namespace {
std::string file() {
    static std::string path = [] { return FuzzFolder("online") + "/online.json"; }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = file();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    OnlineSettings s;
    std::string why;
    if (s.LoadFile(path, why)) {
        std::string again;
        if (!s.Check(again)) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    return 0;
}
