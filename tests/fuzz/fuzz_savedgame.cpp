// Fuzz target: the saved games' readers, the position file and the store's keys, on a
// live play screen. The input is the mode ("0" Level, "1" Time, "2" Blast) on the first
// line, the position file, a line of "@@", and the stored keys in the --set-prefs text
// ("Count\tint\t3" ...). The mode's saved game is read and laid on the board, as a
// resume does; then its keys are removed again, so every input starts from the same
// store.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.hpp"
#include "app/Options.hpp"
#include "app/PrefsText.hpp"
#include "engine/files.hpp"
#include "engine/prefs.hpp"
#include "FuzzFolder.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/SavedGame.hpp"

namespace {
GameBoardGenerator* board() {
    static std::unique_ptr<GameApp> app = [] {
        const std::string dir = FuzzFolder("saved");
        {
            eng::PrefStore pre(dir + "/prefs.sqlite");
            for (const char* k : {"leveltut", "timetut", "bombtut", "isHelpShown_TIMED", "isHelpShown_BLAST"})
                pre.SetInt(k, 1);
            pre.Save();
        }
        auto a = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = 1;
        o.mode = GameMode::CLASSIC;
        std::string err;
        if (!a->Init(o, err)) __builtin_trap();
        for (int i = 0; i < 120; ++i) a->Tick(eng::FrameInput{});
        return a;
    }();
    (void)app;
    return GameBoardGenerator::_gameboard;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GameBoardGenerator* g = board();
    if (!g || size < 2) return 0;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const GameMode mode = in[0] == '1' ? GameMode::TIMED : in[0] == '2' ? GameMode::BLAST : GameMode::CLASSIC;
    const std::size_t start = in.find('\n') == std::string::npos ? in.size() : in.find('\n') + 1;
    const std::size_t cut = in.find("\n@@\n", start);
    const std::string position = in.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    std::vector<prefstext::Edit> edits;
    std::string error;
    if (cut != std::string::npos && !prefstext::ParseEdits(in.substr(cut + 4), edits, error)) edits.clear();

    const SavedGame::Layout& k = SavedGame::LayoutOf(mode);
    std::ofstream(eng::files::persistentDataPath() + k.file, std::ios::binary | std::ios::trunc) << position;
    eng::PrefStore& st = eng::PrefStore::current();
    for (const auto& e : edits) {
        switch (e.op) {
            case prefstext::Edit::Op::Int: st.SetInt(e.key, e.i); break;
            case prefstext::Edit::Op::Float: st.SetFloat(e.key, e.f); break;
            case prefstext::Edit::Op::Text: st.SetString(e.key, e.text); break;
            case prefstext::Edit::Op::Delete: st.DeleteKey(e.key); break;
        }
    }
    switch (mode) {
        case GameMode::TIMED:
            SavedGame::Loadtime(*g);
            SavedGame::DelaySavetime(*g);
            break;
        case GameMode::BLAST:
            SavedGame::Loadbomb(*g);
            SavedGame::DelaySavebomb(*g);
            break;
        default:
            SavedGame::Load(*g);
            SavedGame::DelaySave(*g);
            break;
    }
    for (const auto& e : edits) st.DeleteKey(e.key);
    return 0;
}
