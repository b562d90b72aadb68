// What the items on cells do when they are hit: a barrier cracks on its first hit and
// breaks on its second, for 10 points.
#include "game/core/Block.hpp"
#include "game/core/GamePlay.hpp"
#include "game/rules/ScoreManager.hpp"

void Block::SetItemChan() {
    int before = _itemch;
    ++_itemch;
    if (before == 0) {
        if (GamePlay::_gameplay) blockImage->setSprite(GamePlay::_gameplay->_itemchan1);
    } else if (before == 1) {
        ClearBlock();
        if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(10, true);
        // The Level-mode bar takes the same 10 points, then the level is checked.
        GamePlay* gp = GamePlay::_gameplay;
        if (gp && !gp->_checkSLDlassic && GamePlay::onScoreBar) GamePlay::onScoreBar(10);
        if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    }
}
