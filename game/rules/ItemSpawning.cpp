// The play controller's item placing: after each drop the bombs count down (Blast mode)
// and, on the drops the mode's schedule names, a bomb or a clock goes on a plain occupied
// cell and a rocket on a cell filled since the last clear; a new Level-mode board gets
// the barriers of its level's band.
#include "game/rules/PlayRules.hpp"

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

namespace rules {

namespace {
// "item KIND CELL move=M" in the event trace.
void traceItem(const GamePlay& gp, const char* what, const Block& b) {
    if (!eng::trace::Enabled()) return;
    eng::trace::Event(
        "item", std::string(what) + " " + std::to_string(b.boardIndex()) + " move=" + std::to_string(gp.MoveCount));
}
}  // namespace

eng::Routine SetOnGamePlay(GamePlay& gp) {
    co_await eng::Wait(1.0);
    if (GameController::gameMode != GameMode::CLASSIC) co_return;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) co_return;
    int level = gv->_txtlevel;
    const int n = LevelTable::current().barriers(level);
    if (level >= 21 && level <= 29) gv->Add__Q6(10);
    if (n > 0) CreateDaChan(gp, n);
}

void CreateDaChan(GamePlay& gp, int value) {
    for (int i = 0; i < value; ++i) CreateChan(gp);
}

void CreateChan(GamePlay& gp) {
    if (gp.blockGrid.size() < 2) return;
    int idx = GameRandom::Range(1, static_cast<int>(gp.blockGrid.size()));
    Block* b = gp.blockGrid[static_cast<size_t>(idx)];
    b->ConvertToItemchan();
    traceItem(gp, "barrier", *b);
}

void UpdateBlockCount(GamePlay& gp) {
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST) {
        std::vector<eng::Ref<Block>> bombs;
        for (Block* b : gp.blockGrid)
            if (b->isBomb) bombs.push_back(b);
        for (Block* b : bombs)
            if (b) DecreaseCounter(*b);
    }
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (items::ItemDue(m, gv ? gv->_txtlevel : 1, gp.MoveCount)) PlaceAtRandomPlace(gp);
}

void PlaceAtRandomPlace(GamePlay& gp) {
    GameMode m = GameController::gameMode;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (m == GameMode::TIMED || m == GameMode::BLAST) {
        PlaceBombAtRow(gp, 0);
        PlaceBombAtRowRocket(gp);
    } else if (m == GameMode::CLASSIC && gv && gv->_txtlevel >= 5) {
        PlaceBombAtRowRocket(gp);
    }
}

void PlaceBombAtRow(GamePlay& gp, int) {
    if (gp._rkBlockList2.empty()) return;
    Block* b = gp._rkBlockList2[static_cast<size_t>(GameRandom::Range(0, static_cast<int>(gp._rkBlockList2.size())))];
    if (!b || !b->isFilled) return;  // one draw only
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST) {
        ConvertToBomb(*b, 9);
        traceItem(gp, "bomb", *b);
    } else if (m == GameMode::TIMED) {
        ConvertToTIMEE(*b, 9);
        traceItem(gp, "clock", *b);
    }
}

void PlaceBombAtRowRocket(GamePlay& gp) {
    if (gp._rkBlockList.empty()) return;
    Block* b = gp._rkBlockList[static_cast<size_t>(GameRandom::Range(0, static_cast<int>(gp._rkBlockList.size())))];
    if (!b) return;
    auto before = b->blockImage ? b->blockImage->sprite() : nullptr;
    ConvertToItemRocket(*b);
    if (b->blockImage && b->blockImage->sprite() != before) traceItem(gp, "rocket", *b);
}

}  // namespace rules
