// Scene data loaded from assets/: the shape catalogue, the level table and the board.
// Bad files give a clear message and the load fails; the caller decides what to do.
#pragma once
#include <string>
#include <vector>

#include "game/core/ShapeInfo.hpp"

struct ShapeDef {
    int id = 0;
    std::string name;
    std::vector<std::pair<int, int>> cells;  // row, column; the first is the anchor
    bool checkStar = false;
    bool keepSprites = false;
};

struct BoardConfig {
    int rows = 8, columns = 8, blockSpace = 5, cellSide = 100;
    int maxAllowedRescuePerGame = 1;
    bool checkViewAds = false;
};

struct SceneData {
    std::vector<ShapeDef> shapes;
    ShapeBlockList catalogue;  // template names "Prefabs/Shapes/<id>"
    BoardConfig board;
    std::string error;  // empty when everything loaded

    // Loads shapes.json, levels.json and board.json from the folder; fills the level
    // table. Returns false with `error` set when a file is missing or malformed.
    bool Load(const std::string& assetsDir);
    static SceneData& current();
    static std::string defaultAssetsDir();
};
