// The input gate. While it is closed the scene's pointer presses are not dispatched (the
// UI input dispatcher is off) and a release clicks nothing; moves and releases still
// reach their handlers so that a drag in progress ends cleanly. The back key goes
// through the gate like a gated button (StackManager::OnBackKey). One re-enable timer at
// most, on real time.
#include "game/shell/stack/InputManager.hpp"

#include <algorithm>
#include <limits>

#include "engine/input.hpp"

eng::Ref<InputManager> InputManager::instance;
bool InputManager::isTouchAvailable = true;
std::vector<std::function<void()>> InputManager::OnBackButtonPressedEvent;

namespace {
bool g_dispatcherOn = true;
}

void InputManager::Awake() {
    instance = this;
    isTouchAvailable = true;
    g_dispatcherOn = true;
    auto& sc = scene();
    auto inner = sc.inputDispatcher;
    sc.inputDispatcher = [inner](eng::Scene& s, const eng::FrameInput& in) {
        if (!inner) return;
        if (g_dispatcherOn) {
            inner(s, in);
            return;
        }
        eng::FrameInput kept;
        kept.backKey = in.backKey;
        for (const auto& p : in.pointer)
            if (p.kind != eng::PointerInput::Down) kept.pointer.push_back(p);
        inner(s, kept);
    };
}

void InputManager::OnDestroy() {
    if (instance == this) instance = nullptr;
    isTouchAvailable = true;
    setDispatcher(true);
}

// Mended: a press made before the gate closed and released after it still clicked (a
// Home held while the back key closed the pause screen went home).
void InputManager::setDispatcher(bool on) {
    g_dispatcherOn = on;
    eng::InputSystem::instance().clicksEnabled = on;
}

void InputManager::restartTimer(float delay) {
    pending_ = true;
    reopenAt_ = scene().unscaledTime() + delay;
}

void InputManager::Update() {
    if (eng::InputSystem::instance().backPressedThisFrame()) {
        auto listeners = OnBackButtonPressedEvent;
        for (auto& fn : listeners)
            if (fn) fn();
    }
    if (pending_ && scene().unscaledTime() + 1e-6 >= reopenAt_) {
        pending_ = false;
        EnableTouch();
    }
}

double InputManager::idleFor() const {
    if (eng::InputSystem::instance().backPressedThisFrame()) return 0;
    if (!pending_) return std::numeric_limits<double>::infinity();
    return std::max(0.0, reopenAt_ - scene().unscaledTime());
}

bool InputManager::canInput(float delay, bool disableOnAvailable) {
    bool was = isTouchAvailable;
    if (was && disableOnAvailable) {
        isTouchAvailable = false;
        setDispatcher(false);
        restartTimer(delay);
    }
    return was;
}

void InputManager::DisableTouch() {
    isTouchAvailable = false;
    setDispatcher(false);
}

void InputManager::DisableTouchForDelay(float delay) {
    DisableTouch();
    restartTimer(delay);
}

void InputManager::EnableTouch() {
    isTouchAvailable = true;
    setDispatcher(true);
}

bool GateInput() { return !InputManager::instance || InputManager::instance->canInput(0.25f, true); }
