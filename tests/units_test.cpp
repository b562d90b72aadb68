// The shape of the game's code: the units of game/ (its folders and sub-folders) include
// each other in one direction only. The order below is the README's map from the bottom
// up: a unit may include itself and the units before it, never one after it, so the
// include graph between units can have no cycle. The build holds the same order at link
// time (one library per unit, each linked whole into a program beside the units below
// it only). Every hook from a lower unit to a
// higher one is listed in scene/Hooks.cpp, and those wired there are set once the
// templates are registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.hpp"
#include "game/scene/Hooks.hpp"
#include "GameFixture.hpp"

namespace fs = std::filesystem;

namespace {

// The services of the main scene first, then play, rules, the end of a game, the screens
// and the scene that builds and wires them.
const std::vector<std::string> kUnits = {
    "core/mode", "persist/profile", "shell/audio", "shell/stack", "ads",  "core",  "rules",
    "persist",   "progress",        "online",      "shell",       "lang", "scene", "daily",
};

using Graph = std::map<std::string, std::map<std::string, std::string>>;  // unit -> unit -> an example include

// The unit a file belongs to: its folder under game/.
std::string unitOf(const fs::path& root, const fs::path& file) {
    return fs::relative(file.parent_path(), root).generic_string();
}

Graph includeGraph(const fs::path& root) {
    Graph g;
    const std::regex inc(R"re(#include\s+"game/([^"]+)")re");
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(e.path());
        std::string line;
        const std::string from = unitOf(root, e.path());
        g[from];
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, inc)) continue;
            const std::string to = fs::path(m[1].str()).parent_path().generic_string();
            if (to != from)
                g[from].emplace(to, fs::relative(e.path(), root).generic_string() + " includes game/" + m[1].str());
        }
    }
    return g;
}

// A cycle of units, as "a -> b -> a", or "" when there is none.
std::string findCycle(const Graph& g) {
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string&)> visit = [&](const std::string& u) {
        state[u] = 1;
        path.push_back(u);
        auto it = g.find(u);
        if (it != g.end())
            for (const auto& [v, why] : it->second) {
                if (state[v] == 1) {
                    auto start = std::find(path.begin(), path.end(), v);
                    for (auto p = start; p != path.end(); ++p) found += *p + " -> ";
                    found += v;
                    return true;
                }
                if (state[v] == 0 && visit(v)) return true;
            }
        path.pop_back();
        state[u] = 2;
        return false;
    };
    for (const auto& [u, _] : g)
        if (state[u] == 0 && visit(u)) return found;
    return "";
}

// Includes that go up the order, one line each.
std::vector<std::string> upwardIncludes(const Graph& g) {
    std::vector<std::string> out;
    auto rank = [](const std::string& u) {
        auto it = std::find(kUnits.begin(), kUnits.end(), u);
        return it == kUnits.end() ? -1 : static_cast<int>(it - kUnits.begin());
    };
    for (const auto& [from, tos] : g)
        for (const auto& [to, why] : tos)
            if (rank(to) > rank(from)) out.push_back(why + " (" + from + " is below " + to + ")");
    return out;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace

TEST(Units, EveryFolderOfTheGameIsAUnitOfTheMap) {
    for (const auto& [unit, _] : includeGraph(fs::path(SOURCE_DIR) / "game"))
        EXPECT_NE(std::find(kUnits.begin(), kUnits.end(), unit), kUnits.end())
            << "game/" << unit << " holds code but is not in the README's map of units (nor in this test's list)";
}

TEST(Units, IncludesGoOnlyDownTheMapAndFormNoCycle) {
    const Graph g = includeGraph(fs::path(SOURCE_DIR) / "game");
    EXPECT_EQ(findCycle(g), "");
    std::ostringstream up;
    for (const auto& line : upwardIncludes(g)) up << "\n  " << line;
    EXPECT_TRUE(up.str().empty()) << "a lower unit reaches a higher one; declare a hook below and set it in "
                                     "game/scene/Hooks.cpp:"
                                  << up.str();
}

// The build makes one library per unit, each linked only to the units below it, and links
// each one whole into a program of its own (so a call up the order is an undefined
// symbol there): its list of units is this test's list, in the same order.
TEST(Units, TheBuildLinksTheUnitsInTheSameOrder) {
    std::ifstream in(fs::path(SOURCE_DIR) / "CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex(R"(set\(GAME_UNITS([^)]*)\))")))
        << "no GAME_UNITS in CMakeLists.txt";
    std::istringstream words(m[1].str());
    std::vector<std::string> built;
    for (std::string w; words >> w;) built.push_back(w);
    EXPECT_EQ(built, kUnits);
}

// The check itself on a small tree: two units that include each other are found, and
// so is the upward include that closes the loop.
TEST(Units, TheCheckFindsACycleBetweenTwoUnits) {
    const fs::path root = fs::temp_directory_path() / ("units-" + std::to_string(::getpid()));
    write(root / "core/A.hpp", "#include \"game/shell/B.hpp\"\n");
    write(root / "shell/B.hpp", "#include \"game/core/A.hpp\"\n");
    write(root / "shell/C.cpp", "#include \"game/shell/B.hpp\"\n");
    const Graph g = includeGraph(root);
    fs::remove_all(root);
    const std::string cycle = findCycle(g);
    EXPECT_TRUE(cycle == "core -> shell -> core" || cycle == "shell -> core -> shell") << cycle;
    const auto up = upwardIncludes(g);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_NE(up[0].find("core/A.hpp includes game/shell/B.hpp"), std::string::npos) << up[0];
}

// Every static hook declared in the game's headers is listed in the wiring file, and the
// ones without a feature still to come are set once the templates are registered.
TEST(Units, EveryHookIsListedInTheWiringFileAndTheLiveOnesAreSet) {
    const fs::path root = fs::path(SOURCE_DIR) / "game";
    std::ifstream w(root / "scene/Hooks.cpp");
    std::stringstream wiring;
    wiring << w.rdbuf();
    const std::regex decl(R"(static\s+[\w:<>\s]+\(\s*\*\s*(\w+)\s*\)\s*\()");
    std::set<std::string> declared;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".hpp") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) declared.insert((*it)[1].str());
    }
    ASSERT_FALSE(declared.empty());
    for (const auto& h : declared)
        EXPECT_NE(wiring.str().find("::" + h + "\""), std::string::npos)
            << "the hook " << h << " is not listed in game/scene/Hooks.cpp";

    TempDir dir;
    GameApp app;
    Options o;
    o.headless = true;
    o.dataDir = dir.path;
    std::string error;
    ASSERT_TRUE(app.Init(o, error)) << error;
    const auto hooks = Hooks();
    EXPECT_EQ(hooks.size(), declared.size()) << "Hooks() and the declarations disagree";
    for (const auto& h : hooks) {
        if (h.waiting.empty()) {
            EXPECT_TRUE(h.set) << h.name << " is not wired";
        }
    }
}
