// The play controller's item placing: the barriers laid on a new Level-mode board by the
// band of the current level.
#include "game/core/GamePlay.hpp"

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/Sfx.hpp"

eng::Routine GamePlay::SetOnGamePlay() {
    co_await eng::Wait(1.0);
    if (GameController::gameMode != GameMode::CLASSIC) co_return;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) co_return;
    int level = gv->_txtlevel;
    int n = 0;
    if (level <= 1) n = 0;
    else if (level <= 4) n = 2;
    else if (level <= 9) n = 3;
    else if (level <= 14) n = 4;
    else if (level <= 19) n = 5;
    else if (level <= 29) n = 6;
    else if (level <= 49) n = 7;
    else if (level <= 69) n = 8;
    else if (level <= 100) n = 10;
    if (level >= 21 && level <= 29) gv->Add__Q6(10);
    if (n > 0) CreateDaChan(n);
}

void GamePlay::CreateDaChan(int value) {
    for (int i = 0; i < value; ++i) CreateChan();
}

void GamePlay::CreateChan() {
    if (blockGrid.size() < 2) return;
    int idx = GameRandom::Range(1, static_cast<int>(blockGrid.size()));
    blockGrid[static_cast<size_t>(idx)]->ConvertToItemchan();
}

