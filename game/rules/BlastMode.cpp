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
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/audio/Sfx.hpp"

namespace {
constexpr int kBombCounterZero = 1;  // the end-of-game reason of a bomb at 0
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

void Block::DecreaseCounter() {
    if (GameController::gameMode != GameMode::BLAST) return;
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
        if (GamePlay* gp = GamePlay::_gameplay) gp->OnBombCounterOver();
    }
}

void GamePlay::OnBombCounterOver() {
    // Bombs reaching 0 on the same drop (or after another end has begun) end one game.
    if (_endgame) return;
    _endgame = true;
    eng::trace::Event("end", "BOMB_COUNTER_ZERO");
    if (TotalRescueDone < MaxAllowedRescuePerGame || MaxAllowedRescuePerGame < 0) {
        if (onShowRescue) onShowRescue(*this, kBombCounterZero);
    } else if (onGameOver) {
        onGameOver(*this, kBombCounterZero);
    }
}

// ---------------------------------------------------------------- bomb skill --------

void GamePlay::ClickBuyAndSDBomb() {
    if (_sdBomb) return;
    _sdBomb = true;
    setCellButtons(*this, true);
}

void Block::ClickBomb() {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || !gp->_sdBomb) return;
    if (!isFilled || !blockImage || !blockImage->sprite()) return;  // an empty cell: still armed
    eng::trace::Event("fx", "BombBlast");
    show(_nobomb, true);
    if (_parBombObject) _parBombObject->Play();
    if (GamePlay::onBombSkillFired) GamePlay::onBombSkillFired();  // the bomb button rests
    Invoke("SetAboxnoBomb", 2.f, [this] { SetAboxnoBomb(); });
    gp->_sdBomb = false;
    setCellButtons(*gp, false);
    if (AudioManager* am = AudioManager::instance) am->noBombSound();
    StartCoroutine(SetGameoverWhensdSkillClearBlock());
    // The area acts on the frame it appears.
    if (_nobomb)
        if (auto* t = _nobomb->Get<nobombblock>()) t->Sweep();
}

void Block::SetAboxnoBomb() { show(_nobomb, false); }

eng::Routine Block::SetGameoverWhensdSkillClearBlock() {
    co_await eng::Wait(0.25);
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) sp->CheckOnBoardShapeStatus();
}

void nobombblock::OnTriggerEnter2D(Block& cell) {
    GamePlay* gp = GamePlay::_gameplay;
    const eng::SpritePtr s = cell.blockImage ? cell.blockImage->sprite() : nullptr;
    if (cell.isRocketSprite(s)) {
        cell.ClearClockRocket();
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

void Block::ClearBlockWhenBombBlast() {
    SetParClearBlock(0);
    show(txtCounterclock ? txtCounterclock->gameObject() : nullptr, false);
    show(txtCounter ? txtCounter->gameObject() : nullptr, false);
    ShrinkAway();
    isFilled = false;
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST || m == GameMode::CHALLENGE) RemoveCounter();
    if (m == GameMode::TIMED && hasClock()) {
        // The wipe gives no time back.
        show(txtCounter ? txtCounter->gameObject() : nullptr, false);
        if (_imgEndTime) {
            _imgEndTime->setSprite(nullptr);
            _imgEndTime->object().SetActive(false);
        }
        if (SaveTime* st = _saveTime) {
            st->setEnabled(false);
            st->timer = 0;
        }
    }
    ResetBlock();
}

void GamePlay::onSpawnBombBlashFX() {
    eng::trace::Event("fx", "ExplosionBombBlash");
    eng::Object* fx = eng::res::Instantiate("Prefabs/ExplosionBombBlash", gameObject());
    if (fx) {
        fx->setLocalScale(1.f);
        if (GameBoardGenerator* gen = GameBoardGenerator::_gameboard; gen && gen->BoardContent)
            fx->setWorldPosition(gen->BoardContent->worldPosition());
    }
    if (AudioManager* am = AudioManager::instance) am->noBombSound();
}
