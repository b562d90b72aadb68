// Fuzz target: the preference store's readers. The bytes are written as a store file;
// the listing's reader and the game's opener must take it or refuse it, never crash,
// and the game's opener must always end with a store it can use.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs.hpp"
#include "FuzzFolder.hpp"

namespace {
std::string folder() {
    static std::string dir = [] { return FuzzFolder("store"); }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string dir = folder();
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    const std::string path = dir + "/prefs.sqlite";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    std::string error;
    if (auto r = eng::PrefStore::ReadOnly(path, error))
        for (const auto& k : r->Keys()) (void)r->KindOf(k);
    eng::PrefStore s(path);
    for (const auto& k : s.Keys()) (void)s.GetString(k);
    s.SetInt("fuzz", 1);
    s.Save();
    return 0;
}
