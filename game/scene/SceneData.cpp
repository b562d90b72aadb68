/*
 * Turns the JSON files of an assets folder into the scene data and the level table, refusing a bad
 * file with one line of text. Load parses the three required files first, then checks shapes,
 * levels and board in that order; the prepared boards come after the board, whose cell count
 * limits them, and the layouts come last. Checks throw a short message, which Load and
 * LoadTutorial catch, complete with the file's path and turn into false. Parts filled before a
 * fault stay filled, so the result counts only when true comes back.
 */
#include "game/scene/SceneData.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "game/core/LevelTable.hpp"
#include "game/scene/SceneChecks.hpp"

using nlohmann::json;

namespace {
// A scene file is a regular file of at most this many bytes (a pipe, a device or a larger
// file is refused before it is read).
constexpr std::size_t kMaxSceneFile = 4u << 20;

// Failures come back as false with the path already in `err`, so callers pass the text on
// unchanged; the faults thrown later carry no path and get it in the catch blocks.
bool readJson(const std::string& path, json& out, std::string& err) {
    std::string text, why;
    if (eng::files::ReadFileBounded(path, kMaxSceneFile, text, why) != eng::files::ReadFault::None) {
        err = "cannot open " + path + ": " + why;
        return false;
    }
    try {
        out = json::parse(text);
    } catch (const std::exception& e) {  // JSON errors, and a read that fails half way
        err = path + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}
// The prepared first boards. The file is optional (without it every first game opens on
// an empty board); when present each list holds at most one entry per cell, names are
// texts and ids whole numbers.
bool loadTutorial(const std::string& dir, TutorialBoards& t, int cells, std::string& err) {
    // Emptied first, so a folder without the file leaves no boards from an earlier load.
    t = TutorialBoards{};
    const std::string path = dir + "/tutorial.json";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    json j;
    if (!readJson(path, j, err)) return false;
    if (!j.is_object()) throw std::runtime_error("not an object");
    // A missing key leaves its list empty. The length is checked before anything is copied: on an
    // 8 by 8 board 64 entries pass and 65 are refused, while a shorter list is accepted.
    auto names = [&](const char* key, std::vector<std::string>& out) {
        if (!j.contains(key)) return;
        const json& a = j.at(key);
        if (!a.is_array()) throw std::runtime_error(std::string(key) + ": not a list");
        if (static_cast<long long>(a.size()) > cells)
            throw std::runtime_error(std::string(key) + ": " + std::to_string(a.size()) + " entries for a board of " +
                                     std::to_string(cells) + " cells");
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i].is_string())
                throw std::runtime_error(std::string(key) + "[" + std::to_string(i) + "]: not a text");
            out.push_back(a[i].get<std::string>());
        }
    };
    // Ids may go down to -1, so -1 passes and -2 is out of range. The elements are read before the
    // length is checked, so a bad element is reported ahead of a list that is too long.
    auto ids = [&](const char* key, std::vector<int>& out) {
        if (!j.contains(key)) return;
        out = scenecheck::wholeList(j.at(key), key, -1, scenecheck::kMaxShapeId);
        if (static_cast<long long>(out.size()) > cells)
            throw std::runtime_error(std::string(key) + ": " + std::to_string(out.size()) + " entries for a board of " +
                                     std::to_string(cells) + " cells");
    };
    // Keys are matched letter for letter, "BlockIdTutBomd" included: any other spelling counts as
    // missing and gives an empty list, not an error.
    names("nameTutlevelmode", t.nameTutlevelmode);
    ids("BlockIdTutLevelMode", t.BlockIdTutLevelMode);
    names("nameTutTime", t.nameTutTime);
    names("nameTutTime2", t.nameTutTime2);
    ids("BlockIdTutTime", t.BlockIdTutTime);
    names("nameTutBomb", t.nameTutBomb);
    ids("BlockIdTutBomd", t.BlockIdTutBomd);
    return true;
}
}  // namespace

bool SceneData::LoadTutorial(const std::string& dir, int cells, TutorialBoards& out, std::string& error) {
    try {
        return loadTutorial(dir, out, cells, error);
    } catch (const std::exception& e) {
        error = "scene data " + dir + "/tutorial.json: " + e.what();
        return false;
    }
}

// Built on the first call and kept until the program ends; it holds only defaults until Load is
// called on it.
SceneData& SceneData::current() {
    static SceneData d;
    return d;
}

// The reference points into the map of current(), so it is good only while that entry stays there.
const layout::Screen& SceneData::Layout(const std::string& name) {
    const auto& all = current().screens;
    auto it = all.find(name);
    if (it == all.end()) {
        std::fprintf(stderr, "blockpuzzle: no layout for the screen \"%s\" in the scene data\n", name.c_str());
        std::abort();
    }
    return it->second;
}

// The quoted name is an environment variable, read at run time, and it wins; the bare name is a
// macro fixed at build time. A variable set to nothing still wins, since getenv then gives an
// empty text and not null.
std::string SceneData::defaultAssetsDir() {
    if (const char* env = std::getenv("BLOCKPUZZLE_ASSETS")) return env;
    return BLOCKPUZZLE_ASSETS;
}

bool SceneData::Load(const std::string& dir) {
    // The loop below appends, so without these clears a second Load would double the catalogue.
    error.clear();
    shapes.clear();
    catalogue.ShapeBlocks.clear();
    json js, jl, jb;
    if (!readJson(dir + "/shapes.json", js, error) || !readJson(dir + "/levels.json", jl, error) ||
        !readJson(dir + "/board.json", jb, error))
        return false;
    const char* reading = "shapes.json";  // named in the error, whichever fault it is
    using scenecheck::whole;
    try {
        std::set<int> ids;
        const json& list = js.at("shapes");
        if (!list.is_array()) throw std::runtime_error("shapes: not a list");
        long long dealt = 0;  // the weight of the shapes dealt from the start
        for (size_t i = 0; i < list.size(); ++i) {
            const json& e = list[i];
            std::string entry = "shapes[" + std::to_string(i) + "]";
            if (!e.is_object()) throw std::runtime_error(entry + ": not an object");
            ShapeDef d;
            // The id is read before it joins `entry`: a bad id is reported as "shapes[3] id",
            // later faults as "shapes[3] (id 4) weight".
            d.id = whole(e, "id", entry, 1, scenecheck::kMaxShapeId);
            entry += " (id " + std::to_string(d.id) + ")";
            d.name = e.value("name", "");
            d.checkStar = e.value("checkStar", false);
            d.keepSprites = e.value("keepSprites", false);
            const json& cells = e.at("cells");
            if (!cells.is_array()) throw std::runtime_error(entry + " cells: not a list");
            for (size_t k = 0; k < cells.size(); ++k) {
                const json& c = cells[k];
                std::string where = entry + " cells[" + std::to_string(k) + "]";
                if (!c.is_array() || c.size() != 2) throw std::runtime_error(where + ": not a [row, column] pair");
                int row = scenecheck::wholeAt(c, 0, where + " row", 0, scenecheck::kMaxShapeCell);
                int column = scenecheck::wholeAt(c, 1, where + " column", 0, scenecheck::kMaxShapeCell);
                // File order is kept, because the first cell is the anchor.
                d.cells.emplace_back(row, column);
            }
            if (d.cells.empty()) throw std::runtime_error("shape " + std::to_string(d.id) + " has no cells");
            if (!ids.insert(d.id).second)
                throw std::runtime_error("shape id " + std::to_string(d.id) + " appears twice");
            ShapeBlockSpawn s;
            s.BlockID = d.id;
            s.shapeBlock = "Prefabs/Shapes/" + std::to_string(d.id);
            // Without a weight a shape counts once. Weight 0 is allowed: the shape keeps its
            // catalogue position but adds nothing to `dealt`.
            s.spawnProbability = e.contains("weight") ? whole(e, "weight", entry, 0, scenecheck::kMaxWeight) : 1;
            s._checkblock = e.value("locked", false);
            if (!s._checkblock) dealt += s.spawnProbability;
            // Both lists grow together, so one index means the same shape in each.
            catalogue.ShapeBlocks.push_back(s);
            shapes.push_back(std::move(d));
        }
        if (catalogue.ShapeBlocks.size() < 27)
            throw std::runtime_error("the catalogue needs at least 27 shapes (positions 0 and 19 to 26 have roles)");
        // These are ids, not positions: the shapes may stand anywhere in the list.
        for (int need : {1, 3, 7})
            if (!ids.count(need))
                throw std::runtime_error("the catalogue has no shape with id " + std::to_string(need));
        if (dealt <= 0) throw std::runtime_error("no unlocked shape has a weight above 0: the tray could not be dealt");

        reading = "levels.json";
        auto& lt = LevelTable::current();
        lt._levelMode = scenecheck::wholeList(jl.at("targets"), "targets", 0, std::numeric_limits<int>::max());
        lt._checkPoint = jl.contains("checkPoints") ? scenecheck::wholeList(jl.at("checkPoints"), "checkPoints", 0,
                                                                            std::numeric_limits<int>::max())
                                                    : std::vector<int>{};
        if (lt._levelMode.empty()) throw std::runtime_error("no targets");
        // Cleared even when the key is missing, so no bands survive from an earlier load.
        lt.barrierBands.clear();
        if (jl.contains("barrierBands")) {
            const auto& bands = jl.at("barrierBands");
            if (!bands.is_array()) throw std::runtime_error("barrierBands: not a list");
            for (size_t i = 0; i < bands.size(); ++i) {
                const std::string entry = "barrierBands[" + std::to_string(i) + "]";
                const auto& b = bands[i];
                if (!b.is_array() || b.size() != 2)
                    throw std::runtime_error(entry + ": not a pair [up to level, barriers]");
                LevelTable::BarrierBand band;
                band.upTo = scenecheck::wholeValue(b[0], entry + " level", 0, 1000000);
                band.count = scenecheck::wholeValue(b[1], entry + " barriers", 0, 400);
                // Levels must rise strictly: after [10, 2] and [20, 4], a band [20, 5] is refused
                // because 20 <= 20.
                if (!lt.barrierBands.empty() && band.upTo <= lt.barrierBands.back().upTo)
                    throw std::runtime_error(entry + ": the bands must rise level by level");
                lt.barrierBands.push_back(band);
            }
        }
        reading = "board.json";

        if (!jb.is_object()) throw std::runtime_error("not an object");
        // The empty entry makes a message name the field alone, as in "rows: 25 is out of range (1
        // to 20)".
        auto field = [&](const char* name, int def, int lo, int hi) {
            return jb.contains(name) ? whole(jb, name, "", lo, hi) : def;
        };
        board.rows = field("rows", 8, 1, 20);
        board.columns = field("columns", 8, 1, 20);
        board.blockSpace = field("blockSpace", 5, 0, scenecheck::kMaxBlockSpace);
        board.cellSide = field("cellSide", 100, scenecheck::kMinCellSide, scenecheck::kMaxCellSide);
        board.maxAllowedRescuePerGame = field("maxAllowedRescuePerGame", 1, 0, scenecheck::kMaxRescues);
        board.checkViewAds = jb.value("checkViewAds", false);
        // Each cell counts with one gap. With the defaults the pitch is 105, so 8 cells take 840
        // and 10 take 1050, but 11 would take 1155 and exceed 1080. The ranges above keep the
        // product at 10000 or less, far from overflow.
        const int pitch = board.cellSide + board.blockSpace;
        if (std::max(board.rows, board.columns) * pitch > scenecheck::kMaxBoardSpan)
            throw std::runtime_error("the board of " + std::to_string(board.rows) + " by " +
                                     std::to_string(board.columns) + " cells of " + std::to_string(pitch) +
                                     " units is wider than the " + std::to_string(scenecheck::kMaxBoardSpan) +
                                     " units the canvas has");
        reading = "tutorial.json";
        // Needs the checked rows and columns. A plain false already has its full message; a thrown
        // fault goes to the catch below, which is why `reading` changes first.
        if (!loadTutorial(dir, tutorial, board.rows * board.columns, error)) return false;
        if (!layout::LoadAll(dir + "/screens", screens, error)) {
            error = "scene data " + error;
            return false;
        }
    } catch (const std::exception& e) {
        // Gives, for example, "scene data <dir>/shapes.json: shape id 4 appears twice".
        error = "scene data " + dir + "/" + reading + ": " + e.what();
        return false;
    }
    return true;
}
