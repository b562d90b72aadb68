// Board layout: cells spaced by the template side plus the gap, centred on the board.
#include "game/core/GameBoardGenerator.hpp"

#include "engine/res.hpp"
#include "game/core/Block.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"

// Lays out the grid of cells that GamePlay plays on and passes game start and app exit to hooks.
// GenerateBoard, which GamePlay calls from its own Start, measures the cell template, derives the
// spacing and appends the cells to GamePlay's blockGrid. The hooks are static pointers, and a null
// one is skipped.
eng::Ref<GameBoardGenerator> GameBoardGenerator::_gameboard;

void GameBoardGenerator::Start() {
    _gameboard = this;
    // The saved game and the prepared first board hook in here (per mode).
    if (onStartGame) onStartGame(*this);
}

void GameBoardGenerator::OnDestroy() {
    if (_gameboard == this) _gameboard = nullptr;
}

void (*GameBoardGenerator::onStartGame)(GameBoardGenerator&) = nullptr;
void (*GameBoardGenerator::onLeaveApp)(GameBoardGenerator&) = nullptr;

void GameBoardGenerator::OnApplicationPause(bool paused) {
    // Only going to the background calls the hook; coming back does not.
    if (paused && onLeaveApp) onLeaveApp(*this);
}

void GameBoardGenerator::OnApplicationQuit() {
    if (onLeaveApp) onLeaveApp(*this);
}

int GameBoardGenerator::templateSide() const {
    // The side is read from a throwaway instance, destroyed at once. The result is 0 when the
    // template cannot be created.
    eng::Object* probe = eng::res::Instantiate(emptyBlockTemplate, nullptr);
    if (!probe) return 0;
    int side = static_cast<int>(probe->size().x);
    eng::Scene::current().DestroyImmediate(probe);
    return side;
}

void GameBoardGenerator::GenerateBoard() {
    auto* gp = object().Get<GamePlay>();
    eng::Object* probe = eng::res::Instantiate(emptyBlockTemplate, nullptr);
    if (!probe || !BoardContent || !gp) {
        if (probe) eng::Scene::current().DestroyImmediate(probe);
        return;
    }
    blockHeight = static_cast<int>(probe->size().x);
    blockWidth = static_cast<int>(probe->size().y);
    eng::Scene::current().DestroyImmediate(probe);

    const int S = blockWidth, G = blockSpace;
    // Positions are cell centres. With 8 columns, side 60 and gap 5 the step is 65, and integer
    // division gives 455 / 2 = 227, so x runs from -227 to 228.
    startPosx = -(((TotalColumns - 1) * (S + G)) / 2);
    startPosy = ((TotalRows - 1) * (S + G)) / 2;

    if (eng::Object* panel = eng::res::Instantiate(blockPanel, BoardContent)) {
        panel->setLocalScale(0.87f);
        panel->setLocalPosition({0, 4});
    }

    int y = startPosy;
    for (int r = 0; r < TotalRows; ++r) {
        int x = startPosx;
        std::vector<eng::Ref<Block>> row;
        for (int c = 0; c < TotalColumns; ++c) {
            eng::Object* cell = GenerateNewBlock(r, c);
            if (!cell) continue;
            cell->setLocalPosition({static_cast<float>(x), static_cast<float>(y)});
            auto* b = cell->Get<Block>();
            if (b) {
                b->blockImage = cell->child(0) ? cell->child(0)->Get<eng::Image>() : nullptr;
                b->rowID = r;
                b->columnID = c;
                row.push_back(b);
            }
            x += S + G;
        }
        // GamePlay finds a cell at row * columns + column, so rows must be appended in order to a
        // grid that starts empty.
        for (Block* b : row) gp->blockGrid.push_back(b);
        y -= S + G;
    }
}

eng::Object* GameBoardGenerator::GenerateNewBlock(int rowIndex, int columnIndex) {
    eng::Object* cell = eng::res::Instantiate(emptyBlockTemplate, BoardContent);
    if (!cell) return nullptr;
    // Uses the measured block size, so GenerateBoard must have set it first.
    cell->setSize({static_cast<float>(blockWidth), static_cast<float>(blockHeight)});
    cell->setLocalScale(1.f);
    cell->SetAsLastSibling();
    cell->setName("Block-" + std::to_string(rowIndex) + "-" + std::to_string(columnIndex));
    return cell;
}
