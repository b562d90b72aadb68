// The scene: a tree of named objects with components, the frame loop that drives their
// lifecycle, game time with a global time scale, delayed calls and routines.
//
// Positions are layout units of the 1080x1920 portrait canvas, origin at its centre, y up.
// Objects are owned by their parent; the scene owns the roots. Anything that must refer to
// an object across frames holds a Ref (a weak handle that reads as null once the object is
// gone). Destroy takes effect at the end of the frame. Single-threaded by design.
#pragma once
#include <coroutine>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math.hpp"

namespace eng {

class Object;
class Scene;
class Component;
struct PointerEventData;
struct KeptTree;

// An object's id names its slot in the scene's table (the low bits) and, above them, a
// serial number no other object of the process has had: a handle's liveness check is an
// index and a compare, and an id never comes back for another object.
using ObjectId = std::uint64_t;

// How a component of one type is copied (for kept trees, Scene::Keep): null for a type
// that cannot be copied.
struct ComponentOps {
    std::unique_ptr<Component> (*clone)(const Component&);
    void (*assign)(Component& to, const Component& from);
};

// Base of every behaviour attached to an object. The hooks follow the order of a frame:
// Awake when added, Start before the first Update, OnEnable / OnDisable when the object
// is shown / hidden in the hierarchy, Update every frame while shown, OnDestroy when the
// object goes, and the app's background / foreground / quit notices.
class Component {
public:
    virtual ~Component() = default;
    Object& object() const { return *object_; }
    Object* gameObject() const { return object_; }
    Scene& scene() const;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Update() {}
    // For a component that updates: unscaled seconds from now during which its Update
    // would do nothing (0, the default: it works every frame). A main loop that sleeps
    // while the game is idle asks it through Scene::idleFor.
    virtual double idleFor() const { return 0; }
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Delayed calls by name, owned by this component (they die with its object).
    void Invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Routines owned by this component; see Routine below.
    struct Routine;
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    // Only components that ask for it get Update calls; most components never do.
    void setWantsUpdate(bool on);
    bool wantsUpdate() const { return wantsUpdate_; }

protected:
    // Components that implement Update call this in their constructor.
    explicit Component(bool updates = false) : wantsUpdate_(updates) {}
    Component(const Component&) = default;
    Component& operator=(const Component&) = default;

private:
    friend class Object;
    friend class Scene;
    Object* object_ = nullptr;
    const ComponentOps* ops_ = nullptr;
    std::uint64_t born_ = 0;  // the order components were added in, over the process
    bool started_ = false;
    bool wantsUpdate_ = false;
    // In the update order: it holds a place (updateSeq_) from when it first asks for
    // Update until an update pass finds it no longer asking (at dropPass_).
    bool inUpdateList_ = false;
    bool running_ = false;  // in the scene's list of the components that update now
    std::uint64_t updateSeq_ = 0;
    long dropPass_ = 0;
};

// Optional pointer handlers; the input system looks for them on the touched object and
// then up its parents, as a touch bubbles up the screen tree.
struct PointerEventData {
    Vec2 position;                            // canvas pixels, x right, y down (1080 x 1920)
    Vec2 worldPosition;                       // layout units, origin at the canvas centre, y up
    Object* pointerCurrentRaycast = nullptr;  // topmost touchable object under the pointer
    Object* pointerPress = nullptr;
    float scrollDelta = 0;  // a wheel's turn: notches, positive away from the player
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData&) = 0;
};

class Object {
public:
    explicit Object(std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    std::string tag;
    std::string layer;

    // Shown / hidden.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    bool destroyed() const { return destroyed_; }

    // Tree.
    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Object* child(int i) const;
    Object* Find(const std::string& path) const;  // direct or nested child by name, "a/b" paths too
    Object* FindDeep(const std::string& name);    // this object or any descendant
    void SetParent(Object* newParent, bool worldPositionStays = false);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    void SetSiblingIndex(int index);  // clamped to the siblings' range
    int siblingIndex() const;
    // Drawn in another object's place: this object and all below it are drawn right after
    // `place` and all below it, instead of where they sit in the tree, while `place` is
    // alive (hidden while `place` is hidden); once `place` is gone, or after
    // DrawAfter(nullptr), in their own place again. Only the drawing moves: the position,
    // touches and the order of the tree stay the tree's.
    void DrawAfter(Object* place);
    Object* drawPlace() const;                                           // null when none or gone
    const std::vector<ObjectId>& drawnAfter() const { return guests_; }  // drawn after this one
    void collectTree(std::vector<Object*>& out);                         // this object and all below it, depth first

    // Rect transform: position relative to the parent's origin, size, scale.
    Vec2 localPosition() const { return localPos_; }
    void setLocalPosition(Vec2 p);
    Vec2 localScale() const { return localScale_; }
    void setLocalScale(Vec2 s);
    void setLocalScale(float s) { setLocalScale(Vec2{s, s}); }
    Vec2 size() const { return size_; }
    void setSize(Vec2 s);
    Vec2 worldPosition() const;
    void setWorldPosition(Vec2 p);
    Vec2 worldScale() const;
    float rotation = 0;  // degrees, counter-clockwise; used by effects only

    // Components.
    template <class T, class... A>
    T* Add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        static_cast<Component*>(raw)->ops_ = opsOf<T>();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetInChildren() {
        std::vector<Object*> all;
        collectTree(all);
        for (auto* o : all)
            if (auto* t = o->Get<T>()) return t;
        return nullptr;
    }
    template <class T>
    T* GetInParent() {
        for (Object* o = this; o; o = o->parent_)
            if (auto* t = o->Get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    class Image* image() const {
        return image_;
    }  // the object's image, if it has one

private:
    friend class Scene;
    template <class T>
    static const ComponentOps* opsOf() {
        if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>) {
            static const ComponentOps ops{
                [](const Component& c) -> std::unique_ptr<Component> {
                    return std::make_unique<T>(static_cast<const T&>(c));
                },
                [](Component& to, const Component& from) { static_cast<T&>(to) = static_cast<const T&>(from); }};
            return &ops;
        } else {
            return nullptr;
        }
    }
    class Image* image_ = nullptr;
    std::unique_ptr<KeptTree> kept_;  // set by Scene::Keep on the root of a kept tree
    void attach(std::unique_ptr<Component> c);
    void markDirty() const;
    void propagateActive(bool wasActive);

    ObjectId id_;
    // Never the same for two objects of a run, unlike an address, which a new object may
    // take once an old one is freed: a kept tree knows its children by it.
    std::uint64_t serial_;
    std::string name_;
    bool active_ = true;
    bool destroyed_ = false;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    ObjectId drawPlace_ = 0;
    std::vector<ObjectId> guests_;
    Vec2 localPos_{};
    Vec2 localScale_{1, 1};
    Vec2 size_{100, 100};
};

// Weak handle to an object or to a component on one: reads as null once the object has
// been destroyed (or is marked for destruction), never dangles.
namespace detail {
// While a kept tree is built again (Scene::Reuse), the handles copied into it from what
// it was are moved from the ids its objects had to the ones they have now.
struct IdMap {
    std::vector<std::pair<ObjectId, ObjectId>> ids;  // then, now
    ObjectId map(ObjectId id) const {
        for (const auto& [then, now] : ids)
            if (then == id) return now;
        return id;
    }
};
inline const IdMap* g_rebind = nullptr;
inline ObjectId rebound(ObjectId id) { return g_rebind && id ? g_rebind->map(id) : id; }
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p);  // NOLINT: implicit by design, like a plain pointer
    Ref(const Ref& o) : ptr_(o.ptr_), id_(detail::rebound(o.id_)) {}
    Ref& operator=(const Ref& o) {
        ptr_ = o.ptr_;
        id_ = detail::rebound(o.id_);
        return *this;
    }
    T* get() const;
    // Reads like the pointer it stands for, null once the object is gone, so a field or
    // a static instance can be a Ref without changing the code that uses it.
    operator T*() const { return get(); }  // NOLINT: implicit by design
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    bool operator==(T* p) const { return get() == p; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    void reset() {
        ptr_ = nullptr;
        id_ = 0;
    }

private:
    T* checked() const;
    T* ptr_ = nullptr;
    ObjectId id_ = 0;
};

// A routine is a C++20 coroutine that belongs to a component: `co_await Wait(0.1f);`
// waits that much game time, `co_await NextFrame();` waits one frame, `co_await
// WaitUntil(pred)` polls once a frame. It dies with its object.
struct Component::Routine {
    struct promise_type {
        double wakeAt = 0;   // game time at which to resume
        long wakeFrame = 0;  // frame number at which to resume
        std::function<bool()> until;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Routine& operator=(Routine&& o) noexcept {
        std::swap(handle, o.handle);
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    std::coroutine_handle<promise_type> handle;
};
using Routine = Component::Routine;

struct WaitAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};
struct UntilAwaiter {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};
inline WaitAwaiter Wait(double seconds) { return {seconds}; }
inline NextFrameAwaiter NextFrame() { return {}; }
inline UntilAwaiter WaitUntil(std::function<bool()> pred) { return {std::move(pred)}; }

// One frame's input from the backend.
struct PointerInput {
    enum Kind { Down, Move, Up } kind;
    Vec2 position;  // canvas pixels, x right, y down
};
// A key pressed: its SDL name ("Left", "Return", "1", "Tab"; engine/keys.hpp) and
// whether Shift was held.
struct KeyPress {
    std::string name;
    bool shift = false;
};

struct FrameInput {
    std::vector<PointerInput> pointer;
    bool backKey = false;
    // A mouse wheel turned this frame (notches, positive away from the player) over the
    // canvas point `wheelAt`; 0 none.
    float wheel = 0;
    Vec2 wheelAt{};
    // The keys pressed this frame, in order (the back key's Escape among them).
    std::vector<KeyPress> keys;
    // Typing, for the text field that has the keyboard: the text typed this frame
    // (UTF-8), then the backspaces, then the end of editing (Enter).
    std::string text;
    int backspaces = 0;
    bool submit = false;
    // The app's state notice of this frame, as a phone sends it: -1 it went to the
    // background, +1 it came back to the foreground, 0 none.
    int appState = 0;
};

// Hooks the engine's own systems (tweens, input, effects) plug into the frame.
struct FrameSystem {
    virtual ~FrameSystem() = default;
    virtual void Tick(Scene&) = 0;
    virtual void Clear() {}
    // Unscaled seconds from now during which this system has nothing to do (0: it works
    // every frame; infinity: nothing pending). Systems that do not say work every frame.
    virtual double idleFor(const Scene&) const { return 0; }
};

class Scene {
public:
    Scene();
    ~Scene();

    // --- objects -----------------------------------------------------------------
    Object* Create(const std::string& name, Object* parent = nullptr);
    void Destroy(Object* o);  // takes effect at the end of the frame
    void Destroy(Object* o, float delaySeconds);
    void DestroyImmediate(Object* o);
    Object* Find(const std::string& name) const;     // first shown object of that name
    Object* FindAny(const std::string& name) const;  // shown or hidden
    Object* FindWithTag(const std::string& tag) const;
    std::vector<Object*> FindAllWithTag(const std::string& tag) const;
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // Live, not destroyed; null otherwise.
    Object* lookup(ObjectId id) const {
        const auto i = static_cast<std::size_t>(id & kSlotMask);
        if (i >= slots_.size()) return nullptr;
        const Slot& s = slots_[i];
        return s.id == id && !s.dead ? s.obj : nullptr;
    }
    // Removes every object and every pending call; time keeps running.
    void Clear();

    // --- kept trees ----------------------------------------------------------------
    // A tree built often the same way (a board's cell) can be kept when it is destroyed
    // and built again from what it was, instead of being freed and made anew. Keep takes
    // its picture now (objects, their order and fields, a copy of every component; false,
    // and nothing kept, when a component cannot be copied). When the tree is destroyed it
    // goes through all a destroy does (its handles read as null for good, OnDisable,
    // OnDestroy, its calls and routines stopped) but is put aside under `kind` instead of
    // freed. Reuse puts the last one aside under `kind` back as it was in that picture,
    // under `parent`, with new ids, the handles among its own objects following them: its
    // components are added again in the order they were first (Awake, then as when added:
    // OnEnable where shown, Start on the next pass, a new place in the update order).
    // Children added since are dropped; a tree that lost one of its own children or
    // gained a component is freed instead. Null when none is kept. Clear frees them.
    bool Keep(Object* root, const std::string& kind);
    Object* Reuse(const std::string& kind, Object* parent);
    std::size_t keptCount(const std::string& kind) const;

    // --- time --------------------------------------------------------------------
    double time() const { return time_; }  // game time, scaled
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    long frameCount() const { return frame_; }
    int targetFrameRate = 60;

    // --- frame -------------------------------------------------------------------
    // One frame: time advances by dt (scaled by the time scale), the frame's input is
    // dispatched, then Start, Update, delayed calls, routines and the engine systems
    // run, and the objects destroyed during the frame go.
    void Tick(float dt, const FrameInput& input = {});
    void AddSystem(FrameSystem* s) { systems_.push_back(s); }
    void RemoveSystem(FrameSystem* s);
    std::function<void(Scene&, const FrameInput&)> inputDispatcher;
    // Unscaled seconds from now before any frame can do something: 0 when a component
    // updates, a routine waits for a frame or a condition, a tween runs or a start is
    // pending; otherwise the time to the next delayed call, routine wait or system's
    // work (infinity when nothing is pending). The window sleeps that long when idle.
    double idleFor() const;

    // --- app lifecycle -------------------------------------------------------------
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();
    bool quitRequested = false;

    // --- redraw tracking -----------------------------------------------------------
    // Every change that can alter the picture bumps the revision; the main loop draws a
    // frame only when it moved.
    std::uint64_t revision() const { return revision_; }
    void markDirty() { ++revision_; }

    // --- internals used by components ----------------------------------------------
    void invoke(Component* owner, const std::string& name, double delay, std::function<void()> fn);
    void cancelInvoke(const Component* owner, const std::string* name);
    bool isInvoking(const Component* owner, const std::string& name) const;
    void startRoutine(Component* owner, Routine r);
    void stopRoutines(const Component* owner);
    void registerObject(Object* o);
    void unregisterObject(Object* o);
    void componentAdded(Component* c);
    void componentEnabled(Component* c, bool on);
    void updateListChanged(Component* c);
    // Brings the component's place in the list of the components that update now in
    // line with its state (wants updates, started, shown, not destroyed).
    void syncUpdate(Component* c);
    void wantsUpdateChanged(Component* c);

    static Scene& current();        // the scene the game runs in (one per process)
    static Scene* currentOrNull();  // null while there is none
    static void setCurrent(Scene* s);

private:
    struct Delayed {
        ObjectId owner;
        const Component* comp;
        std::string name;
        double due;
        std::function<void()> fn;
        std::uint64_t seq;
        bool cancelled = false;
    };
    struct RoutineSlot {
        ObjectId owner;
        const Component* comp;
        std::coroutine_handle<Routine::promise_type> h;
        bool dead = false;
    };
    void resume(RoutineSlot& slot);
    void runStarts();
    void flushDestroyed();
    void destroyTree(Object* o);
    void collectAll(std::vector<Object*>& out) const;
    void broadcast(const std::function<void(Component&)>& tell);
    void markDestroyed(Object* o);
    Object* slotObject(ObjectId id) const;  // registered, destroyed or not
    void putAside(const std::vector<Object*>& all, Object* root);
    bool restore(Object& root);

    static constexpr int kSlotBits = 24;
    static constexpr ObjectId kSlotMask = (ObjectId{1} << kSlotBits) - 1;
    struct Slot {
        ObjectId id = 0;
        Object* obj = nullptr;
        bool dead = false;  // destroyed, going at the end of the frame
    };
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<std::pair<std::string, std::vector<std::unique_ptr<Object>>>> kept_;  // by kind
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Component*> pendingStart_;
    // The components that update now (want updates, started, shown, not destroyed), in
    // the order they first asked for updates; kept as that changes, not found each frame.
    std::vector<Component*> running_;
    bool runningChanged_ = false;
    std::uint64_t nextUpdateSeq_ = 1;
    long updatePass_ = 0;  // update passes begun
    bool inUpdatePass_ = false;
    std::uint64_t updateCursor_ = 0;  // the place the update pass has reached
    std::uint64_t passEnd_ = 0;       // places from here on were taken during the pass
    std::vector<ObjectId> destroyQueue_;
    std::vector<Delayed> delayed_;
    std::vector<RoutineSlot> routines_;
    std::vector<FrameSystem*> systems_;
    std::uint64_t delaySeq_ = 0;
    double time_ = 0, unscaledTime_ = 0;
    float deltaTime_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
    long frame_ = 0;
    std::uint64_t revision_ = 1;
    bool inTick_ = false;
};

inline Scene& Component::scene() const { return Scene::current(); }

template <class T>
Ref<T>::Ref(T* p) : ptr_(p) {
    if (!p) return;
    if constexpr (std::is_same_v<T, Object>) id_ = p->id();
    else id_ = p->gameObject()->id();
}
template <class T>
T* Ref<T>::get() const {
    if (!ptr_) return nullptr;
    // Without a scene nothing is alive: the object was in a scene that is gone.
    Scene* sc = Scene::currentOrNull();
    return sc && sc->lookup(id_) ? ptr_ : nullptr;
}
template <class T>
T* Ref<T>::checked() const {
    T* p = get();
    if (!p) {
        std::fprintf(stderr, "Ref: used an object that is gone (test the handle before using it)\n");
        std::abort();
    }
    return p;
}

}  // namespace eng
