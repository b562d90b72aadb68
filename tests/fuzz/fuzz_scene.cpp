// Fuzz target: the scene data loader. The input is the three files, shapes.json,
// levels.json and board.json, separated by lines of "@@"; what loads must be playable
// (every shape with a square on the board, a board of 1 to 20 cells a side).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFolder.hpp"
#include "game/scene/SceneData.hpp"

namespace {
std::string folder() {
    static std::string dir = [] { return FuzzFolder("scene"); }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string part[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t cut = i < 2 ? in.find("\n@@\n", at) : std::string::npos;
        part[i] = in.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        if (cut == std::string::npos) {
            at = in.size();
        } else {
            at = cut + 4;
        }
    }
    const std::string dir = folder();
    const char* names[] = {"shapes.json", "levels.json", "board.json"};
    for (int i = 0; i < 3; ++i) std::ofstream(dir + "/" + names[i], std::ios::binary) << part[i];
    std::filesystem::create_directories(dir + "/screens");  // no layouts: the readers above are the fuzzed ones

    SceneData d;
    if (d.Load(dir)) {
        if (d.shapes.empty() || d.board.rows < 1 || d.board.rows > 20 || d.board.columns < 1 || d.board.columns > 20)
            __builtin_trap();
        for (const auto& s : d.shapes) {
            if (s.cells.empty()) __builtin_trap();
            for (auto [r, c] : s.cells)
                if (r < 0 || c < 0 || r >= 20 || c >= 20) __builtin_trap();
        }
    } else if (d.error.empty()) {
        __builtin_trap();
    }
    return 0;
}
