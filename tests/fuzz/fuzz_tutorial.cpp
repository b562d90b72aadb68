// Fuzz target: the prepared first boards (tutorial.json), read as the scene data's
// loader reads them for the shipped board of 8 by 8 cells (the whole loader, with the
// shipped shapes, levels and board, is the same code after those three); what loads has
// at most one entry per cell in every list and ids in the catalogue's range, and a
// refusal names the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzFolder.hpp"
#include "game/scene/SceneChecks.hpp"
#include "game/scene/SceneData.hpp"

namespace {
std::string folder() {
    static std::string dir = [] { return FuzzFolder("tutorial"); }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = folder();
    std::ofstream(dir + "/tutorial.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    constexpr std::size_t cells = 64;
    TutorialBoards t;
    std::string error;
    if (SceneData::LoadTutorial(dir, static_cast<int>(cells), t, error)) {
        for (const auto* names : {&t.nameTutlevelmode, &t.nameTutTime, &t.nameTutTime2, &t.nameTutBomb})
            if (names->size() > cells) __builtin_trap();
        for (const auto* ids : {&t.BlockIdTutLevelMode, &t.BlockIdTutTime, &t.BlockIdTutBomd}) {
            if (ids->size() > cells) __builtin_trap();
            for (int id : *ids)
                if (id < -1 || id > scenecheck::kMaxShapeId) __builtin_trap();
        }
    } else if (error.find("tutorial.json") == std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
