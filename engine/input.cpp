// Pointer routing in the manner of a UI event system: the topmost touchable image under
// the pointer is the target; each event goes to the first handler on it or its parents.
#include "engine/input.hpp"

#include <algorithm>

#include "engine/components.hpp"
#include "engine/textfield.hpp"

namespace eng {

Vec2 Camera::ScreenToWorldPoint(Vec2 s) { return {s.x - kCanvasWidth / 2, kCanvasHeight / 2 - s.y}; }
Vec2 Camera::WorldToScreenPoint(Vec2 w) { return {w.x + kCanvasWidth / 2, kCanvasHeight / 2 - w.y}; }

namespace {
template <class H>
std::pair<Object*, H*> handlerUp(Object* o) {
    for (; o; o = o->parent()) {
        if (o->destroyed()) return {nullptr, nullptr};
        for (auto& c : o->components())
            if (auto* h = dynamic_cast<H*>(c.get())) return {o, h};
    }
    return {nullptr, nullptr};
}
template <class H>
H* handlerOn(Object* o) {
    if (!o || o->destroyed()) return nullptr;
    for (auto& c : o->components())
        if (auto* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}
}  // namespace

InputSystem& InputSystem::instance() {
    static InputSystem s;
    return s;
}

void InputSystem::Attach(Scene& s) {
    s.inputDispatcher = [this](Scene& sc, const FrameInput& in) { Dispatch(sc, in); };
}

void InputSystem::Reset() {
    down_ = dragging_ = back_ = false;
    clicksEnabled = true;
    press_.reset();
    drag_.reset();
    click_.reset();
    back_handlers_.clear();
}

PointerEventData InputSystem::data(Vec2 p) {
    PointerEventData d;
    d.position = p;
    d.worldPosition = Camera::ScreenToWorldPoint(p);
    d.pointerCurrentRaycast = RaycastUI(d.worldPosition);
    d.pointerPress = press_.get();
    return d;
}

void InputSystem::Dispatch(Scene& s, const FrameInput& in) {
    back_ = in.backKey;
    for (const auto& e : in.pointer) {
        switch (e.kind) {
            case PointerInput::Down: down(s, e.position); break;
            case PointerInput::Move: move(s, e.position); break;
            case PointerInput::Up: up(s, e.position); break;
        }
    }
    // A wheel turns what scrolls under the pointer (the topmost scroll handler there).
    if (in.wheel != 0) {
        auto d = data(in.wheelAt);
        d.scrollDelta = in.wheel;
        if (IScrollHandler* sh = handlerUp<IScrollHandler>(d.pointerCurrentRaycast).second) sh->OnScroll(d);
    }
    // The frame's typing goes to the field that has the keyboard.
    if (InputField* f = InputField::focused(); f && (!in.text.empty() || in.backspaces > 0 || in.submit))
        f->Type(in.text, in.backspaces, in.submit);
    if (in.backKey) {
        auto handlers = back_handlers_;
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
            if (it->fn && it->fn()) break;
    }
}

void InputSystem::down(Scene&, Vec2 p) {
    if (down_) return;  // one pointer at a time
    pointer_ = p;
    pressPos_ = p;
    down_ = true;
    dragging_ = false;
    auto d = data(p);
    auto [po, ph] = handlerUp<IPointerDownHandler>(d.pointerCurrentRaycast);
    press_ = po;
    click_ = handlerUp<IPointerClickHandler>(d.pointerCurrentRaycast).first;
    drag_ = handlerUp<IDragHandler>(d.pointerCurrentRaycast).first;
    if (!press_) press_ = click_;
    d.pointerPress = press_.get();
    // A press anywhere but on the field that has the keyboard ends its editing.
    if (InputField* f = InputField::focused(); f && click_.get() != f->gameObject()) f->Type("", 0, true);
    if (ph) ph->OnPointerDown(d);
}

void InputSystem::move(Scene&, Vec2 p) {
    pointer_ = p;
    if (!down_) return;
    // Drag handlers work from the pointer position; the hit test under a moving pointer
    // is not needed, and it is the costly part of an event.
    PointerEventData d;
    d.position = p;
    d.worldPosition = Camera::ScreenToWorldPoint(p);
    d.pointerPress = press_.get();
    if (!dragging_) {
        if ((p - pressPos_).length() < dragThreshold) return;
        dragging_ = true;
        if (auto* h = handlerOn<IBeginDragHandler>(drag_.get())) h->OnBeginDrag(d);
    }
    if (auto* h = handlerOn<IDragHandler>(drag_.get())) h->OnDrag(d);
}

void InputSystem::up(Scene&, Vec2 p) {
    if (!down_) return;
    pointer_ = p;
    down_ = false;
    PointerEventData d;
    d.position = p;
    d.worldPosition = Camera::ScreenToWorldPoint(p);
    d.pointerPress = press_.get();
    if (click_) d.pointerCurrentRaycast = RaycastUI(d.worldPosition);  // a click needs the object under the pointer
    if (auto* h = handlerOn<IPointerUpHandler>(press_.get())) h->OnPointerUp(d);
    if (click_ && clicksEnabled) {
        auto [co, ch] = handlerUp<IPointerClickHandler>(d.pointerCurrentRaycast);
        if (co && co == click_.get() && ch) ch->OnPointerClick(d);
    }
    if (dragging_)
        if (auto* h = handlerOn<IEndDragHandler>(drag_.get())) h->OnEndDrag(d);
    dragging_ = false;
    press_.reset();
    drag_.reset();
    click_.reset();
}

int InputSystem::AddBackHandler(BackHandler h) {
    back_handlers_.push_back({nextBackId_, std::move(h)});
    return nextBackId_++;
}
void InputSystem::RemoveBackHandler(int id) {
    back_handlers_.erase(std::remove_if(back_handlers_.begin(), back_handlers_.end(),
                                        [id](auto& b) { return b.id == id; }),
                         back_handlers_.end());
}

}  // namespace eng
