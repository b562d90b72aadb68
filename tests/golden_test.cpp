// The golden replay: a seeded bot run in each mode, headless, adverts included, whose
// final state dump and store listing hash to the value committed below, and whose trace
// gives the state's hash every 600 frames, committed in tests/golden/MODE.states. A
// change that alters any game in any mode changes a hash and fails here, naming the
// first frame whose state differs; when the change is meant, put the new final hash
// (printed by the failure) below, run this test once with BLOCKPUZZLE_GOLDEN_WRITE=1 to
// write the new frames' hashes, and say why in the commit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.hpp"

namespace {

std::string runGame(const std::string& args, int& code) {
    CommandResult r = RunCommand(std::string(GAME_BINARY) + " " + args + " 2>/dev/null");
    code = r.code;
    return r.out;
}

std::uint64_t fnv1a(const std::string& s, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char b[20];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

struct Replay {
    const char* name;
    const char* args;  // after the data folder and the dump
    const char* hash;
};
void PrintTo(const Replay& r, std::ostream* os) { *os << r.name << " (" << r.args << ")"; }

// Each mode plays whole games through revives, game overs, interstitials and replays;
// Level mode's also through level passes and the next level's play screen.
const Replay kReplays[] = {
    {"Level", "--bot 12 --seed 11 --mode level", "53058b3b327be64b"},
    {"Time", "--bot 12 --seed 11 --mode time", "036d981a6cfa9f15"},
    {"Blast", "--bot 12 --seed 11 --mode blast", "c7830737099d100d"},
};

class GoldenReplay : public ::testing::TestWithParam<Replay> {};

// The `state FRAME HASH` lines of a trace, as "FRAME HASH" lines.
std::vector<std::string> stateLines(const std::string& tracePath) {
    std::ifstream in(tracePath);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string time, event, frame, hash;
        if (words >> time >> event >> frame >> hash && event == "state") out.push_back(frame + " " + hash);
    }
    return out;
}

std::string statesFile(const Replay& r) { return std::string(SOURCE_DIR) + "/tests/golden/" + r.name + ".states"; }

}  // namespace

TEST_P(GoldenReplay, FinalStateAndStoreHashToTheCommittedValue) {
    const Replay& r = GetParam();
    char t[] = "/tmp/blockpuzzle-golden-XXXXXX";
    const std::string dir = mkdtemp(t);
    const std::string dump = dir + "/state.json";
    // A returning player: the replay is about play, so the first games' prepared boards
    // and help screens are behind them.
    const std::string seed = dir + "/seed-prefs.txt";
    std::ofstream(seed) << "leveltut\tint\t1\ntimetut\tint\t1\nbombtut\tint\t1\n"
                           "isHelpShown_TIMED\tint\t1\nisHelpShown_BLAST\tint\t1\n";
    int code = -1;
    const std::string trace = dir + "/trace.txt";
    runGame(std::string(r.args) + " --data-dir " + dir + " --set-prefs " + seed + " --dump-state " + dump +
                " --trace " + trace,
            code);
    ASSERT_EQ(code, 0);
    const std::vector<std::string> states = stateLines(trace);
    if (const char* w = std::getenv("BLOCKPUZZLE_GOLDEN_WRITE"); w && *w == '1') {
        std::ofstream out(statesFile(r));
        for (const auto& l : states) out << l << "\n";
        ADD_FAILURE() << "wrote " << statesFile(r) << " (" << states.size()
                      << " frames); run again without BLOCKPUZZLE_GOLDEN_WRITE";
    }
    std::ifstream committedIn(statesFile(r));
    std::vector<std::string> committed;
    for (std::string l; std::getline(committedIn, l);)
        if (!l.empty()) committed.push_back(l);
    EXPECT_FALSE(committed.empty()) << "no frame hashes in " << statesFile(r);
    for (size_t i = 0; i < std::max(states.size(), committed.size()); ++i) {
        if (i < states.size() && i < committed.size() && states[i] == committed[i]) continue;
        const std::string frame = i < committed.size() ? committed[i].substr(0, committed[i].find(' '))
                                                       : states[i].substr(0, states[i].find(' '));
        ADD_FAILURE() << "the " << r.name << " replay first differs at frame " << frame << ": the state hashes "
                      << (i < states.size() ? states[i] : "(the run ended before it)") << ", committed "
                      << (i < committed.size() ? committed[i] : "(the committed run ended before it)");
        break;
    }
    std::ifstream in(dump);
    std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(state.empty());
    int prefsCode = -1;
    const std::string store = runGame("--print-prefs --data-dir " + dir, prefsCode);
    ASSERT_EQ(prefsCode, 0);
    // Headless, nothing is heard, so no sound is made or kept in the sound cache.
    EXPECT_FALSE(std::filesystem::exists(dir + "/sounds"));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    EXPECT_EQ(hex(fnv1a(store, fnv1a(state))), r.hash)
        << "the " << r.name << " replay played differently; if the change is meant, commit the new hash";
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenReplay, ::testing::ValuesIn(kReplays),
                         [](const ::testing::TestParamInfo<Replay>& i) { return std::string(i.param.name); });
