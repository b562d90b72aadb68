// Fuzz target: the language files. The input is lang/en.json and a second language,
// lang/xx.json, separated by a line of "@@"; the folder loads or is refused with a
// message naming the file, and a loaded set has English first, every language named
// and no text missing from English.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzFolder.hpp"
#include "game/lang/Localization.hpp"

namespace {
std::string folder() {
    static std::string dir = [] { return FuzzFolder("lang"); }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t cut = in.find("\n@@\n");
    const std::string dir = folder();
    std::ofstream(dir + "/en.json", std::ios::binary | std::ios::trunc) << in.substr(0, cut);
    if (cut == std::string::npos) ::unlink((dir + "/xx.json").c_str());
    else std::ofstream(dir + "/xx.json", std::ios::binary | std::ios::trunc) << in.substr(cut + 4);
    std::string error;
    if (Localization::Load(dir, error)) {
        const auto& langs = Localization::Languages();
        if (langs.empty() || langs.front().code != Localization::kEnglish) __builtin_trap();
        for (const Language& l : langs) {
            if (l.name.empty()) __builtin_trap();
            for (const auto& [tag, text] : l.texts)
                if (!langs.front().texts.count(tag)) __builtin_trap();
        }
        for (const Language& l : langs) Localization::Use(l.code);
        (void)Localization::Text("language.name");
    } else if (error.rfind("lang/", 0) != 0 && error.find("language folder") == std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
