// The play controller's item placing: after each drop the bombs count down (Blast mode)
// and, on the drops the mode's schedule names, a bomb or a clock goes on a plain occupied
// cell and a rocket on a cell filled since the last clear; a new Level-mode board gets
// the barriers of its level's band.
#include "game/core/GamePlay.hpp"

#include <string>

#include "engine/trace.hpp"
#include "game/rules/CellItems.hpp"

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/LevelTable.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/Sfx.hpp"

// Turns ordinary board cells into items by drawing a cell at random and having the Block convert
// itself. SetOnGamePlay seeds a Level-mode board one second after it starts and does nothing in
// the other modes or without a profile. UpdateBlockCount is the step for a drop: it ages the bombs
// first and then lets the schedule decide about new items. The draws read blockGrid, _rkBlockList
// and _rkBlockList2, so these must be up to date before that step runs.
eng::Routine GamePlay::SetOnGamePlay() {
    co_await eng::Wait(1.0);
    if (GameController::gameMode != GameMode::CLASSIC) co_return;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) co_return;
    int level = gv->_txtlevel;
    const int n = LevelTable::current().barriers(level);
    if (level >= 21 && level <= 29) gv->Add__Q6(10);
    if (n > 0) CreateDaChan(n);
}

void GamePlay::CreateDaChan(int value) {
    for (int i = 0; i < value; ++i) CreateChan();
}

void GamePlay::CreateChan() {
    if (blockGrid.size() < 2) return;
    // The draw starts at 1, so cell 0 never becomes a barrier, and the size test above keeps the
    // range from being empty. Cells drawn earlier are not excluded, so several calls can hit the
    // same cell.
    int idx = GameRandom::Range(1, static_cast<int>(blockGrid.size()));
    Block* b = blockGrid[static_cast<size_t>(idx)];
    b->ConvertToItemchan();
    traceItem("barrier", *b);
}

void GamePlay::traceItem(const char* what, const Block& b) const {
    if (!eng::trace::Enabled()) return;
    eng::trace::Event("item", std::string(what) + " " + std::to_string(b.boardIndex()) + " move=" + std::to_string(MoveCount));
}

void GamePlay::UpdateBlockCount() {
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST) {
        // The bombs are gathered before any of them counts down, so the walk over the grid is
        // finished when DecreaseCounter acts; each reference is tested again in case its cell has
        // gone meanwhile. Placing comes last, so a new bomb keeps its full 9 until the next drop.
        std::vector<eng::Ref<Block>> bombs;
        for (Block* b : blockGrid)
            if (b->isBomb) bombs.push_back(b);
        for (Block* b : bombs)
            if (b) b->DecreaseCounter();
    }
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (items::ItemDue(m, gv ? gv->_txtlevel : 1, MoveCount)) PlaceAtRandomPlace();
}

void GamePlay::PlaceAtRandomPlace() {
    GameMode m = GameController::gameMode;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (m == GameMode::TIMED || m == GameMode::BLAST) {
        PlaceBombAtRow(0);
        PlaceBombAtRowRocket();
    } else if (m == GameMode::CLASSIC && gv && gv->_txtlevel >= 5) {
        PlaceBombAtRowRocket();
    }
}

// The row argument is ignored. An unfilled cell ends the attempt without a second draw, so a due
// drop may place no bomb or clock.
void GamePlay::PlaceBombAtRow(int) {
    if (_rkBlockList2.empty()) return;
    Block* b = _rkBlockList2[static_cast<size_t>(GameRandom::Range(0, static_cast<int>(_rkBlockList2.size())))];
    if (!b || !b->isFilled) return;  // one draw only
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST) {
        b->ConvertToBomb(9);
        traceItem("bomb", *b);
    } else if (m == GameMode::TIMED) {
        b->ConvertToTIMEE(9);
        traceItem("clock", *b);
    }
}

void GamePlay::PlaceBombAtRowRocket() {
    if (_rkBlockList.empty()) return;
    Block* b = _rkBlockList[static_cast<size_t>(GameRandom::Range(0, static_cast<int>(_rkBlockList.size())))];
    if (!b) return;
    // The sprite is compared before and after because the conversion returns no result here; an
    // unchanged sprite means no rocket is traced.
    auto before = b->blockImage ? b->blockImage->sprite() : nullptr;
    b->ConvertToItemRocket();
    if (b->blockImage && b->blockImage->sprite() != before) traceItem("rocket", *b);
}

