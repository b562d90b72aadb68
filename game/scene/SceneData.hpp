// Scene data loaded from assets/: the shape catalogue, the level table and the board.
// Bad files give a clear message and the load fails; the caller decides what to do.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/core/ShapeInfo.hpp"
#include "game/scene/Layouts.hpp"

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

// The prepared first boards of the three modes (tutorial.json): per cell, in grid order,
// the cell's kind and its blockID; Time mode also an overlay per cell ("Layer 113" puts a
// clock there). Empty lists lay nothing.
struct TutorialBoards {
    std::vector<std::string> nameTutlevelmode, nameTutTime, nameTutTime2, nameTutBomb;
    std::vector<int> BlockIdTutLevelMode, BlockIdTutTime, BlockIdTutBomd;
};

struct SceneData {
    std::vector<ShapeDef> shapes;
    ShapeBlockList catalogue;  // template names "Prefabs/Shapes/<id>"
    BoardConfig board;
    TutorialBoards tutorial;                        // all empty when the folder has no tutorial.json
    std::map<std::string, layout::Screen> screens;  // the screens' layouts (screens/*.json), by screen name
    std::string error;                              // empty when everything loaded

    // Loads shapes.json, levels.json, board.json, (when present) tutorial.json and the
    // screens' layouts of screens/ from the folder; fills the level table. Returns false with `error` set when a file
    // is missing or malformed.
    bool Load(const std::string& assetsDir);
    // The prepared first boards alone: the folder's tutorial.json (when present) for a
    // board of `cells` cells, as Load reads it; false with `error` set as Load sets it.
    static bool LoadTutorial(const std::string& assetsDir, int cells, TutorialBoards& out, std::string& error);
    static SceneData& current();
    // The layout of `screen` read at the start; a name without a layout stops the game
    // with that name (the builders ask only for the screens the game ships).
    static const layout::Screen& Layout(const std::string& screen);
    static std::string defaultAssetsDir();
};
