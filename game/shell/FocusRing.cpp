/*
 * Lays its object over the focused one, hiding it by zero alpha when no focus is shown. The focus
 * callback starts the following, and updates are then wanted only while there is something to
 * follow. That callback is assigned, not added, so one enabled ring at a time can hold it.
 */
#include "game/shell/FocusRing.hpp"

#include <cmath>

#include "engine/input.hpp"

void FocusRing::OnEnable() {
    eng::InputSystem::instance().onFocusChanged = [this] { follow(); };
    follow();
}

void FocusRing::OnDisable() {
    eng::InputSystem::instance().onFocusChanged = nullptr;
    setWantsUpdate(false);
}

void FocusRing::Update() { follow(); }

void FocusRing::follow() {
    auto& input = eng::InputSystem::instance();
    eng::Object* f = input.focusShown() ? input.focused() : nullptr;
    eng::Image* img = object().image();
    setWantsUpdate(f != nullptr);
    if (!img) return;
    if (!f) {
        if (img->color().a != 0) img->setColor({1, 1, 1, 0});
        return;
    }
    const eng::Vec2 ws = f->worldScale();
    // Absolute values keep a mirrored object's size positive: width 100 at scale -2 with padding
    // 22 gives 244.
    const eng::Vec2 size{std::fabs(f->size().x * ws.x) + 2 * padding, std::fabs(f->size().y * ws.y) + 2 * padding};
    const eng::Vec2 at = f->worldPosition();
    if (object().worldPosition().x != at.x || object().worldPosition().y != at.y) object().setWorldPosition(at);
    if (object().size().x != size.x || object().size().y != size.y) object().setSize(size);
    if (img->color().a != 1) img->setColor(eng::kWhite);
}
