// Play: lifting, dragging with the preview, dropping, the after-drop step and the move
// check. The clearing of lines (game/rules/LineClearing.cpp) and the barriers of a new
// Level board (game/rules/ItemSpawning.cpp) are the rules' code, set on the hooks.
#include "game/core/GamePlay.hpp"

#include <algorithm>

#include "engine/input.hpp"
#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/audio/Sfx.hpp"

using eng::Vec2;

// Carries a shape from the tray to the board and answers whether shapes still fit. Pressing lifts
// the shape into currentShape; dragging finds the cell under it and fills highlightingBlocks with
// the target cells; releasing moves those cells into the placedBlocks queue, and CheckBoardStatus
// handles one queued drop 0.1 s later. That step lets the line-clearing hook act, or refills the
// tray and scores the drop when nothing was cleared. BlockShapeSpawner then calls the move checks
// here. The rules hang on static hooks, which are tested for null before each call.
eng::Ref<GamePlay> GamePlay::_gameplay;
void (*GamePlay::onShowRescue)(GamePlay&, GameOverReason) = nullptr;
void (*GamePlay::onGameOver)(GamePlay&, GameOverReason) = nullptr;

namespace {
constexpr float U = eng::kUnitsPerWorld;  // one world unit in layout units
// Gives null for a missing object or one without an image, so callers need no check of their own.
eng::SpritePtr spriteOf(eng::Object* o) {
    auto* img = o ? o->Get<eng::Image>() : nullptr;
    return img ? img->sprite() : nullptr;
}
}  // namespace

void GamePlay::Awake() {
    _itemchan = eng::res::HasSprite("Sprites/block block_") ? eng::res::LoadSprite("Sprites/block block_") : nullptr;
    _itemchan1 = eng::res::HasSprite("Sprites/rock 2") ? eng::res::LoadSprite("Sprites/rock 2") : nullptr;
    for (int k = 1; k <= 6; ++k) {
        std::string p = "Sprites/" + std::to_string(k) + "rocket";
        // A missing sprite still adds a null entry, so sprite k stays at index k - 1.
        _rocket.push_back(eng::res::HasSprite(p) ? eng::res::LoadSprite(p) : nullptr);
    }
}

void GamePlay::Start() {
    _gameplay = this;
    scene().targetFrameRate = 60;
    // The generator is taken from this same object, because _gameboard is set only in the
    // generator's own Start, which may not have run yet. The cells must exist before the new-board
    // hook below is given this game.
    if (auto* gen = object().Get<GameBoardGenerator>()) gen->GenerateBoard();
    highlightingBlocks.clear();
    placedBlocks.clear();
    WhatToHit = "block";
    GameMode m = GameController::gameMode;
    if ((m == GameMode::TIMED || m == GameMode::CHALLENGE) && timeSlider) timeSlider->SetActive(true);
    if (m == GameMode::CLASSIC && !_checkSLDlassic && _sldClassic) _sldClassic->SetActive(true);
    Invoke("CheckForHelp", 0.001f, [this] { CheckForHelp(); });
    GameBoardGenerator* gen = GameBoardGenerator::_gameboard;
    // A board counts as new when both lists are empty, or when no generator has registered yet.
    if (!gen || (gen->Name.empty() && gen->blockidSave.empty()))
        if (onNewBoard) StartCoroutine(onNewBoard(*this));
    helpObject = scene().FindAny("Help-Classic");
    if (onSkillsReset) onSkillsReset();
}

void (*GamePlay::onSkillsReset)() = nullptr;
void (*GamePlay::onItemStep)(GamePlay&) = nullptr;
void (*GamePlay::onHelp)(GamePlay&) = nullptr;
void (*GamePlay::onHelpClosed)(GamePlay&) = nullptr;
void (*GamePlay::onLevelCheck)() = nullptr;
void (*GamePlay::onScoreBar)(int) = nullptr;
bool (*GamePlay::levelBeingPassed)() = nullptr;
void (*GamePlay::onAddScore)(int, bool) = nullptr;
void (*GamePlay::onAddCountdownSeconds)(int) = nullptr;
void (*GamePlay::onStarCollected)() = nullptr;
void (*GamePlay::onTimeCollected)() = nullptr;
void (*GamePlay::onBombSkillFired)() = nullptr;
void (*GamePlay::onStarsChanged)(int) = nullptr;
eng::Routine (*GamePlay::onNewBoard)(GamePlay&) = nullptr;
void (*GamePlay::onPreviewLines)(GamePlay&) = nullptr;
void (*GamePlay::onClocksFrozen)(GamePlay&, bool) = nullptr;
bool (*GamePlay::onClearLines)(GamePlay&, const std::vector<eng::Ref<Block>>&) = nullptr;

void GamePlay::OnDestroy() {
    if (_gameplay == this) _gameplay = nullptr;
    // The first-play hand belongs to this game: it goes with the play screen (left
    // through Home, restarted, rebuilt by a revive) and never shows over another screen.
    if (helpObject) scene().Destroy(helpObject);
}

void GamePlay::CheckForHelp() {
    if (onHelp) onHelp(*this);
}
void GamePlay::OnHelpPopupClosed() {
    if (onHelpClosed) onHelpClosed(*this);
}

// ---------------------------------------------------------------- pointer -----------

void GamePlay::OnPointerDown(eng::PointerEventData& e) {
    eng::Object* hit = e.pointerCurrentRaycast;
    // The flag is the input lock. It is set while a shape is held, which keeps a second press from
    // replacing currentShape, and the spawner sets it when the game ends.
    if (!hit || _checkNoTouch2Block) return;
    auto* shape = hit->Get<ShapeInfo>();
    if (!shape) return;
    _checkNoTouch2Block = true;
    if (hit->childCount() > 0) {
        // From here until release currentShape marks the held shape; drag and release do nothing
        // without it, and the spawner leaves that shape in its container when it closes gaps.
        currentShape = shape;
        // A shape still sliding into the tray (or back to it) stops where it is: from
        // now on it follows the finger.
        eng::DOKill(hit);
        float s = GameController::gameMode == GameMode::CLASSIC ? 1.9f : 2.f;
        hit->setLocalScale(s);
        hit->setWorldPosition(hit->worldPosition() + Vec2{0, 1.5f * U});
        for (eng::Object* o : shape->shapeAllBlocks) o->setLocalScale(0.86f);
        Sfx::Play(blockSelectSound);
        if (helpObject) {
            scene().Destroy(helpObject);
            helpObject = nullptr;
        }
    }
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (gv && GameController::gameMode == GameMode::TIMED) gv->Add_tutTimeMode(1);
    if (gv && GameController::gameMode == GameMode::BLAST) gv->Add_tutBombMode(1);
}

void GamePlay::OnBeginDrag(eng::PointerEventData& e) {
    if (!currentShape) return;
    currentShape->object().setLocalPosition(eng::Camera::ScreenToWorldPoint(e.position));
}

void GamePlay::OnDrag(eng::PointerEventData& e) {
    if (!currentShape) return;
    eng::Object& so = currentShape->object();
    Vec2 w = eng::Camera::ScreenToWorldPoint(e.position);
    // The shape is placed afresh from the pointer on every event, so the extra lift at the end of
    // this method does not add up over a drag.
    so.setWorldPosition({w.x, w.y + 1.f * U});
    eng::Object* first = currentShape->firstBlock.block;
    // The probe sits 0.6 units above the shape's first square, and the shape itself is raised by
    // the same 0.6 at the end. The cell tested is thus about where that square will be drawn.
    // Without a first square the shape's own position is used.
    Vec2 probe = (first ? first->worldPosition() : so.worldPosition()) + Vec2{0, 0.6f * U};
    eng::Object* cell = eng::Physics2D::OverlapPoint(probe, WhatToHit);
    if (!cell) {
        // Off the board the preview must go, because a release places whatever highlightingBlocks
        // still holds.
        StopHighlighting();
    } else {
        hittingBlock = cell;
        CanPlaceShape(cell);
    }
    so.setLocalScale(2.f);
    so.setWorldPosition(so.worldPosition() + Vec2{0, 0.6f * U});
}

void GamePlay::OnPointerUp(eng::PointerEventData&) {
    if (!currentShape) return;
    _checkNoTouch2Block = false;
    // A non-empty preview means the last drag event found a free cell for every square, so the fit
    // is not tested again here.
    if (!highlightingBlocks.empty()) {
        // Must run while the shape and its preview still exist; both are gone a few lines further
        // down.
        traceDrop();
        SetImageToPlacingBlocks();
        // The dropped cells leave the preview at once, so that the next shape's preview
        // cannot take them back before the after-drop step.
        placedBlocks.push_back(std::move(highlightingBlocks));
        highlightingBlocks.clear();
        hittingBlock = nullptr;
        // Raised before the 0.1 s wait, so a move check left over from an earlier fill cannot end
        // the game on a board whose lines are still to be cleared.
        if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) sp->refillPending = true;
        scene().Destroy(currentShape->gameObject());
        currentShape = nullptr;
        ++MoveCount;
        // The held clocks are released by the first successful drop; clearing the flag keeps later
        // drops from calling the hook again.
        if (_tutClocksHeld) {
            _tutClocksHeld = false;
            if (onClocksFrozen) onClocksFrozen(*this, false);
        }
        // Each drop schedules one call and each call takes one queue entry, so two quick drops are
        // handled separately and in order.
        Invoke("CheckBoardStatus", 0.1f, [this] { CheckBoardStatus(); });
    } else {
        eng::Object* so = currentShape->gameObject();
        // The shape is still a child of its container, so local zero is its resting place in the
        // tray.
        eng::DOLocalMove(so, {0, 0}, 0.3f);
        eng::DOScale(so, 0.925f, 0.5f);
        for (eng::Object* o : currentShape->shapeAllBlocks) o->setLocalScale(1.f);
        currentShape = nullptr;
        Sfx::Play(blockNotPlacedSound);
    }
}

// The landing of the held shape: its tray container and the cell of its first square.
void GamePlay::traceDrop() {
    if (!eng::trace::Enabled() || !currentShape) return;
    // Stays -1 when the shape's parent is not one of the tray's containers.
    long slot = -1;
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) {
        eng::Object* container = currentShape->object().parent();
        for (size_t i = 0; i < sp->ShapeContainers.size(); ++i)
            if (sp->ShapeContainers[i] == container) slot = static_cast<long>(i);
    }
    // The preview's cells follow the shape's squares; the first square's cell is offset
    // from the first preview cell as the first square is from the shape's square 0.
    if (highlightingBlocks.empty() || currentShape->ShapeBlocks.empty()) return;
    const ShapeBlock& s0 = currentShape->ShapeBlocks.front();
    const ShapeBlock& f = currentShape->firstBlock;
    Block* b0 = highlightingBlocks.front();
    if (!b0) return;
    // Example: if square 0 is at (0,0) in the shape, the first square at (0,1) and the first
    // preview cell at (3,4), the drop is logged as row 3, column 5.
    int row = b0->rowID + f.rowID - s0.rowID, col = b0->columnID + f.columnID - s0.columnID;
    eng::trace::Event("drop", std::to_string(slot) + " " + std::to_string(row) + " " + std::to_string(col));
}

// ---------------------------------------------------------------- preview and drop --

Block* GamePlay::cellAt(int row, int column) const {
    // The board is laid row by row, eight to a row: the cell is nearly always at its
    // place in the list.
    constexpr int kColumns = 8;
    if (row >= 0 && column >= 0 && column < kColumns) {
        // Row 2, column 3 gives index 19. The cell's own ids are compared before it is returned,
        // so a grid in another order falls through to the search, and a position off the board
        // ends in null.
        const auto at = static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
        if (at < blockGrid.size())
            if (Block* b = blockGrid[at]; b && b->rowID == row && b->columnID == column) return b;
    }
    for (Block* b : blockGrid)
        if (b->rowID == row && b->columnID == column) return b;
    return nullptr;
}

std::vector<eng::Ref<Block>> GamePlay::targetCells(Block* anchor, ShapeInfo* shape) const {
    std::vector<eng::Ref<Block>> out;
    const ShapeBlock& f = shape->firstBlock;
    for (const ShapeBlock& s : shape->ShapeBlocks) {
        // The anchor is the cell under the shape's first square, and the others are offset from
        // it: anchor (4,4), first square (0,1) and square (1,0) give cell (5,3). Cells off the
        // board stay in the list as null, which keeps it index for index with ShapeBlocks.
        Block* b = cellAt(anchor->rowID + s.rowID - f.rowID, anchor->columnID + s.columnID - f.columnID);
        out.push_back(b);
    }
    return out;
}

bool GamePlay::CanPlaceShape(eng::Object* currentHittingBlock) {
    Block* anchor = currentHittingBlock ? currentHittingBlock->Get<Block>() : nullptr;
    // The old preview is taken down before anything is tested, so a failed attempt leaves none
    // behind.
    StopHighlighting();
    if (!anchor || !currentShape) return false;
    for (Block* b : targetCells(anchor, currentShape)) {
        if (!b || b->isFilled) {
            // One missing or filled cell rejects the whole shape. The cells gathered so far have
            // not been painted yet, as that happens after the loop, so emptying the list is
            // enough.
            highlightingBlocks.clear();
            return false;
        }
        highlightingBlocks.push_back(b);
    }
    SetHighLightImage();
    return true;
}

void GamePlay::SetHighLightImage() {
    // Pairs cell i with square i, relying on the order targetCells returns. Needs a held shape.
    for (size_t i = 0; i < highlightingBlocks.size() && i < currentShape->ShapeBlocks.size(); ++i)
        highlightingBlocks[i]->SetHighlightImage(spriteOf(currentShape->ShapeBlocks[i].block));
    if (onPreviewLines) onPreviewLines(*this);
}

void GamePlay::StopHighlighting() {
    for (Block* b : highlightingBlocks) b->StopHighlighting();
    hittingBlock = nullptr;
    highlightingBlocks.clear();
    // Only the sprites are switched off; the two line lists keep their contents.
    for (auto& line : breakingRows)
        for (Block* b : line) b->ChangeBreakingSpriteOff();
    for (auto& line : breakingColumns)
        for (Block* b : line) b->ChangeBreakingSpriteOff();
}

void GamePlay::SetImageToPlacingBlocks() {
    // Unlike the preview, this passes the ShapeID along with the sprite. It needs currentShape, so
    // it must come before the shape is released.
    for (size_t i = 0; i < highlightingBlocks.size() && i < currentShape->ShapeBlocks.size(); ++i)
        highlightingBlocks[i]->SetBlockImage(spriteOf(currentShape->ShapeBlocks[i].block), currentShape->ShapeID);
    for (Block* b : highlightingBlocks) {
        _rkBlockList.push_back(b);
        _rkBlockList2.push_back(b);
    }
    Sfx::Play(blockPlaceSound);
}

void GamePlay::CheckBoardStatus() {
    if (placedBlocks.empty()) return;
    // The cells are moved out before the pop, which destroys the queue's front entry.
    const std::vector<eng::Ref<Block>> placed = std::move(placedBlocks.front());
    placedBlocks.pop_front();
    placingShapeBlockCount = static_cast<int>(placed.size());
    // The lines the drop completed go (and a shape held meanwhile keeps its own preview
    // lines).
    const bool cleared = onClearLines && onClearLines(*this, placed);
    GameMode m = GameController::gameMode;
    if (!cleared) {
        // The fill schedules its move check 0.2 s ahead, so the score and level hooks that follow
        // have run by then.
        if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) sp->FillShapeContainer();
        if (onAddScore) onAddScore(placingShapeBlockCount, true);
        if (onLevelCheck) onLevelCheck();
        if (m == GameMode::CLASSIC && !_checkSLDlassic && onScoreBar) onScoreBar(placingShapeBlockCount);
    }
    // The item step follows each handled drop in these three modes, with or without cleared lines.
    if (m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST)
        Invoke("UpdateBlockCount", 0.5f, [this] {
            if (onItemStep) onItemStep(*this);
        });
}

// ---------------------------------------------------------------- move check --------

void GamePlay::getFilledBocks() {
    // Rebuilt from scratch, so cells added by earlier drops remain only if they are filled and
    // carry no item.
    _rkBlockList2.clear();
    for (Block* b : blockGrid)
        if (b->isFilled && b->haveNoItem()) _rkBlockList2.push_back(b);
}

bool GamePlay::CheckShapeCanPlace(Block* placingBlock, ShapeInfo* shape) {
    // A missing or empty shape counts as placeable, which makes CanExistingBlocksPlaced report a
    // move.
    if (!shape || shape->ShapeBlocks.empty()) return true;
    const ShapeBlock& f = shape->firstBlock;
    const int rows = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalRows : 0;
    const int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    for (const ShapeBlock& s : shape->ShapeBlocks) {
        int r = placingBlock->rowID + s.rowID - f.rowID;
        int c = placingBlock->columnID + s.columnID - f.columnID;
        Block* b = nullptr;
        // The grid is row-major and complete, so the cell is found by index; a board built
        // differently falls back to the search.
        if (rows > 0 && r >= 0 && r < rows && c >= 0 && c < cols &&
            blockGrid.size() == static_cast<size_t>(rows * cols)) {
            b = blockGrid[static_cast<size_t>(r * cols + c)];
            if (b->rowID != r || b->columnID != c) b = cellAt(r, c);
        } else if (rows == 0) {
            b = cellAt(r, c);
        }
        // A square off the board leaves b null and fails the same way as a filled cell.
        if (!b || b->isFilled) return false;
    }
    return true;
}

bool GamePlay::CanExistingBlocksPlaced(const std::vector<eng::Ref<ShapeInfo>>& shapes) {
    for (Block* b : blockGrid) {
        // The shape's first square would land on this cell, so a filled one cannot serve as
        // anchor.
        if (b->isFilled) continue;
        for (ShapeInfo* s : shapes)
            if (CheckShapeCanPlace(b, s)) return true;
    }
    // Also the answer for an empty list, which is why the spawner tests refillPending before
    // asking.
    return false;
}

void GamePlay::CheckCanExistingBlocksPlaced(const std::vector<eng::Ref<ShapeInfo>>& shapes) {
    for (ShapeInfo* s : shapes) {
        auto* rootImg = s->object().Get<eng::Image>();
        for (Block* b : blockGrid) {
            if (b->isFilled) continue;
            if (CheckShapeCanPlace(b, s)) {
                // Each failed anchor greys the shape and blocks its touches; the first anchor that
                // fits undoes both and ends the search. A shape therefore stays grey only if no
                // free cell worked.
                for (eng::Object* o : s->shapeAllBlocks)
                    if (auto* img = o->Get<eng::Image>()) img->setColor({1, 1, 1, 1});
                if (rootImg) rootImg->raycastTarget = true;
                break;
            }
            for (eng::Object* o : s->shapeAllBlocks)
                if (auto* img = o->Get<eng::Image>()) img->setColor({0.5f, 0.5f, 0.5f, 1});
            if (rootImg) rootImg->raycastTarget = false;
        }
    }
}

void GamePlay::OnUnableToPlaceShape() {
    // Two drops a few frames apart can both leave no move: the game ends once, with one
    // line in the trace and one sound.
    if (_endgame) return;
    // Set before the hooks run, so a second check that arrives while the rescue is showing returns
    // at the top.
    _endgame = true;
    eng::trace::Event("end", "OUT_OF_MOVES");
    // A negative maximum means no limit. With a maximum of 1 the first dead end offers a rescue,
    // and once TotalRescueDone is 1 the next goes to game over.
    if (TotalRescueDone < MaxAllowedRescuePerGame || MaxAllowedRescuePerGame < 0) {
        Sfx::Play("Nomoremove");
        if (onShowRescue) onShowRescue(*this, GameOverReason::OUT_OF_MOVES);
    } else {
        if (onGameOver) onGameOver(*this, GameOverReason::OUT_OF_MOVES);
    }
}
