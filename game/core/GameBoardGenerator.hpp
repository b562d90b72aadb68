// Builds the board of cells once per game and dispatches the start of a game by mode
// (the saved game, or the prepared first board). Holds the saved-game lists.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"

class GameBoardGenerator : public eng::Component {
public:
    static eng::Ref<GameBoardGenerator> _gameboard;

    int TotalRows = 8;
    int TotalColumns = 8;
    int blockSpace = 5;
    eng::Ref<eng::Object> BoardContent;
    std::string emptyBlockTemplate = "Prefabs/Block";  // template names
    std::string blockPanel = "Prefabs/BoardPanel";
    int startPosx = 0, startPosy = 0;
    int blockWidth = 0, blockHeight = 0;

    // Level-mode saved game.
    std::vector<std::string> Name;
    std::vector<int> blockidSave, countShape1, blocksaveShapeClassic, SaveListCount, SaveListCount2;
    // Time-mode saved game.
    std::vector<std::string> Nametime, Nametime2;
    std::vector<int> blockidSavetime, blockidSavetimeClock, countShape2, blocksaveShapeTime, SaveListCounttime,
        SaveListCounttime2, SaveListCount2time;
    // Blast-mode saved game.
    std::vector<std::string> Namebomb;
    std::vector<int> blockidSavebomb, blockidSavebombCount, countShape3, blocksaveShapebomb, SaveListCountbomb,
        SaveListCount2bomb;
    eng::SpritePtr BombSprite, _clockSprite;
    // The colours of the saved tray's shapes (of the mode being played), -1 unknown.
    std::vector<int> blocksaveShapeColour;
    // The hits each Level-mode barrier has taken (0 or 1), one entry per cell.
    std::vector<int> blockidSaveHits;

    // The app going to the background or quitting saves the game in play (through
    // onLeaveApp, which the saved games set).
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void Start() override;
    void OnDestroy() override;
    void GenerateBoard();
    eng::Object* GenerateNewBlock(int rowIndex, int columnIndex);

    // Side of the cell template, read when the board is built.
    int templateSide() const;
    // The saved game / prepared first board plug in here; called on the first frame.
    static void (*onStartGame)(GameBoardGenerator&);
    static void (*onLeaveApp)(GameBoardGenerator&);
};
