// Blast mode's bombs and the two blasts that work in every mode: every drop counts each
// bomb down, from 3 down it warns faster and faster, at 0 the game ends (the rescue
// offer first, while one is left). The bomb skill empties the tapped cell and its eight
// neighbours; the wipe before the game-over screen empties the board, with an explosion
// when a bomb ended the game.
#include <string>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/audio/Sfx.hpp"

namespace rules {

namespace {
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
void setCellButtons(GamePlay& gp, bool on) {
    for (Block* b : gp.blockGrid) {
        if (b->_cellButton) b->_cellButton->interactable = on;
        if (auto* img = b->object().Get<eng::Image>()) img->raycastTarget = on;
    }
}
}  // namespace

// ---------------------------------------------------------------- count-down --------

void DecreaseCounter(Block& b) {
    if (GameController::gameMode != GameMode::BLAST) return;
    int& bombCounter = b.bombCounter;
    auto& txtCounter = b.txtCounter;
    auto& m_animator = b.m_animator;
    --bombCounter;
    if (txtCounter) txtCounter->setText(std::to_string(bombCounter));
    if (bombCounter <= 3 && m_animator) {
        if (bombCounter == 3) m_animator->Play("WarningBomb");
        // Faster as the counter falls: 1 at 3, 1.5 at 2, 3 at 1 (the last speed stays at 0).
        if (bombCounter > 0) m_animator->speed = 3.f / static_cast<float>(bombCounter);
    }
    if (bombCounter <= 0) {
        if (GamePlay* gp = GamePlay::_gameplay) gp->_NomovePauseBlast = true;
        if (txtCounter) txtCounter->setText("0");
        if (GamePlay* gp = GamePlay::_gameplay) OnBombCounterOver(*gp);
    }
}

void OnBombCounterOver(GamePlay& gp) {
    // Bombs reaching 0 on the same drop (or after another end has begun) end one game.
    if (gp._endgame) return;
    gp._endgame = true;
    eng::trace::Event("end", "BOMB_COUNTER_ZERO");
    if (gp.TotalRescueDone < gp.MaxAllowedRescuePerGame || gp.MaxAllowedRescuePerGame < 0) {
        if (GamePlay::onShowRescue) GamePlay::onShowRescue(gp, GameOverReason::BOMB_COUNTER_ZERO);
    } else if (GamePlay::onGameOver) {
        GamePlay::onGameOver(gp, GameOverReason::BOMB_COUNTER_ZERO);
    }
}

// ---------------------------------------------------------------- bomb skill --------

void ClickBuyAndSDBomb(GamePlay& gp) {
    if (gp._sdBomb) return;
    gp._sdBomb = true;
    setCellButtons(gp, true);
}

void ClickBomb(Block& b) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || !gp->_sdBomb) return;
    if (!b.isFilled || !b.blockImage || !b.blockImage->sprite()) return;  // an empty cell: still armed
    eng::trace::Event("fx", "BombBlast");
    show(b._nobomb, true);
    if (b._parBombObject) b._parBombObject->Play();
    if (GamePlay::onBombSkillFired) GamePlay::onBombSkillFired();  // the bomb button rests
    b.Invoke("SetAboxnoBomb", 2.f, [&b] { SetAboxnoBomb(b); });
    gp->_sdBomb = false;
    setCellButtons(*gp, false);
    if (AudioManager* am = AudioManager::instance) am->noBombSound();
    b.StartCoroutine(SetGameoverWhensdSkillClearBlock(b));
    // The area acts on the frame it appears.
    if (b._nobomb)
        if (auto* t = b._nobomb->Get<nobombblock>()) t->Sweep();
}

void SetAboxnoBomb(Block& b) { show(b._nobomb, false); }

eng::Routine SetGameoverWhensdSkillClearBlock(Block&) {
    co_await eng::Wait(0.25);
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) sp->CheckOnBoardShapeStatus();
}

}  // namespace rules

void nobombblock::OnTriggerEnter2D(Block& cell) {
    GamePlay* gp = GamePlay::_gameplay;
    const eng::SpritePtr s = cell.blockImage ? cell.blockImage->sprite() : nullptr;
    if (cell.isRocketSprite(s)) {
        rules::ClearClockRocket(cell);
        return;
    }
    const bool occupied = cell.blockID != -1;
    cell.ClearBlock();
    // One blast breaks a barrier, for the same 10 points as its second hit.
    const bool barrier = gp && s && (s == gp->_itemchan || s == gp->_itemchan1);
    if (occupied && barrier && GameController::gameMode == GameMode::CLASSIC) {
        if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(10, true);
        if (!gp->_checkSLDlassic && GamePlay::onScoreBar) GamePlay::onScoreBar(10);
        if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    }
}

// ---------------------------------------------------------------- game-over wipe ----

namespace rules {

void ClearBlockWhenBombBlast(Block& b) {
    auto& txtCounterclock = b.txtCounterclock;
    auto& txtCounter = b.txtCounter;
    b.SetParClearBlock(0);
    show(txtCounterclock ? txtCounterclock->gameObject() : nullptr, false);
    show(txtCounter ? txtCounter->gameObject() : nullptr, false);
    b.ShrinkAway();
    b.isFilled = false;
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST || m == GameMode::CHALLENGE) RemoveCounter(b);
    if (m == GameMode::TIMED && b.hasClock()) {
        // The wipe gives no time back.
        show(txtCounter ? txtCounter->gameObject() : nullptr, false);
        if (b._imgEndTime) {
            b._imgEndTime->setSprite(nullptr);
            b._imgEndTime->object().SetActive(false);
        }
        if (SaveTime* st = b._saveTime) {
            st->setEnabled(false);
            st->timer = 0;
        }
    }
    b.ResetBlock();
}

void onSpawnBombBlashFX(GamePlay& gp) {
    eng::trace::Event("fx", "ExplosionBombBlash");
    eng::Object* fx = eng::res::Instantiate("Prefabs/ExplosionBombBlash", gp.gameObject());
    if (fx) {
        fx->setLocalScale(1.f);
        if (GameBoardGenerator* gen = GameBoardGenerator::_gameboard; gen && gen->BoardContent)
            fx->setWorldPosition(gen->BoardContent->worldPosition());
    }
    if (AudioManager* am = AudioManager::instance) am->noBombSound();
}

}  // namespace rules
