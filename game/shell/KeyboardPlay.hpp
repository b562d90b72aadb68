// Play without a pointer. On the play screen, 1 to 3 (or Tab) lift the shape of that tray
// container, the arrow keys move its landing place over the board a cell at a time with
// the preview of a drag, Return, Keypad Enter or Space drop it there, and Escape puts it
// back in the tray. Tab goes on from the last shape to the play screen's buttons (the
// engine's focus) and from the last button back to the first shape. The shape is moved
// through the play controller's own pointer handlers, so a keyboard drop is a drag's drop
// in every rule. Depends on the engine's input (keys, focus), the play core.
#pragma once
#include "engine/components.hpp"
#include "engine/scene.hpp"

class GamePlay;

class KeyboardPlay : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    // The cell the held shape's first square would land on (-1 when no shape is held by
    // key), for the state dump.
    int cursorRow() const { return held_ ? row_ : -1; }
    int cursorColumn() const { return held_ ? column_ : -1; }
    int heldSlot() const { return held_ ? slot_ : -1; }
    static eng::Ref<KeyboardPlay> _keyboardPlay;

private:
    bool OnKey(const eng::KeyPress& k);
    bool lift(int slot);
    void putBack();
    void moveTo(int row, int column);
    bool shapeReachable(int slot) const;
    int nextSlot(int from, int step) const;  // the next container with a reachable shape, -1 past the end
    bool holding() const;

    int handler_ = 0;
    bool held_ = false;
    int slot_ = -1;
    int row_ = -1, column_ = -1;  // the landing place; kept between shapes
};
