// The input gate: one flag and one timer for the whole app. A gated button calls
// canInput(0.25f, true) and acts only when it returns true; the first tap closes the
// gate for that long and switches the UI input dispatcher off. The timer counts real
// (unscaled) time, so the gate opens again while a popup holds the game time at 0.
// Depends on the engine's scene (its input dispatcher).
#pragma once
#include <functional>
#include <vector>

#include "engine/scene.hpp"

class InputManager : public eng::Component {
public:
    static eng::Ref<InputManager> instance;
    static bool isTouchAvailable;
    // Raised in every frame in which the back key goes down (nothing listens yet: the back
    // key acts through the stack's back-key handler).
    static std::vector<std::function<void()>> OnBackButtonPressedEvent;
    bool canInput(float delay, bool disableOnAvailable);
    void DisableTouch();
    void DisableTouchForDelay(float delay);
    void EnableTouch();

    InputManager() : eng::Component(true) {}
    void Awake() override;
    void Update() override;
    // A back key comes with the frame's input; otherwise only the gate's timer is due.
    double idleFor() const override;
    void OnDestroy() override;

private:
    void setDispatcher(bool on);
    void restartTimer(float delay);
    bool pending_ = false;
    double reopenAt_ = 0;
};

// Shorthand for every gated button: true when the tap may act (no gate = always).
bool GateInput();
