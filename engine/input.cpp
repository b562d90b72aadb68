// Pointer routing in the manner of a UI event system: the topmost touchable image under
// the pointer is the target; each event goes to the first handler on it or its parents.
#include "engine/input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/components.hpp"
#include "engine/textfield.hpp"

namespace eng {

// The canvas centre becomes the origin and y is flipped: screen (540, 960) gives world (0, 0) and
// screen (0, 0) gives (-540, 960). WorldToScreenPoint is the exact inverse, which Tap relies on to
// aim at an object.
Vec2 Camera::ScreenToWorldPoint(Vec2 s) { return {s.x - kCanvasWidth / 2, kCanvasHeight / 2 - s.y}; }
Vec2 Camera::WorldToScreenPoint(Vec2 w) { return {w.x + kCanvasWidth / 2, kCanvasHeight / 2 - w.y}; }

namespace {
// Climbs from `o` to the nearest object with a component that implements H and returns both. A
// null `o` gives a null pair, and so does a destroyed object met on the way: it ends the search
// instead of being stepped over.
template <class H>
std::pair<Object*, H*> handlerUp(Object* o) {
    for (; o; o = o->parent()) {
        if (o->destroyed()) return {nullptr, nullptr};
        for (auto& c : o->components())
            if (auto* h = dynamic_cast<H*>(c.get())) return {o, h};
    }
    return {nullptr, nullptr};
}
// Looks on `o` alone, without climbing, because its callers pass a target already chosen at the
// press. That target may have been destroyed since, hence the check.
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
    // The lambda holds a bare `this`, so this InputSystem must outlive the scene's use of the
    // dispatcher.
    s.inputDispatcher = [this](Scene& sc, const FrameInput& in) { Dispatch(sc, in); };
}

// Drops a press in progress without sending pointer-up or end-drag. The last pointer position, the
// drag threshold and the id counters stay, so an id handed out before a reset cannot remove a
// handler added after it.
void InputSystem::Reset() {
    down_ = dragging_ = back_ = false;
    clicksEnabled = true;
    press_.reset();
    drag_.reset();
    click_.reset();
    back_handlers_.clear();
    key_handlers_.clear();
    focus_.reset();
    focusShown_ = false;
    onFocusChanged = nullptr;
}

// Runs the hit test at `p`. The press target it copies is the one held at the time of the call, so
// down() must set that field again once it has picked a new one.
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
    // Events run in the order they came, so a Down and an Up within one frame still make a whole
    // tap.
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
    // The frame's typing goes to the field that has the keyboard; while one has it, the
    // keys are its own and move no focus.
    const bool typing = InputField::focused() != nullptr;
    // `typing` was read before this call, so if the submit ends the editing here, the same Return
    // is still skipped by the key loop below and taps nothing.
    if (InputField* f = InputField::focused(); f && (!in.text.empty() || in.backspaces > 0 || in.submit))
        f->Type(in.text, in.backspaces, in.submit);
    for (const KeyPress& k : in.keys) {
        if (typing) continue;
        // Iterating over a copy lets a handler add or remove handlers while it runs; a change
        // takes effect from the next key.
        auto handlers = key_handlers_;
        bool eaten = false;
        for (auto it = handlers.rbegin(); it != handlers.rend() && !eaten; ++it) eaten = it->fn && it->fn(k);
        if (eaten) {
            if (k.name == "Escape" || k.name == "AC Back") back_ = false;
            continue;
        }
        navigate(k);
    }
    // An Escape pressed while a field has the keyboard skips the key handlers above, but leaves
    // the flag set and so still reaches these listeners.
    if (back_) {
        auto handlers = back_handlers_;
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
            if (it->fn && it->fn()) break;
    }
}

void InputSystem::down(Scene&, Vec2 p) {
    if (down_) return;  // one pointer at a time
    if (focusShown_) {
        focusShown_ = false;
        if (onFocusChanged) onFocusChanged();
    }
    pointer_ = p;
    pressPos_ = p;
    down_ = true;
    dragging_ = false;
    auto d = data(p);
    // Press, click and drag targets are sought separately and may be different objects: on a
    // button inside a list, the click can belong to the button and the drag to the list.
    auto [po, ph] = handlerUp<IPointerDownHandler>(d.pointerCurrentRaycast);
    press_ = po;
    click_ = handlerUp<IPointerClickHandler>(d.pointerCurrentRaycast).first;
    drag_ = handlerUp<IDragHandler>(d.pointerCurrentRaycast).first;
    // Without a pointer-down handler the click target stands in, so the later events of this press
    // still name an object and up() can look there for a pointer-up handler.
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
        // The distance is measured from the press, not from the last move. With the default
        // threshold of 10, a move by (6, 8) has length 10 and starts the drag. The same event then
        // goes on to OnDrag below.
        if ((p - pressPos_).length() < dragThreshold) return;
        dragging_ = true;
        if (auto* h = handlerOn<IBeginDragHandler>(drag_.get())) h->OnBeginDrag(d);
    }
    if (auto* h = handlerOn<IDragHandler>(drag_.get())) h->OnDrag(d);
}

void InputSystem::up(Scene&, Vec2 p) {
    if (!down_) return;
    pointer_ = p;
    // Cleared before any handler runs, so handlers of the release see pointerDown() as false.
    down_ = false;
    PointerEventData d;
    d.position = p;
    d.worldPosition = Camera::ScreenToWorldPoint(p);
    d.pointerPress = press_.get();
    if (click_) d.pointerCurrentRaycast = RaycastUI(d.worldPosition);  // a click needs the object under the pointer
    if (auto* h = handlerOn<IPointerUpHandler>(press_.get())) h->OnPointerUp(d);
    if (click_ && clicksEnabled) {
        auto [co, ch] = handlerUp<IPointerClickHandler>(d.pointerCurrentRaycast);
        // The release must resolve to the same click target as the press, so sliding off a button
        // cancels the click, while releasing over another child of that button still counts.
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
    back_handlers_.erase(
        std::remove_if(back_handlers_.begin(), back_handlers_.end(), [id](auto& b) { return b.id == id; }),
        back_handlers_.end());
}

// Key ids have their own counter, so a key handler and a back handler can share a number; each
// must be removed through its own function.
int InputSystem::AddKeyHandler(KeyHandler h) {
    key_handlers_.push_back({nextKeyId_, std::move(h)});
    return nextKeyId_++;
}
void InputSystem::RemoveKeyHandler(int id) {
    key_handlers_.erase(
        std::remove_if(key_handlers_.begin(), key_handlers_.end(), [id](auto& k) { return k.id == id; }),
        key_handlers_.end());
}

// ---------------------------------------------------------------- focus -------------

namespace {
// A tap at the centre of `o` would reach it: the topmost touchable image there is `o`
// or one of its children whose tap `o` handles.
bool reachable(Object* o) {
    Object* hit = RaycastUI(o->worldPosition());
    return hit && handlerUp<IPointerClickHandler>(hit).first == o;
}
// The first Button or InputField in component order decides; a Button that is not interactable
// refuses the focus at once.
bool takesFocus(Object* o) {
    for (auto& c : o->components()) {
        if (auto* b = dynamic_cast<Button*>(c.get())) return b->interactable;
        if (dynamic_cast<InputField*>(c.get())) return true;
    }
    return false;
}
// A destroyed or inactive object cuts off its whole subtree. One that merely takes no focus does
// not: its children are still searched.
void collect(Object* o, std::vector<Object*>& out) {
    if (o->destroyed() || !o->activeSelf()) return;
    if (takesFocus(o) && reachable(o)) out.push_back(o);
    for (auto& c : o->children()) collect(c.get(), out);
}
}  // namespace

// An inactive target reads as no focus, but focus_ is kept, so the object has the focus again if
// it becomes active.
Object* InputSystem::focused() const {
    Object* o = focus_.get();
    return o && !o->destroyed() && o->activeInHierarchy() ? o : nullptr;
}

void InputSystem::SetFocus(Object* o) {
    focus_ = o;
    focusShown_ = o != nullptr;
    if (onFocusChanged) onFocusChanged();
}

std::vector<Object*> InputSystem::Focusables() const {
    std::vector<Object*> out;
    for (auto& r : Scene::current().roots()) collect(r.get(), out);
    // Reading order: rows from the top (within half a button's height), then left to right.
    std::stable_sort(out.begin(), out.end(), [](Object* a, Object* b) {
        Vec2 p = a->worldPosition(), q = b->worldPosition();
        if (std::fabs(p.y - q.y) > 30) return p.y > q.y;
        return p.x < q.x;
    });
    return out;
}

bool InputSystem::MoveFocus(int step) {
    std::vector<Object*> all = Focusables();
    if (all.empty()) return false;
    auto at = std::find(all.begin(), all.end(), focused());
    long n = static_cast<long>(all.size()), i;
    // With no focus in the list, a forward step starts at the first and a backward one at the
    // last. Otherwise the double modulo keeps the index in range for negative steps: from 0 of 5,
    // step -1 gives (-1 % 5 + 5) % 5 = 4.
    if (at == all.end()) i = step > 0 ? 0 : n - 1;
    else i = (((at - all.begin()) + step) % n + n) % n;
    SetFocus(all[static_cast<size_t>(i)]);
    return true;
}

bool InputSystem::MoveFocus(Vec2 dir) {
    std::vector<Object*> all = Focusables();
    if (all.empty()) return false;
    Object* from = focused();
    if (!from || std::find(all.begin(), all.end(), from) == all.end()) {
        SetFocus(all.front());
        return true;
    }
    const Vec2 p = from->worldPosition();
    Object* best = nullptr;
    float bestScore = 0;
    for (Object* o : all) {
        if (o == from) continue;
        const Vec2 d = o->worldPosition() - p;
        // For a unit axis `dir`, `along` is the distance ahead and `across` the distance to the
        // side. Candidates less than one unit ahead are dropped.
        const float along = d.x * dir.x + d.y * dir.y, across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (along < 1) continue;
        // Sideways distance costs double, to favour what lies straight ahead: going right, an
        // offset of (100, 40) scores 180 and loses to (150, 0), which scores 150.
        const float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = o;
            bestScore = score;
        }
    }
    // With nothing that way the focus stays, but setting it again puts it back on view if a
    // pointer press had hidden it.
    SetFocus(best ? best : from);
    return true;
}

void InputSystem::Tap(Object* o) {
    if (!o) return;
    const bool shown = focusShown_;
    Scene& s = Scene::current();
    const Vec2 p = Camera::WorldToScreenPoint(o->worldPosition());
    down(s, p);
    up(s, p);
    focusShown_ = shown;  // a tap by key keeps the focus on view
    if (onFocusChanged) onFocusChanged();
}

bool InputSystem::navigate(const KeyPress& k) {
    if (k.name == "Tab") return MoveFocus(k.shift ? -1 : 1);
    if (k.name == "Left") return MoveFocus(Vec2{-1, 0});
    if (k.name == "Right") return MoveFocus(Vec2{1, 0});
    if (k.name == "Up") return MoveFocus(Vec2{0, 1});
    if (k.name == "Down") return MoveFocus(Vec2{0, -1});
    if (k.name == "Return" || k.name == "Keypad Enter" || k.name == "Space") {
        // Reachability is tested again because something may have covered the object since it got
        // the focus. focusShown() comes first, as it also ensures that focused() is not null.
        if (!focusShown() || !reachable(focused())) return false;
        Tap(focused());
        return true;
    }
    return false;
}

}  // namespace eng
