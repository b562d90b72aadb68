// Scene tree, lifecycle, game time, delayed calls and routines.
#include "engine/scene.hpp"

#include "engine/components.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <limits>

namespace eng {

namespace {
Scene* g_current = nullptr;
ObjectId g_nextSerial = 1;             // of the objects made by every scene of the process
constexpr double kTimeEpsilon = 1e-6;  // waits of 0.1 s must land on the 6th 1/60 s frame

// The routines running right now, innermost last (a routine may start another). One that
// is told to stop while it runs is freed once it next suspends, never under its own feet.
struct RunningRoutine {
    const Component* comp;
    void* frame;
    bool stop;
};
std::vector<RunningRoutine> g_running;
bool isRunning(void* frame) {
    for (auto& r : g_running)
        if (r.frame == frame) return true;
    return false;
}
// Depth of tree destruction under way: a Destroy asked for from an OnDestroy waits for
// the destruction in progress to end instead of freeing objects it is walking.
int g_destroyDepth = 0;
}  // namespace

Scene& Scene::current() {
    assert(g_current && "No scene: create an eng::Scene before using game objects");
    return *g_current;
}
Scene* Scene::currentOrNull() { return g_current; }
void Scene::setCurrent(Scene* s) { g_current = s; }

// ---------------------------------------------------------------- Component ---------

void Component::Invoke(const std::string& name, float delaySeconds, std::function<void()> fn) {
    scene().invoke(this, name, delaySeconds, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { scene().cancelInvoke(this, &name); }
void Component::CancelInvoke() { scene().cancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return scene().isInvoking(this, name); }
void Component::StartCoroutine(Routine routine) { scene().startRoutine(this, std::move(routine)); }
void Component::StopAllCoroutines() { scene().stopRoutines(this); }
void Component::setWantsUpdate(bool on) {
    if (on == wantsUpdate_) return;
    wantsUpdate_ = on;
    if (object_ && g_current) g_current->wantsUpdateChanged(this);
}

// ---------------------------------------------------------------- Object ------------

// The picture of a kept tree (Scene::Keep): its objects from the root down, each with its
// fields, its children in order and a copy of each of its components.
struct KeptTree {
    std::string kind;
    struct Node {
        Object* o;
        ObjectId id;  // when the picture was taken
        std::string name, tag, layer;
        bool active;
        Vec2 pos, scale, size;
        float rotation;
        std::vector<Object*> children;
        std::vector<std::uint64_t> childSerials;  // the children's, in the same order
        std::vector<std::unique_ptr<Component>> components;
    };
    std::vector<Node> nodes;
};

namespace {
std::uint64_t g_madeObjects = 0;
}

Object::Object(std::string name) : id_(0), serial_(++g_madeObjects), name_(std::move(name)) {}
Object::~Object() = default;

bool Object::activeInHierarchy() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void Object::markDirty() const {
    if (g_current) g_current->markDirty();
}

void Object::propagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive || !g_current) return;
    if (children_.empty()) {            // most objects: no tree to walk
        size_t n = components_.size();  // one added by OnEnable is told on its own
        for (size_t i = 0; i < n && i < components_.size() && !destroyed_; ++i)
            g_current->componentEnabled(components_[i].get(), now);
        return;
    }
    // Only objects whose own flag is on follow their parent: a hidden child stays hidden
    // and hears nothing, and neither does anything below it.
    std::vector<Object*> all;
    std::vector<Object*> stack{this};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        all.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            if ((*it)->active_) stack.push_back(it->get());
    }
    for (Object* o : all) {
        if (o->destroyed_) continue;
        size_t n = o->components_.size();  // one added by OnEnable is told on its own
        for (size_t i = 0; i < n && i < o->components_.size(); ++i)
            g_current->componentEnabled(o->components_[i].get(), now);
    }
}

void Object::SetActive(bool on) {
    if (active_ == on) return;
    bool was = activeInHierarchy();
    active_ = on;
    markDirty();
    propagateActive(was);
}

Object* Object::child(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

Object* Object::Find(const std::string& path) const {
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& c : children_) {
        if (c->destroyed_ || c->name_ != head) continue;
        if (slash == std::string::npos) return c.get();
        if (Object* r = c->Find(path.substr(slash + 1))) return r;
    }
    if (slash == std::string::npos) {
        for (auto& c : children_)
            if (!c->destroyed_)
                if (Object* r = c->Find(path)) return r;
    }
    return nullptr;
}

Object* Object::FindDeep(const std::string& name) {
    if (name_ == name && !destroyed_) return this;
    return Find(name);
}

void Object::collectTree(std::vector<Object*>& out) {
    out.push_back(this);
    for (auto& c : children_) c->collectTree(out);
}

int Object::siblingIndex() const {
    if (!parent_) {
        auto& r = Scene::current().roots();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

Vec2 Object::worldScale() const {
    Vec2 s = localScale_;
    for (const Object* p = parent_; p; p = p->parent_) s = s * p->localScale_;
    return s;
}

Vec2 Object::worldPosition() const {
    if (!parent_) return localPos_;
    return parent_->worldPosition() + localPos_ * parent_->worldScale();
}

void Object::setWorldPosition(Vec2 p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    Vec2 ps = parent_->worldScale();
    Vec2 d = p - parent_->worldPosition();
    setLocalPosition({ps.x != 0 ? d.x / ps.x : 0, ps.y != 0 ? d.y / ps.y : 0});
}

void Object::setLocalPosition(Vec2 p) {
    if (p == localPos_) return;
    localPos_ = p;
    markDirty();
}
void Object::setLocalScale(Vec2 s) {
    if (s == localScale_) return;
    localScale_ = s;
    markDirty();
}
void Object::setSize(Vec2 s) {
    if (s == size_) return;
    size_ = s;
    markDirty();
}

void Object::SetParent(Object* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (Object* p = newParent; p; p = p->parent_)
        assert(p != this && "SetParent would make an object its own ancestor");
    Vec2 wp = worldPosition();
    Vec2 ws = worldScale();
    bool was = activeInHierarchy();
    auto& scene = Scene::current();
    std::unique_ptr<Object> self;
    auto& from = parent_ ? parent_->children_ : const_cast<std::vector<std::unique_ptr<Object>>&>(scene.roots());
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == this) {
            self = std::move(*it);
            from.erase(it);
            break;
        }
    assert(self && "object not found under its parent");
    parent_ = newParent;
    auto& to = newParent ? newParent->children_ : const_cast<std::vector<std::unique_ptr<Object>>&>(scene.roots());
    to.push_back(std::move(self));
    if (worldPositionStays) {
        setWorldPosition(wp);
        Vec2 ps = newParent ? newParent->worldScale() : Vec2{1, 1};
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y};
    }
    markDirty();
    propagateActive(was);
}

void Object::SetAsLastSibling() {
    auto& v =
        parent_ ? parent_->children_ : const_cast<std::vector<std::unique_ptr<Object>>&>(Scene::current().roots());
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    if (it == v.end() || it + 1 == v.end()) return;
    auto self = std::move(*it);
    v.erase(it);
    v.push_back(std::move(self));
    markDirty();
}

void Object::SetSiblingIndex(int index) {
    auto& v =
        parent_ ? parent_->children_ : const_cast<std::vector<std::unique_ptr<Object>>&>(Scene::current().roots());
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    if (it == v.end()) return;
    const int last = static_cast<int>(v.size()) - 1;
    index = std::clamp(index, 0, last);
    if (index == static_cast<int>(it - v.begin())) return;
    auto self = std::move(*it);
    v.erase(it);
    v.insert(v.begin() + index, std::move(self));
    markDirty();
}

void Object::DrawAfter(Object* place) {
    if (place == this) place = nullptr;
    if (Object* old = drawPlace()) std::erase(old->guests_, id_);
    drawPlace_ = place ? place->id() : 0;
    if (place && std::find(place->guests_.begin(), place->guests_.end(), id_) == place->guests_.end())
        place->guests_.push_back(id_);
    markDirty();
}

Object* Object::drawPlace() const {
    if (!drawPlace_ || !g_current) return nullptr;
    Object* p = g_current->lookup(drawPlace_);
    return p && !p->destroyed() ? p : nullptr;
}

void Object::SetAsFirstSibling() {
    auto& v =
        parent_ ? parent_->children_ : const_cast<std::vector<std::unique_ptr<Object>>&>(Scene::current().roots());
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    if (it == v.end() || it == v.begin()) return;
    auto self = std::move(*it);
    v.erase(it);
    v.insert(v.begin(), std::move(self));
    markDirty();
}

void Object::attach(std::unique_ptr<Component> c) {
    static std::uint64_t born = 0;
    c->object_ = this;
    c->born_ = ++born;
    Component* raw = c.get();
    if (!image_) image_ = dynamic_cast<Image*>(raw);
    components_.push_back(std::move(c));
    raw->Awake();
    if (g_current) g_current->componentAdded(raw);
}

// ---------------------------------------------------------------- Scene -------------

Scene::Scene() {
    if (!g_current) g_current = this;
}
Scene::~Scene() {
    Clear();
    if (g_current == this) g_current = nullptr;
}

Object* Scene::Create(const std::string& name, Object* parent) {
    auto o = std::make_unique<Object>(name);
    Object* raw = o.get();
    raw->parent_ = parent;
    if (parent) parent->children_.push_back(std::move(o));
    else roots_.push_back(std::move(o));
    registerObject(raw);
    markDirty();
    return raw;
}

void Scene::registerObject(Object* o) {
    std::uint32_t i;
    if (!freeSlots_.empty()) {
        i = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        if (slots_.size() > kSlotMask) {
            std::fprintf(stderr, "Scene: more than %llu objects at once\n", static_cast<unsigned long long>(kSlotMask));
            std::abort();
        }
        i = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    o->id_ = (g_nextSerial++ << kSlotBits) | i;
    slots_[i] = {o->id_, o, o->destroyed_};
}
void Scene::unregisterObject(Object* o) {
    const auto i = static_cast<std::size_t>(o->id_ & kSlotMask);
    if (i >= slots_.size() || slots_[i].id != o->id_) return;
    slots_[i] = {};
    freeSlots_.push_back(static_cast<std::uint32_t>(i));
}

Object* Scene::slotObject(ObjectId id) const {
    const auto i = static_cast<std::size_t>(id & kSlotMask);
    return i < slots_.size() && slots_[i].id == id ? slots_[i].obj : nullptr;
}

void Scene::markDestroyed(Object* o) {
    if (o->destroyed_) return;
    o->destroyed_ = true;
    const auto i = static_cast<std::size_t>(o->id_ & kSlotMask);
    if (i < slots_.size() && slots_[i].id == o->id_) slots_[i].dead = true;
    for (auto& c : o->components_)
        if (c->running_) syncUpdate(c.get());
}

void Scene::syncUpdate(Component* c) {
    const Object* o = c->object_;
    const bool run =
        c->inUpdateList_ && c->wantsUpdate_ && c->started_ && o && !o->destroyed_ && o->activeInHierarchy();
    if (run == c->running_) return;
    c->running_ = run;
    runningChanged_ = true;
    auto it = std::lower_bound(running_.begin(), running_.end(), c->updateSeq_,
                               [](const Component* x, std::uint64_t seq) { return x->updateSeq_ < seq; });
    if (run) {
        running_.insert(it, c);
    } else {
        assert(it != running_.end() && *it == c);
        running_.erase(it);
    }
}

void Scene::updateListChanged(Component* c) {
    if (!c->inUpdateList_) {
        c->inUpdateList_ = true;
        c->updateSeq_ = nextUpdateSeq_++;
    }
    syncUpdate(c);
}

// A component that stops asking for updates keeps its place until the next update pass
// comes to it; asking again before then, it goes on in that place, after it, at the end.
void Scene::wantsUpdateChanged(Component* c) {
    if (!c->wantsUpdate_) {
        if (c->inUpdateList_) {
            const bool comesThisPass = inUpdatePass_ && updateCursor_ < c->updateSeq_ && c->updateSeq_ < passEnd_;
            c->dropPass_ = comesThisPass ? updatePass_ : updatePass_ + 1;
        }
        syncUpdate(c);
        return;
    }
    if (c->inUpdateList_) {
        const bool passed = updatePass_ > c->dropPass_ ||
                            (updatePass_ == c->dropPass_ && (!inUpdatePass_ || updateCursor_ >= c->updateSeq_));
        if (passed) c->inUpdateList_ = false;
    }
    updateListChanged(c);
}

void Scene::componentAdded(Component* c) {
    if (c->wantsUpdate_) updateListChanged(c);
    if (c->object().activeInHierarchy()) {
        c->OnEnable();
        pendingStart_.push_back(c);
    }
}

void Scene::componentEnabled(Component* c, bool on) {
    if (c->inUpdateList_) syncUpdate(c);
    if (on) {
        c->OnEnable();
        if (!c->started_) pendingStart_.push_back(c);
    } else {
        c->OnDisable();
        stopRoutines(c);
    }
}

void Scene::Destroy(Object* o) {
    if (!o || o->destroyed_) return;
    std::vector<Object*> all;
    o->collectTree(all);
    for (Object* x : all) markDestroyed(x);
    destroyQueue_.push_back(o->id_);
    markDirty();
    if (!inTick_ && g_destroyDepth == 0) flushDestroyed();
}

void Scene::Destroy(Object* o, float delaySeconds) {
    if (!o) return;
    ObjectId id = o->id();
    // A delayed destroy belongs to the scene, not to the object: keyed on a null owner.
    delayed_.push_back({0, nullptr, "__destroy", time_ + delaySeconds,
                        [this, id] {
                            if (Object* x = lookup(id)) Destroy(x);
                        },
                        delaySeq_++});
}

void Scene::DestroyImmediate(Object* o) {
    if (!o) return;
    if (g_destroyDepth > 0) {
        // Asked for from an OnDestroy: freeing now could free what is being walked.
        Destroy(o);
        return;
    }
    std::vector<Object*> all;
    o->collectTree(all);
    for (Object* x : all) markDestroyed(x);
    destroyTree(o);
    if (!inTick_) flushDestroyed();  // what its OnDestroy hooks destroyed in turn
}

void Scene::destroyTree(Object* o) {
    ++g_destroyDepth;
    std::vector<Object*> all;
    o->collectTree(all);
    bool wasActive = o->activeInHierarchy();
    for (Object* x : all) {
        for (auto& c : x->components_) {
            if (wasActive && x->activeInHierarchy()) c->OnDisable();
            c->OnDestroy();
            stopRoutines(c.get());
            cancelInvoke(c.get(), nullptr);
            pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), c.get()), pendingStart_.end());
            // The list must never hold a freed component.
            c->inUpdateList_ = false;
            if (c->running_) syncUpdate(c.get());
        }
        unregisterObject(x);
    }
    putAside(all, o);
    auto& v = o->parent_ ? o->parent_->children_ : roots_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == o; });
    if (it != v.end()) {
        auto keep = std::move(*it);  // destroyed when this scope ends
        v.erase(it);
    }
    --g_destroyDepth;
    markDirty();
}

// ---------------------------------------------------------------- kept trees --------

void Scene::putAside(const std::vector<Object*>& all, Object* root) {
    for (Object* x : all) {
        if (!x->kept_) continue;
        bool inner = false;  // inside another kept tree of this destroy: it stays in that one
        for (Object* p = x->parent_; p && !inner; p = p == root ? nullptr : p->parent_) inner = p->kept_ != nullptr;
        if (inner) continue;
        auto& v = x->parent_ ? x->parent_->children_ : roots_;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == x; });
        if (it == v.end()) continue;
        std::unique_ptr<Object> kept = std::move(*it);
        v.erase(it);
        kept->parent_ = nullptr;
        const std::string& kind = kept->kept_->kind;
        auto k = std::find_if(kept_.begin(), kept_.end(), [&](auto& e) { return e.first == kind; });
        if (k == kept_.end()) {
            kept_.emplace_back(kind, std::vector<std::unique_ptr<Object>>{});
            k = kept_.end() - 1;
        }
        k->second.push_back(std::move(kept));
    }
}

bool Scene::Keep(Object* root, const std::string& kind) {
    if (!root || root->destroyed_) return false;
    auto tree = std::make_unique<KeptTree>();
    tree->kind = kind;
    std::vector<Object*> all;
    root->collectTree(all);
    for (Object* o : all) {
        KeptTree::Node n{o,        o->id_,      o->name_, o->tag, o->layer, o->active_, o->localPos_, o->localScale_,
                         o->size_, o->rotation, {},       {},     {}};
        for (auto& c : o->children_) {
            n.children.push_back(c.get());
            n.childSerials.push_back(c->serial_);
        }
        for (auto& c : o->components_) {
            if (!c->ops_) return false;
            n.components.push_back(c->ops_->clone(*c));
        }
        tree->nodes.push_back(std::move(n));
    }
    root->kept_ = std::move(tree);
    return true;
}

std::size_t Scene::keptCount(const std::string& kind) const {
    for (auto& [k, v] : kept_)
        if (k == kind) return v.size();
    return 0;
}

Object* Scene::Reuse(const std::string& kind, Object* parent) {
    auto k = std::find_if(kept_.begin(), kept_.end(), [&](auto& e) { return e.first == kind; });
    while (k != kept_.end() && !k->second.empty()) {
        std::unique_ptr<Object> root = std::move(k->second.back());
        k->second.pop_back();
        if (!restore(*root)) continue;  // freed here
        Object* raw = root.get();
        raw->parent_ = parent;
        (parent ? parent->children_ : roots_).push_back(std::move(root));
        // Added again in the order they were first.
        std::vector<Component*> comps;
        for (auto& n : raw->kept_->nodes)
            for (auto& c : n.o->components_) comps.push_back(c.get());
        std::sort(comps.begin(), comps.end(),
                  [](const Component* a, const Component* b) { return a->born_ < b->born_; });
        for (Component* c : comps) {
            c->Awake();
            componentAdded(c);
        }
        markDirty();
        return raw;
    }
    return nullptr;
}

bool Scene::restore(Object& root) {
    KeptTree& tree = *root.kept_;
    // Whole as it was: the same components of the same types, every child of the picture
    // still there (each found among its parent's children before it is looked at: one
    // destroyed on its own is gone from there, and a new object made in its place at the
    // same address has another serial).
    for (auto& n : tree.nodes) {
        if (n.o->components_.size() != n.components.size()) return false;
        for (std::size_t i = 0; i < n.components.size(); ++i)
            if (n.o->components_[i]->ops_ != n.components[i]->ops_) return false;
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            Object* c = n.children[i];
            const std::uint64_t serial = n.childSerials[i];
            if (std::none_of(n.o->children_.begin(), n.o->children_.end(),
                             [c, serial](auto& p) { return p.get() == c && p->serial_ == serial; }))
                return false;
        }
    }
    detail::IdMap ids;
    for (auto& n : tree.nodes) {
        n.o->destroyed_ = false;
        registerObject(n.o);
        ids.ids.emplace_back(n.id, n.o->id_);
    }
    detail::g_rebind = &ids;
    for (auto& n : tree.nodes) {
        Object& o = *n.o;
        o.name_ = n.name;
        o.tag = n.tag;
        o.layer = n.layer;
        o.active_ = n.active;
        o.localPos_ = n.pos;
        o.localScale_ = n.scale;
        o.size_ = n.size;
        o.rotation = n.rotation;
        std::vector<std::unique_ptr<Object>> children;
        for (Object* c : n.children)
            for (auto& p : o.children_)
                if (p.get() == c) children.push_back(std::move(p));
        o.children_.swap(children);  // those added since go with `children`
        for (std::size_t i = 0; i < n.components.size(); ++i) {
            Component& live = *o.components_[i];
            const Component& was = *n.components[i];
            was.ops_->assign(live, was);
            live.object_ = &o;
            live.started_ = false;
            live.inUpdateList_ = false;
            live.running_ = false;
            live.updateSeq_ = 0;
            live.dropPass_ = 0;
        }
    }
    detail::g_rebind = nullptr;
    return true;
}

void Scene::flushDestroyed() {
    while (!destroyQueue_.empty()) {
        auto q = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (ObjectId id : q)
            if (Object* x = slotObject(id)) destroyTree(x);
    }
}

void Scene::Clear() {
    bool was = inTick_;
    inTick_ = true;
    while (!roots_.empty()) {
        Object* o = roots_.back().get();
        std::vector<Object*> all;
        o->collectTree(all);
        for (Object* x : all) markDestroyed(x);
        destroyTree(o);
    }
    for (auto& r : routines_) {
        if (r.h && !isRunning(r.h.address())) r.h.destroy();
        r.h = {};
        r.dead = true;
    }
    for (auto& r : g_running) r.stop = true;
    if (g_running.empty()) routines_.clear();  // else the frame's routine pass drops them
    for (Component* c : running_) c->running_ = false;
    running_.clear();
    delayed_.clear();
    pendingStart_.clear();
    destroyQueue_.clear();
    for (auto* s : systems_) s->Clear();
    kept_.clear();
    inTick_ = was;
}

void Scene::collectAll(std::vector<Object*>& out) const {
    for (auto& r : roots_) r->collectTree(out);
}

Object* Scene::Find(const std::string& name) const {
    std::vector<Object*> all;
    collectAll(all);
    for (Object* o : all)
        if (!o->destroyed_ && o->name() == name && o->activeInHierarchy()) return o;
    return nullptr;
}
Object* Scene::FindAny(const std::string& name) const {
    std::vector<Object*> all;
    collectAll(all);
    for (Object* o : all)
        if (!o->destroyed_ && o->name() == name) return o;
    return nullptr;
}
Object* Scene::FindWithTag(const std::string& tag) const {
    std::vector<Object*> all;
    collectAll(all);
    for (Object* o : all)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) return o;
    return nullptr;
}
std::vector<Object*> Scene::FindAllWithTag(const std::string& tag) const {
    std::vector<Object*> all, out;
    collectAll(all);
    for (Object* o : all)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o);
    return out;
}

void Scene::RemoveSystem(FrameSystem* s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// ---- delayed calls

void Scene::invoke(Component* owner, const std::string& name, double delay, std::function<void()> fn) {
    delayed_.push_back({owner ? owner->object().id() : 0, owner, name, time_ + delay, std::move(fn), delaySeq_++});
}
void Scene::cancelInvoke(const Component* owner, const std::string* name) {
    for (auto& d : delayed_)
        if (d.comp == owner && (!name || d.name == *name)) d.cancelled = true;
}
bool Scene::isInvoking(const Component* owner, const std::string& name) const {
    for (auto& d : delayed_)
        if (!d.cancelled && d.comp == owner && d.name == name) return true;
    return false;
}

// ---- routines

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    auto& s = Scene::current();
    h.promise().wakeAt = s.time() + seconds;
    h.promise().wakeFrame = s.frameCount() + 1;
}
void NextFrameAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
    auto& s = Scene::current();
    h.promise().wakeAt = 0;
    h.promise().wakeFrame = s.frameCount() + 1;
}
void UntilAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    auto& s = Scene::current();
    h.promise().wakeAt = 0;
    h.promise().wakeFrame = s.frameCount() + 1;
    h.promise().until = std::move(pred);
}

void Scene::startRoutine(Component* owner, Routine r) {
    auto h = r.handle;
    r.handle = {};
    routines_.push_back({owner->object().id(), owner, h});
    // A routine runs at once up to its first wait.
    RoutineSlot slot = routines_.back();
    routines_.pop_back();
    resume(slot);
    if (!slot.dead) routines_.push_back(slot);
}

void Scene::resume(RoutineSlot& slot) {
    g_running.push_back({slot.comp, slot.h.address(), false});
    slot.h.resume();
    bool stop = g_running.back().stop;
    g_running.pop_back();
    if (stop || slot.h.done()) {
        slot.h.destroy();
        slot.h = {};
        slot.dead = true;
    }
}

void Scene::stopRoutines(const Component* owner) {
    for (auto& r : routines_)
        if (r.comp == owner && !r.dead) {
            r.dead = true;
            if (r.h && !isRunning(r.h.address())) r.h.destroy();
            r.h = {};
        }
    // A routine of this owner that is running right now goes when it next suspends.
    for (auto& r : g_running)
        if (r.comp == owner) r.stop = true;
}

// ---- the frame

void Scene::runStarts() {
    // Start may create objects whose own Start then runs in the same pass.
    for (size_t guard = 0; !pendingStart_.empty() && guard < 64; ++guard) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (Component* c : batch) {
            if (c->started_ || c->object().destroyed() || !c->object().activeInHierarchy()) continue;
            c->started_ = true;
            if (c->inUpdateList_) syncUpdate(c);
            c->Start();
        }
    }
}

void Scene::Tick(float dt, const FrameInput& input) {
    inTick_ = true;
    ++frame_;
    unscaledDelta_ = dt;
    deltaTime_ = dt * timeScale_;
    unscaledTime_ += dt;
    time_ += deltaTime_;

    runStarts();
    if (inputDispatcher) inputDispatcher(*this, input);
    runStarts();

    // Update, for the components that want it; those added this frame wait for the next.
    // What an Update changes takes effect at once: a component that another one shows
    // later in the order updates in this pass, one hidden or destroyed does not.
    {
        ++updatePass_;
        inUpdatePass_ = true;
        passEnd_ = nextUpdateSeq_;
        updateCursor_ = 0;
        std::size_t i = 0;
        while (i < running_.size()) {
            Component* c = running_[i];
            if (c->updateSeq_ >= passEnd_) break;
            updateCursor_ = c->updateSeq_;
            runningChanged_ = false;
            c->Update();
            if (!runningChanged_) {
                ++i;
                continue;
            }
            i = static_cast<std::size_t>(
                std::upper_bound(running_.begin(), running_.end(), updateCursor_,
                                 [](std::uint64_t seq, const Component* x) { return seq < x->updateSeq_; }) -
                running_.begin());
        }
        inUpdatePass_ = false;
    }

    // Delayed calls that are due, in the order they fall due (then the order scheduled).
    // They stay in the list until they run, so that one of them can still cancel another
    // that falls due in the same frame; the list is in scheduling order.
    for (int pass = 0; pass < 8; ++pass) {
        delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](auto& d) { return d.cancelled; }),
                       delayed_.end());
        struct Due {
            double due;
            std::uint64_t seq;
        };
        std::vector<Due> due;
        for (auto& d : delayed_)
            if (!d.cancelled && d.due <= time_ + kTimeEpsilon) due.push_back({d.due, d.seq});
        if (due.empty()) break;
        std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
            return a.due < b.due - kTimeEpsilon || (std::abs(a.due - b.due) <= kTimeEpsilon && a.seq < b.seq);
        });
        for (const Due& d : due) {
            auto it = std::lower_bound(delayed_.begin(), delayed_.end(), d.seq,
                                       [](const Delayed& x, std::uint64_t seq) { return x.seq < seq; });
            if (it == delayed_.end() || it->seq != d.seq || it->cancelled) continue;  // cancelled meanwhile
            it->cancelled = true;                                                     // no longer pending while it runs
            bool alive = !it->owner || lookup(it->owner);
            auto fn = std::move(it->fn);  // the call may schedule more and move the list
            if (alive) fn();
        }
        runStarts();
    }

    // Routines whose wait is over.
    {
        size_t n = routines_.size();
        for (size_t i = 0; i < n; ++i) {
            RoutineSlot slot = routines_[i];
            if (slot.dead) continue;
            if (!lookup(slot.owner)) {
                routines_[i].dead = true;
                if (slot.h) slot.h.destroy();
                routines_[i].h = {};
                continue;
            }
            auto& p = slot.h.promise();
            if (frame_ < p.wakeFrame) continue;
            if (p.wakeAt > 0 && time_ + kTimeEpsilon < p.wakeAt) continue;
            if (p.until) {
                if (!p.until()) continue;
                p.until = nullptr;
            }
            routines_[i].dead = true;  // guard against re-entry while it runs
            resume(slot);
            // resume may have pushed new routines and reallocated the vector
            routines_[i].dead = slot.dead;
            routines_[i].h = slot.h;
        }
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r.dead; }),
                        routines_.end());
    }
    runStarts();

    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Tick(*this);

    flushDestroyed();
    inTick_ = false;
}

double Scene::idleFor() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (!pendingStart_.empty() || !destroyQueue_.empty()) return 0;
    double idle = kNever;
    for (const Component* c : running_) {
        idle = std::min(idle, c->idleFor());
        if (idle <= 0) return 0;
    }
    // Game time runs at the time scale; stopped, nothing on it falls due.
    auto untilGameTime = [&](double at) {
        if (at <= time_ + kTimeEpsilon) return 0.0;
        return timeScale_ > 0 ? (at - time_) / timeScale_ : kNever;
    };
    for (const Delayed& d : delayed_)
        if (!d.cancelled) idle = std::min(idle, untilGameTime(d.due));
    for (const RoutineSlot& r : routines_) {
        if (r.dead || !r.h) continue;
        if (!lookup(r.owner)) return 0;  // its owner went: the next frame ends it
        const auto& p = r.h.promise();
        // A condition changes only inside a frame (or with an advert event, which the ad
        // manager reports): false now, it stays false until then.
        if (p.until) {
            if (p.until()) return 0;
            continue;
        }
        if (p.wakeAt <= 0) return 0;
        idle = std::min(idle, untilGameTime(p.wakeAt));
    }
    for (const FrameSystem* s : systems_) idle = std::min(idle, s->idleFor(*this));
    return std::max(idle, 0.0);
}

// The app's pause and quit reach every component outside the frame. What a handler
// destroys goes at the end of the walk, as at the end of a frame, so that the walk never
// meets a freed object; components added meanwhile are told too.
void Scene::broadcast(const std::function<void(Component&)>& tell) {
    std::vector<Object*> all;
    collectAll(all);
    const bool was = inTick_;
    inTick_ = true;
    for (Object* o : all)
        for (size_t i = 0; !o->destroyed_ && i < o->components_.size(); ++i) tell(*o->components_[i]);
    inTick_ = was;
    if (!inTick_) flushDestroyed();
}
void Scene::SendApplicationPause(bool paused) {
    broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
}
void Scene::SendApplicationQuit() {
    broadcast([](Component& c) { c.OnApplicationQuit(); });
}

}  // namespace eng
