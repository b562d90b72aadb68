// Pointer input routed to handlers, the back key, and the camera's screen-to-world.
// Screen points are canvas pixels (1080 x 1920, x right, y down); world points are layout
// units with the origin at the canvas centre and y up.
#pragma once
#include <functional>
#include <vector>

#include "engine/scene.hpp"

namespace eng {

namespace Camera {
Vec2 ScreenToWorldPoint(Vec2 screen);
Vec2 WorldToScreenPoint(Vec2 world);
}  // namespace Camera

class InputSystem {
public:
    static InputSystem& instance();
    // Installs itself as the scene's input dispatcher.
    void Attach(Scene& s);
    void Dispatch(Scene& s, const FrameInput& in);
    void Reset();

    Vec2 pointerPosition() const { return pointer_; }  // screen, last known
    bool pointerDown() const { return down_; }
    // Pixels the pointer must travel before a drag begins.
    float dragThreshold = 10.f;
    // While false a release ends its press (pointer-up and end-drag handlers still run)
    // but clicks nothing: the game's input gate turns it off with the dispatcher.
    bool clicksEnabled = true;

    // Back key listeners, newest first; one that returns true consumes the key.
    using BackHandler = std::function<bool()>;
    int AddBackHandler(BackHandler h);
    void RemoveBackHandler(int id);
    bool backPressedThisFrame() const { return back_; }

    // --- the keyboard ------------------------------------------------------------------
    // Key listeners, newest first; one that returns true consumes the key (a consumed
    // Escape is no back key this frame). Keys nobody consumes move the focus.
    using KeyHandler = std::function<bool(const KeyPress&)>;
    int AddKeyHandler(KeyHandler h);
    void RemoveKeyHandler(int id);
    // The focus: Tab and Shift+Tab go through the buttons and text fields a tap could
    // reach (shown, touchable, not covered), in reading order; the arrows go to the
    // nearest one that way; Return, Keypad Enter or Space taps the focused one at its
    // centre, through the same path as a finger. A press of the pointer hides the focus
    // until the next key that moves it.
    Object* focused() const;
    bool focusShown() const { return focusShown_ && focused(); }
    void SetFocus(Object* o);  // shown at once; null clears it
    std::vector<Object*> Focusables() const;
    bool MoveFocus(int step);  // +1 next, -1 previous, wrapping round
    bool MoveFocus(Vec2 dir);  // the nearest in that direction (world axes, y up)
    void Tap(Object* o);       // pointer down and up at the object's centre
    // Told whenever the focus moves, shows or hides (the game's focus ring follows it).
    std::function<void()> onFocusChanged;

private:
    bool navigate(const KeyPress& k);
    void down(Scene& s, Vec2 p);
    void move(Scene& s, Vec2 p);
    void up(Scene& s, Vec2 p);
    PointerEventData data(Vec2 p);

    Vec2 pointer_{};
    bool down_ = false, dragging_ = false, back_ = false;
    Vec2 pressPos_{};
    Ref<Object> press_, drag_, click_;
    struct Back {
        int id;
        BackHandler fn;
    };
    std::vector<Back> back_handlers_;
    int nextBackId_ = 1;
    struct Key {
        int id;
        KeyHandler fn;
    };
    std::vector<Key> key_handlers_;
    int nextKeyId_ = 1;
    Ref<Object> focus_;
    bool focusShown_ = false;
};

}  // namespace eng
