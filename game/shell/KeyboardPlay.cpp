/*
 * Plays the game from the keyboard by sending the play controller the pointer events of a drag.
 * While the component is enabled, OnKey receives key presses; it first drops a hold that has gone
 * stale, then treats keys differently with and without a held shape. lift sends the press and
 * picks a landing cell, moveTo sends the drags, and putBack or a drop key sends the release. The
 * hold and the landing cell persist between presses, and the cell also seeds the next lift.
 */
#include "game/shell/KeyboardPlay.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/input.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/shell/audio/Sfx.hpp"

using eng::Vec2;

eng::Ref<KeyboardPlay> KeyboardPlay::_keyboardPlay;

namespace {
constexpr float U = eng::kUnitsPerWorld;

// Null when there is no spawner or the slot is outside the tray, so callers may pass any number.
ShapeInfo* shapeIn(int slot) {
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    if (!sp || slot < 0 || slot >= static_cast<int>(sp->ShapeContainers.size())) return nullptr;
    return BlockShapeSpawner::ShapeIn(sp->ShapeContainers[static_cast<size_t>(slot)]);
}
int slotCount() {
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    return sp ? static_cast<int>(sp->ShapeContainers.size()) : 0;
}
// Falls back to 8 by 8 when no board generator exists, so both outputs are set in every case.
void boardSize(int& rows, int& columns) {
    rows = columns = 8;
    if (GameBoardGenerator* g = GameBoardGenerator::_gameboard) {
        rows = g->TotalRows;
        columns = g->TotalColumns;
    }
}
bool isDrop(const std::string& n) { return n == "Return" || n == "Keypad Enter" || n == "Space"; }
}  // namespace

void KeyboardPlay::OnEnable() {
    _keyboardPlay = this;
    handler_ = eng::InputSystem::instance().AddKeyHandler([this](const eng::KeyPress& k) { return OnKey(k); });
}

// Forgets the hold without sending a release. The static pointer is cleared only if it still names
// this component, so a newer one that has enabled itself stays registered.
void KeyboardPlay::OnDisable() {
    eng::InputSystem::instance().RemoveKeyHandler(handler_);
    handler_ = 0;
    held_ = false;
    if (_keyboardPlay == this) _keyboardPlay = nullptr;
}

// A tray shape a finger could press now: shown, touchable and not under a popup.
bool KeyboardPlay::shapeReachable(int slot) const {
    ShapeInfo* s = shapeIn(slot);
    if (!s || s->object().childCount() == 0) return false;
    eng::Object& root = s->object();
    // The raycast at the shape's own position must hit the shape's root object; anything else
    // found there, or nothing, makes the slot unreachable.
    return eng::RaycastUI(root.worldPosition()) == &root;
}

// The search excludes the starting slot, so callers start one outside the range to cover the whole
// tray: -1 with step 1, or slotCount() with step -1.
int KeyboardPlay::nextSlot(int from, int step) const {
    for (int i = from + step; i >= 0 && i < slotCount(); i += step)
        if (shapeReachable(i)) return i;
    return -1;
}

// The shape lifted by key is still the one held (a reward, a popup or the end of the game
// may have let it go).
bool KeyboardPlay::holding() const {
    GamePlay* gp = GamePlay::_gameplay;
    return held_ && gp && gp->currentShape && gp->currentShape.get() == shapeIn(slot_);
}

// Returns true only if the controller really took the shape. The hold is recorded after that
// check, so a refused press leaves no state behind.
bool KeyboardPlay::lift(int slot) {
    GamePlay* gp = GamePlay::_gameplay;
    auto& input = eng::InputSystem::instance();
    // The input gate holds keys as it holds touches.
    if (!gp || !input.clicksEnabled || input.pointerDown() || !shapeReachable(slot)) return false;
    ShapeInfo* shape = shapeIn(slot);
    eng::PointerEventData e;
    e.pointerCurrentRaycast = &shape->object();
    e.position = eng::Camera::WorldToScreenPoint(shape->object().worldPosition());
    gp->OnPointerDown(e);
    if (gp->currentShape.get() != shape) return false;
    held_ = true;
    slot_ = slot;
    input.SetFocus(nullptr);
    int rows, columns;
    boardSize(rows, columns);
    // A first lift, or a cell outside the current board, starts from the middle: 8 rows give (8 -
    // 1) / 2 = row 3.
    if (row_ < 0 || row_ >= rows || column_ < 0 || column_ >= columns) {
        row_ = (rows - 1) / 2;
        column_ = (columns - 1) / 2;
    }
    // Start on the nearest place where the shape fits, if there is one.
    int bestRow = row_, bestColumn = column_, best = INT_MAX;
    // Tries each board cell as the place of the first square and offsets the other squares from
    // it. With the first square at (0,1) in the shape and the candidate cell (4,4), a square at
    // (1,0) is tested at (5,3). The strict comparison keeps the earliest cell on a tie; if nothing
    // fits, the previous landing cell stays.
    for (Block* b : gp->blockGrid) {
        bool fits = true;
        const ShapeBlock& f = shape->firstBlock;
        for (const ShapeBlock& sq : shape->ShapeBlocks) {
            Block* t = gp->cellAt(b->rowID + sq.rowID - f.rowID, b->columnID + sq.columnID - f.columnID);
            fits = fits && t && !t->isFilled;
        }
        const int d = std::abs(b->rowID - row_) + std::abs(b->columnID - column_);
        if (fits && d < best) {
            best = d;
            bestRow = b->rowID;
            bestColumn = b->columnID;
        }
    }
    moveTo(bestRow, bestColumn);
    return true;
}

// One drag step whose probe lands on the cell: the preview is the drag's own.
void KeyboardPlay::moveTo(int row, int column) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || !gp->currentShape) return;
    // A cell that is not on the board leaves the landing place unchanged, so row_ and column_
    // change only together with a drag.
    Block* cell = gp->cellAt(row, column);
    if (!cell) return;
    row_ = row;
    column_ = column;
    eng::Object& root = gp->currentShape->object();
    eng::Object* first = gp->currentShape->firstBlock.block;
    const Vec2 off = first ? first->localPosition() : Vec2{0, 0};
    const Vec2 parentScale = root.parent() ? root.parent()->worldScale() : Vec2{1, 1};
    // The first square's offset is local to the shape, so it takes the scale of the shape and its
    // parent to become a world distance. The pointer position below is the drag's own offsets
    // undone: with a zero offset it lies 1.6 units below the cell.
    const Vec2 s = parentScale * root.localScale();
    // The step puts the shape 1 unit above the pointer and probes 0.6 units above its
    // first square.
    const Vec2 w = cell->object().worldPosition() - Vec2{0, 0.6f * U} - off * s - Vec2{0, 1.f * U};
    eng::PointerEventData e;
    e.position = eng::Camera::WorldToScreenPoint(w);
    gp->OnDrag(e);
}

void KeyboardPlay::putBack() {
    GamePlay* gp = GamePlay::_gameplay;
    held_ = false;
    if (!gp || !gp->currentShape) return;
    // The preview has to go before the release, because a release with cells still highlighted
    // would be a drop.
    gp->StopHighlighting();
    eng::PointerEventData e;
    gp->OnPointerUp(e);  // no preview: back to the tray
}

// Returns true when the key was used here, even if it changed nothing on the board.
bool KeyboardPlay::OnKey(const eng::KeyPress& k) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return false;
    if (held_ && !holding()) held_ = false;
    const std::string& n = k.name;
    int slot = -1;
    // Keys count from 1 and slots from 0, so "1" is slot 0; "0" is no slot key.
    if (n.size() == 1 && n[0] >= '1' && n[0] <= '9') slot = n[0] - '1';
    if (held_) {
        if (slot >= 0) {
            // The digit of the held shape, or of one out of reach, keeps the current hold and is
            // still used up.
            if (slot != slot_ && shapeReachable(slot)) {
                putBack();
                lift(slot);
            }
            return true;
        }
        if (n == "Tab") {
            int next = nextSlot(slot_, k.shift ? -1 : 1);
            putBack();
            if (next >= 0) lift(next);
            else eng::InputSystem::instance().MoveFocus(k.shift ? -1 : 1);  // on to the buttons
            return true;
        }
        int rows, columns;
        boardSize(rows, columns);
        if (n == "Left" || n == "Right" || n == "Up" || n == "Down") {
            // The comparisons count as 0 or 1, so Down adds a row and Up takes one away. The clamp
            // stops at the edge: Down from row 7 of 8 gives 8, which becomes 7.
            int r = row_ + (n == "Down") - (n == "Up"), c = column_ + (n == "Right") - (n == "Left");
            moveTo(std::clamp(r, 0, rows - 1), std::clamp(c, 0, columns - 1));
            return true;
        }
        if (isDrop(n)) {
            if (gp->highlightingBlocks.empty()) {
                Sfx::Play(gp->blockNotPlacedSound);  // nowhere to land: the shape stays held
                return true;
            }
            // The preview is left in place here, unlike in putBack, so the release lands the shape
            // on the highlighted cells.
            held_ = false;
            eng::PointerEventData e;
            gp->OnPointerUp(e);
            return true;
        }
        if (n == "Escape" || n == "AC Back") {
            putBack();
            return true;
        }
        return false;
    }
    // The key counts as used when the lift fails but the shape is reachable, or when some shape is
    // already held, for example by a pointer.
    if (slot >= 0 && slot < slotCount()) return lift(slot) || shapeReachable(slot) || gp->currentShape;
    if (n == "Tab") {
        // From nothing, or from the last (first) button, to the first (last) shape.
        auto& input = eng::InputSystem::instance();
        std::vector<eng::Object*> all = input.Focusables();
        eng::Object* f = input.focusShown() ? input.focused() : nullptr;
        // Tab is taken over only at the end of the button order, or with no focus shown; elsewhere
        // false leaves the key to others.
        const bool atEnd = !f || all.empty() || f == (k.shift ? all.front() : all.back());
        if (!atEnd) return false;
        int s = k.shift ? nextSlot(slotCount(), -1) : nextSlot(-1, 1);
        return s >= 0 && lift(s);
    }
    return false;
}
