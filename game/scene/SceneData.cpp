#include "game/scene/SceneData.hpp"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/core/LevelTable.hpp"

using nlohmann::json;

namespace {
bool readJson(const std::string& path, json& out, std::string& err) {
    std::ifstream in(path);
    if (!in) {
        err = "cannot open " + path;
        return false;
    }
    try {
        out = json::parse(in);
    } catch (const json::exception& e) {
        err = path + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}
}  // namespace

SceneData& SceneData::current() {
    static SceneData d;
    return d;
}

std::string SceneData::defaultAssetsDir() {
    if (const char* env = std::getenv("BLOCKPUZZLE_ASSETS")) return env;
    return BLOCKPUZZLE_ASSETS;
}

bool SceneData::Load(const std::string& dir) {
    error.clear();
    shapes.clear();
    catalogue.ShapeBlocks.clear();
    json js, jl, jb;
    if (!readJson(dir + "/shapes.json", js, error) || !readJson(dir + "/levels.json", jl, error) ||
        !readJson(dir + "/board.json", jb, error))
        return false;
    const char* reading = "shapes.json";  // named in the error, whichever fault it is
    try {
        std::set<int> ids;
        for (const auto& e : js.at("shapes")) {
            ShapeDef d;
            d.id = e.at("id").get<int>();
            d.name = e.value("name", "");
            d.checkStar = e.value("checkStar", false);
            d.keepSprites = e.value("keepSprites", false);
            for (const auto& c : e.at("cells")) d.cells.emplace_back(c.at(0).get<int>(), c.at(1).get<int>());
            if (d.cells.empty()) throw std::runtime_error("shape " + std::to_string(d.id) + " has no cells");
            if (!ids.insert(d.id).second) throw std::runtime_error("shape id " + std::to_string(d.id) + " appears twice");
            ShapeBlockSpawn s;
            s.BlockID = d.id;
            s.shapeBlock = "Prefabs/Shapes/" + std::to_string(d.id);
            s.spawnProbability = e.value("weight", 1);
            s._checkblock = e.value("locked", false);
            catalogue.ShapeBlocks.push_back(s);
            shapes.push_back(std::move(d));
        }
        if (catalogue.ShapeBlocks.size() < 27)
            throw std::runtime_error("the catalogue needs at least 27 shapes (positions 0 and 19 to 26 have roles)");
        for (int need : {1, 3, 7})
            if (!ids.count(need)) throw std::runtime_error("the catalogue has no shape with id " + std::to_string(need));

        reading = "levels.json";
        auto& lt = LevelTable::current();
        lt._levelMode = jl.at("targets").get<std::vector<int>>();
        lt._checkPoint = jl.value("checkPoints", std::vector<int>{});
        if (lt._levelMode.empty()) throw std::runtime_error("no targets");
        reading = "board.json";

        board.rows = jb.value("rows", 8);
        board.columns = jb.value("columns", 8);
        board.blockSpace = jb.value("blockSpace", 5);
        board.cellSide = jb.value("cellSide", 100);
        board.maxAllowedRescuePerGame = jb.value("maxAllowedRescuePerGame", 1);
        board.checkViewAds = jb.value("checkViewAds", false);
        if (board.rows < 1 || board.columns < 1 || board.rows > 20 || board.columns > 20)
            throw std::runtime_error("rows and columns must be 1 to 20");
    } catch (const std::exception& e) {
        error = "scene data " + dir + "/" + reading + ": " + e.what();
        return false;
    }
    return true;
}
