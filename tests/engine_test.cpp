// Tests of the engine's scene layer on a bare scene: the lifecycle of components, the
// object tree and its transforms, game time with delayed calls and routines, and tweens.
// Frames are exactly 1/60 s, so every delay is asserted to the frame.
// Depends on: engine/scene, engine/components, engine/tween, GoogleTest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineFixture.hpp"

using namespace enginetest;
using eng::Object;
using eng::Ref;
using eng::Routine;
using eng::Vec2;

namespace {

// ---------------------------------------------------------------- lifecycle ---------

class EngineLifecycle : public EngineFixture {};

// The log is cleared after each phase, so every comparison covers just the calls made since the
// last one. Comparing whole logs checks the order of the calls and also that nothing extra was
// called.
TEST_F(EngineLifecycle, HooksRunInFrameOrderAndStartOnlyOnce) {
    Object* o = scene->Create("o");
    // The trailing true makes the probe ask for Update. The next test leaves it out and gets a
    // component that is started but not updated.
    o->Add<Probe>(&log, "p", true);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable"})) << "Awake and OnEnable run when the component is added";
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (Log{"p.Start", "p.Update"}));
    log.clear();
    Frames(2);
    EXPECT_EQ(log, (Log{"p.Update", "p.Update"}));
    log.clear();
    scene->Destroy(o);  // between frames: at once
    EXPECT_EQ(log, (Log{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(EngineLifecycle, OnlyComponentsThatAskGetUpdate) {
    Object* o = scene->Create("o");
    auto* quiet = o->Add<Probe>(&log, "quiet");
    o->Add<Probe>(&log, "busy", true);
    Frames(2);
    // Start does not depend on asking for Update: the quiet probe is started once like the other
    // and is then left out of the update pass.
    EXPECT_EQ(count("quiet.Start"), 1);
    EXPECT_EQ(count("quiet.Update"), 0);
    EXPECT_EQ(count("busy.Update"), 2);

    log.clear();
    quiet->setWantsUpdate(true);
    Frames(2);
    EXPECT_EQ(count("quiet.Update"), 2);
    log.clear();
    quiet->setWantsUpdate(false);
    Frames(2);
    EXPECT_EQ(count("quiet.Update"), 0);
    // Asking again after being dropped from the list puts it back.
    quiet->setWantsUpdate(true);
    Frames(1);
    EXPECT_EQ(count("quiet.Update"), 1);
}

// Hiding holds back OnEnable, Start and Update but not Awake, which runs when the component is
// added whatever the state of its object. Start stays owed until the first frame after the object
// is shown.
TEST_F(EngineLifecycle, ComponentOnAHiddenObjectWaitsUntilShown) {
    Object* o = scene->Create("o");
    o->SetActive(false);
    o->Add<Probe>(&log, "p", true);
    EXPECT_EQ(log, (Log{"p.Awake"}));
    Frames(3);
    EXPECT_EQ(log, (Log{"p.Awake"}));
    o->SetActive(true);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable"}));
    Frames(1);
    EXPECT_EQ(log, (Log{"p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
}

TEST_F(EngineLifecycle, HidingAParentDisablesOnlyTheChildrenThatWereShown) {
    Object* parent = scene->Create("parent");
    parent->Add<Probe>(&log, "p");
    Object* child = scene->Create("child", parent);
    child->Add<Probe>(&log, "c");
    Object* grandchild = scene->Create("grandchild", child);
    grandchild->Add<Probe>(&log, "g");
    Object* hidden = scene->Create("hidden", parent);
    hidden->Add<Probe>(&log, "h");
    Object* underHidden = scene->Create("underHidden", hidden);
    underHidden->Add<Probe>(&log, "u");
    // Hidden before the first frame, so h and u were enabled when added but have not been started.
    // The end of the test relies on this to see their Start arrive late.
    hidden->SetActive(false);
    Frames(1);
    EXPECT_EQ(count("h.Start"), 0);
    log.clear();

    // The calls go from the parent down. h and u are missing because they were already disabled
    // when their own branch was hidden, and a second OnDisable would break the pairing with
    // OnEnable.
    parent->SetActive(false);
    EXPECT_EQ(log, (Log{"p.OnDisable", "c.OnDisable", "g.OnDisable"}));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    // Hiding an ancestor leaves the object's own flag alone. That flag is what lets the next
    // SetActive on the parent bring back c and g but not h.
    EXPECT_TRUE(grandchild->activeSelf());
    log.clear();
    parent->SetActive(true);
    EXPECT_EQ(log, (Log{"p.OnEnable", "c.OnEnable", "g.OnEnable"}));
    log.clear();
    parent->SetActive(true);  // no change, no calls
    EXPECT_TRUE(log.empty());

    // u was not hidden itself, so showing its parent is enough to enable it. Both still owe their
    // Start and get it in the next frame.
    hidden->SetActive(true);
    EXPECT_EQ(log, (Log{"h.OnEnable", "u.OnEnable"}));
    Frames(1);
    EXPECT_EQ(count("h.Start"), 1);
    EXPECT_EQ(count("u.Start"), 1);
}

// A change of parent counts as hiding or showing when it changes whether the object is active in
// the tree. The object's own flag is not touched, so moving it back enables it again.
TEST_F(EngineLifecycle, MovingUnderAHiddenParentDisables) {
    Object* shown = scene->Create("shown");
    Object* off = scene->Create("off");
    off->SetActive(false);
    Object* o = scene->Create("o", shown);
    o->Add<Probe>(&log, "p");
    Frames(1);
    log.clear();
    o->SetParent(off);
    EXPECT_EQ(log, (Log{"p.OnDisable"}));
    log.clear();
    o->SetParent(shown);
    EXPECT_EQ(log, (Log{"p.OnEnable"}));
}

TEST_F(EngineLifecycle, DestroyMarksAtOnceAndFreesAtTheEndOfTheFrame) {
    Object* target = scene->Create("target");
    target->Add<Probe>(&log, "t");
    Object* child = scene->Create("kid", target);
    auto* kidProbe = child->Add<Probe>(&log, "k");
    // One handle for each way of being lost: the object destroyed, a child that goes with it, and
    // a component on that child.
    Ref<Object> refTarget(target), refChild(child);
    Ref<Probe> refKidProbe(kidProbe);
    Object* killer = scene->Create("killer");
    auto* hook = killer->Add<Hook>();
    Frames(1);
    log.clear();

    // Proves that the lambda ran at all, since expectations inside a hook that is not called would
    // pass unnoticed. It also keeps the body from running twice on a target that is freed by then.
    bool checked = false;
    hook->onUpdate = [&] {
        if (checked) return;
        checked = true;
        scene->Destroy(target);
        // Marked: every handle and search misses it and its children at once...
        EXPECT_FALSE(refTarget);
        EXPECT_FALSE(refChild);
        EXPECT_FALSE(refKidProbe);
        EXPECT_EQ(scene->Find("target"), nullptr);
        EXPECT_EQ(scene->FindAny("kid"), nullptr);
        // Reading the id through the raw pointer is valid here because the child is marked but not
        // yet freed. The lookup by that id must still miss it.
        EXPECT_EQ(scene->lookup(child->id()), nullptr);
        // ...but nothing is freed or told until the frame ends.
        EXPECT_TRUE(target->destroyed());
        EXPECT_EQ(target->name(), "target");
        EXPECT_TRUE(log.empty());
    };
    Frames(1);
    ASSERT_TRUE(checked);
    // At the end of the frame the parent's hooks run before the child's, and each object finishes
    // OnDisable and OnDestroy before the next one begins.
    EXPECT_EQ(log, (Log{"t.OnDisable", "t.OnDestroy", "k.OnDisable", "k.OnDestroy"}));
    EXPECT_EQ(scene->roots().size(), 1u);
    EXPECT_EQ(scene->roots()[0].get(), killer);
}

TEST_F(EngineLifecycle, RefStaysNullAfterTheMemoryIsReused) {
    Object* o = scene->Create("o");
    auto* p = o->Add<Probe>(&log, "p");
    Ref<Object> ro(o);
    Ref<Probe> rp(p);
    EXPECT_EQ(ro.get(), o);
    EXPECT_EQ(rp.get(), p);
    scene->Destroy(o);
    // Fifty new objects give the allocator many chances to hand out the freed memory again. A
    // handle that compared nothing but addresses could then come back to life.
    for (int i = 0; i < 50; ++i) scene->Create("new")->Add<Probe>(&log, "n");
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    EXPECT_EQ(ro.get(), nullptr);
}

TEST_F(EngineLifecycle, AHandleToAGoneObjectStaysNullWhenANewObjectTakesItsPlace) {
    Object* old = scene->Create("old");
    Ref<Object> r(old);
    const eng::ObjectId oldId = old->id();
    scene->Destroy(old);
    Object* taker = scene->Create("taker");  // the freed place in the scene's table
    Ref<Object> rt(taker);
    // Even if the new object takes the same place in the table, its id has to differ, or the old
    // handle and the old id would now lead to the wrong object.
    EXPECT_NE(taker->id(), oldId);
    EXPECT_EQ(scene->lookup(oldId), nullptr);
    EXPECT_FALSE(r);
    EXPECT_EQ(rt.get(), taker);

    // A handle from a scene that is gone reads null in the next one, whose objects take
    // the same places.
    scene.reset();
    // The old scene is destroyed before the new one is made, so rt is a handle whose whole scene
    // is gone and not just its object.
    scene = std::make_unique<eng::Scene>();
    eng::Scene::setCurrent(scene.get());
    Object* fresh = scene->Create("fresh");
    EXPECT_FALSE(rt);
    EXPECT_EQ(Ref<Object>(fresh).get(), fresh);
}

// What an Update changes takes effect in the same pass, and a component keeps its place
// in the update order while it is hidden, or when it stops asking and asks again before a
// pass has gone by; after one has, it goes last.
struct UpdateWorld {
    // Raw pointers, valid until the scene is cleared for the next case. In the case that destroys
    // b nothing may touch b after frame 1.
    Object *a, *b, *c;
    Probe* p(Object* o) const { return o->Get<Probe>(); }
};
// One row of the table: what to change before, after and between two passes, and which components
// each pass must update, in order. An empty function means that nothing is changed at that point.
struct UpdateOrderCase {
    const char* name;
    std::function<void(UpdateWorld&)> inFirst;  // in frame 1, by an Update before a, b, c
    std::function<void(UpdateWorld&)> inLast;   // in frame 1, by an Update after them
    std::function<void(UpdateWorld&)> between;  // after frame 1
    Log frame1, frame2;
};
TEST_F(EngineLifecycle, UpdateOrderAndChangesMadeDuringThePass) {
    const UpdateOrderCase cases[] = {
        {"at rest", {}, {}, {}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"shown by an earlier Update: updates in its place",
         [](UpdateWorld& w) { w.b->SetActive(true); },
         {},
         {},
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"hidden by an earlier Update: misses the frame",
         [](UpdateWorld& w) { w.b->SetActive(false); },
         {},
         [](UpdateWorld& w) { w.b->SetActive(true); },
         {"a", "c"},
         {"a", "b", "c"}},
        {"destroyed by an earlier Update: misses the frame",
         [](UpdateWorld& w) { eng::Scene::current().Destroy(w.b); },
         {},
         {},
         {"a", "c"},
         {"a", "c"}},
        {"hidden and shown again: keeps its place",
         {},
         {},
         [](UpdateWorld& w) {
             w.a->SetActive(false);
             w.a->SetActive(true);
         },
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"stops before its turn, asks again after the pass: goes last",
         [](UpdateWorld& w) { w.p(w.a)->setWantsUpdate(false); },
         {},
         [](UpdateWorld& w) { w.p(w.a)->setWantsUpdate(true); },
         {"b", "c"},
         {"b", "c", "a"}},
        {"stops and asks again before its turn: keeps its place",
         [](UpdateWorld& w) {
             // Both calls come before the pass reaches a, so the pass finds it asking as before
             // and has no reason to drop it. Compare the case above, where the pass goes by while
             // a is not asking and a is then added behind b and c.
             w.p(w.a)->setWantsUpdate(false);
             w.p(w.a)->setWantsUpdate(true);
         },
         {},
         {},
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"stops after its turn, asks again before the next pass: keeps its place",
         {},
         [](UpdateWorld& w) { w.p(w.a)->setWantsUpdate(false); },
         [](UpdateWorld& w) { w.p(w.a)->setWantsUpdate(true); },
         {"a", "b", "c"},
         {"a", "b", "c"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Starts each case from an empty scene, so the update order holds nothing but the five
        // objects made below.
        scene->Clear();
        // Order of creation sets the update order here. Made first, this hook runs before a, b and
        // c in the pass, and the one made last runs after them.
        auto* first = scene->Create("first")->Add<Hook>();
        UpdateWorld w{scene->Create("a"), scene->Create("b"), scene->Create("c")};
        for (Object* o : {w.a, w.b, w.c}) o->Add<Probe>(&log, o->name(), true);
        auto* last = scene->Create("last")->Add<Hook>();
        // A frame to settle in: it runs every Start and gives each component its place, so that
        // the two measured frames contain updates of components already started.
        Frames(1);
        // The test is on the start of the case's name, so renaming the case that begins with
        // "shown" changes what it sets up. rfind with position 0 matches at the very start and
        // nowhere else, so "hidden and shown again" is not caught.
        if (std::string(tc.name).rfind("shown", 0) == 0) w.b->SetActive(false);  // started, then hidden
        // Returns the names of the probes updated since the last call and empties the log. Entries
        // that do not end in ".Update" are dropped, and those seven characters are cut off, so
        // "a.Update" becomes "a" while "a.OnDisable" is left out.
        auto updates = [&] {
            Log got;
            for (const auto& e : log)
                if (e.size() > 7 && e.compare(e.size() - 7, 7, ".Update") == 0)
                    got.push_back(e.substr(0, e.size() - 7));
            log.clear();
            return got;
        };
        // Called for its side effect: it throws away what the settling frame logged, so that the
        // next call reports frame 1 alone.
        updates();
        first->onUpdate = [&] {
            if (tc.inFirst) tc.inFirst(w);
        };
        last->onUpdate = [&] {
            if (tc.inLast) tc.inLast(w);
        };
        Frames(1);
        // The hooks are emptied before frame 2, otherwise the change made in frame 1 would be made
        // again and frame 2 would not show its lasting effect.
        first->onUpdate = last->onUpdate = nullptr;
        EXPECT_EQ(updates(), tc.frame1);
        // Runs outside the pass. For the case where a stopped before its turn, frame 1 gives b, c.
        // Asking again here puts a at the end, so frame 2 gives b, c, a.
        if (tc.between) tc.between(w);
        Frames(1);
        EXPECT_EQ(updates(), tc.frame2);
    }
}

TEST_F(EngineLifecycle, DestroyedUpdatingComponentsLeaveNothingBehind) {
    // The update list must forget components that are freed, both between frames and
    // when another component frees them with DestroyImmediate in the middle of Update.
    Object* first = scene->Create("first");
    // Made before the victim, so it updates first and frees a component that the running pass has
    // yet to reach.
    auto* hook = first->Add<Hook>();
    Object* victim = scene->Create("victim");
    victim->Add<Probe>(&log, "v", true);
    Object* other = scene->Create("other");
    other->Add<Probe>(&log, "o", true);
    Frames(1);
    hook->onUpdate = [&] {
        // The pointer is cleared right after use because the hook runs in all three frames and the
        // object exists in just the first.
        if (victim) scene->DestroyImmediate(victim);
        victim = nullptr;
    };
    log.clear();
    Frames(3);
    EXPECT_EQ(count("v.Update"), 0);
    EXPECT_EQ(count("v.OnDestroy"), 1);
    // The component behind the freed one must not lose its turn: three frames give three updates,
    // the frame of the removal included.
    EXPECT_EQ(count("o.Update"), 3);

    scene->Destroy(other);  // between frames: freed at once
    Frames(2);
    EXPECT_EQ(count("o.Update"), 3);
}

// A tree kept when destroyed (Scene::Keep) and built again from what it was first.
// Holds handles to its own tree, one in a stored function as a clip's capture does.
struct Holder : eng::Component {
    Ref<Object> child;
    // A std::function hides what it captured, so the handle inside cannot be found by looking
    // through the fields. It still has to lead to the object after the tree is built again.
    std::function<Object*()> reach;
    int value = 0;
};
struct Kept {
    Object *root, *a, *b;
    Holder* holder;
};
// Builds the tree that Keep takes its picture of. The pointers it returns are still used after
// Destroy in the first test, because a kept tree is put aside and comes back at the same
// addresses.
Kept buildKept(eng::Scene& scene, Log* log) {
    Kept k{};
    k.root = scene.Create("cell");
    k.root->Add<Probe>(log, "root");
    k.a = scene.Create("a", k.root);
    k.a->Add<Probe>(log, "a", true);
    k.b = scene.Create("b", k.root);
    k.b->Add<Probe>(log, "b", true);
    // Hidden before Keep is called, so the hidden state is part of the picture and b must come
    // back hidden even though play shows it later.
    k.b->SetActive(false);
    k.holder = k.root->Add<Holder>();
    k.holder->child = k.a;
    // The lambda gets its own copy of the handle. Capturing k by reference would leave it pointing
    // at a local that ends with this function.
    Ref<Object> a(k.a);
    k.holder->reach = [a] { return a.get(); };
    k.holder->value = 1;
    auto* anim = k.root->Add<eng::Animator>();
    anim->AddState("rest", [](Object& o, float t) { o.rotation = t; });
    anim->Play("rest");
    return k;
}

TEST_F(EngineLifecycle, AKeptTreeIsBuiltAgainAsItWasFirstBuilt) {
    Object* parent = scene->Create("board");
    Kept k = buildKept(*scene, &log);
    // Keep is called before the first frame, so the picture holds the tree as built, with nothing
    // started and no time on its animator.
    ASSERT_TRUE(scene->Keep(k.root, "cell"));
    const eng::ObjectId oldId = k.a->id();
    // A handle held outside the tree. It has to turn null for good on Destroy, while the holder's
    // handle to the same object must work again after Reuse.
    Ref<Object> outside(k.a);
    Frames(3);
    // Play changes it: fields, places, what is shown, a child added, a new name.
    k.holder->value = 7;
    k.a->setLocalPosition({40, 50});
    k.b->SetActive(true);
    scene->Create("extra", k.root);
    k.root->setName("Block-3-4");

    log.clear();
    // A kept tree gets the same hooks as one that is freed, so components need no special code for
    // being put aside.
    scene->Destroy(k.root);
    EXPECT_EQ(log,
              (Log{"root.OnDisable", "root.OnDestroy", "a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}))
        << "it goes through all a destroy does";
    EXPECT_FALSE(outside);
    EXPECT_EQ(scene->keptCount("cell"), 1u);
    Object* z = scene->Create("z");  // made while it is put aside
    z->Add<Probe>(&log, "z", true);

    log.clear();
    Object* again = scene->Reuse("cell", parent);
    // Fatal when it fails, because everything below reads through the pointers in k, which are
    // good just when the very same tree comes back.
    ASSERT_EQ(again, k.root) << "the same tree, back";
    EXPECT_EQ(scene->keptCount("cell"), 0u);
    EXPECT_EQ(log, (Log{"root.Awake", "root.OnEnable", "a.Awake", "a.OnEnable", "b.Awake"}))
        << "added again in the order first added; the hidden one is not enabled";
    EXPECT_EQ(again->parent(), parent);
    EXPECT_EQ(again->name(), "cell");
    ASSERT_EQ(again->childCount(), 2) << "the child added in play is gone";
    EXPECT_EQ(again->child(0), k.a);
    EXPECT_FALSE(k.b->activeSelf());
    EXPECT_EQ(k.a->localPosition(), (Vec2{0, 0}));
    EXPECT_EQ(k.holder->value, 1);
    // The address is the same but the id is new. This is what lets old handles stay null although
    // they once pointed at this very object.
    EXPECT_NE(k.a->id(), oldId) << "a new id: handles from before stay null";
    EXPECT_FALSE(outside);
    EXPECT_EQ(k.holder->child.get(), k.a) << "its own handles follow its objects";
    EXPECT_EQ(k.holder->reach(), k.a);
    EXPECT_EQ(again->Get<eng::Animator>()->state(), "rest");

    log.clear();
    Frames(1);
    // All Starts run before the first Update. z comes first since it was made while the tree was
    // away, and root is not updated because its probe does not ask.
    EXPECT_EQ(log, (Log{"z.Start", "root.Start", "a.Start", "z.Update", "a.Update"}))
        << "started again, with a new place in the update order after what was made before it";
    // The clip writes its time into the rotation, so any value but 0 shows that the state played
    // by buildKept is running and receives time.
    EXPECT_NE(again->rotation, 0.f) << "its animator plays on";
}

// The unique_ptr member makes the type impossible to copy, and a tree that holds such a component
// cannot be kept: Keep is expected to return false.
struct Unclonable : eng::Component {
    std::unique_ptr<int> own = std::make_unique<int>(1);
};
struct KeptCase {
    const char* what;
    std::function<void(Kept&, eng::Scene&)> play;
    bool kept;  // Keep took its picture
};

TEST_F(EngineLifecycle, AKeptTreeThatCannotBeBuiltAgainIsFreed) {
    const KeptCase cases[] = {
        {"a child taken elsewhere", [](Kept& k, eng::Scene&) { k.a->SetParent(nullptr); }, true},
        {"a child destroyed", [](Kept& k, eng::Scene& s) { s.DestroyImmediate(k.b); }, true},
        // Without the address sanitizer's quarantine the new child may take the old one's
        // freed address: the tree must still not take it for its own.
        {"a child destroyed and another made in its place",
         [](Kept& k, eng::Scene& s) {
             s.DestroyImmediate(k.b);
             // The new child has the name and the parent of the destroyed one, so neither of these
             // can be what tells them apart.
             s.Create("b", k.root)->Add<Holder>();
         },
         true},
        {"a component added", [](Kept& k, eng::Scene&) { k.a->Add<Holder>(); }, true},
        {"a component that cannot be copied", [](Kept& k, eng::Scene&) { k.root->Add<Unclonable>(); }, false},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        Kept k = buildKept(*scene, &log);
        // The damage is done before Keep when the picture itself must fail, and after Keep when a
        // good picture must no longer match the tree.
        if (!c.kept) c.play(k, *scene);
        EXPECT_EQ(scene->Keep(k.root, "cell"), c.kept);
        if (c.kept) c.play(k, *scene);
        scene->Destroy(k.root);
        // Destroy puts a damaged tree aside like any other, so the count is 1. The mismatch shows
        // when Reuse is asked for it: it returns null, drops the tree and leaves the count at 0.
        EXPECT_EQ(scene->keptCount("cell"), c.kept ? 1u : 0u);
        EXPECT_EQ(scene->Reuse("cell", nullptr), nullptr);
        EXPECT_EQ(scene->keptCount("cell"), 0u);
    }
    Kept k = buildKept(*scene, &log);
    scene->Keep(k.root, "cell");
    scene->Destroy(k.root);
    scene->Clear();
    EXPECT_EQ(scene->keptCount("cell"), 0u) << "a cleared scene keeps nothing";
}

// OnDestroy of a child destroys its parent, as a popup taking its backdrop along does.
struct DestroysParent : Probe {
    using Probe::Probe;
    // The parent is destroyed while it is still in the middle of losing this child, so Destroy is
    // entered again from inside itself. The base call comes first so that the log entry is made
    // before anything else happens.
    void OnDestroy() override {
        Probe::OnDestroy();
        if (Object* p = object().parent()) scene().Destroy(p);
    }
};

TEST_F(EngineLifecycle, OnDestroyThatDestroysTheParentRunsEachHookOnce) {
    // The two rounds take different ways through Destroy: between frames it acts at once, during a
    // frame it marks and the hooks run at the end of the frame.
    for (bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "during a frame" : "between frames");
        log.clear();
        Object* backdrop = scene->Create("backdrop");
        backdrop->Add<Probe>(&log, "b");
        Object* popup = scene->Create("popup", backdrop);
        popup->Add<DestroysParent>(&log, "p");
        Frames(1);
        if (inFrame) {
            Object* h = scene->Create("hook");
            h->Add<Hook>()->onUpdate = [&, h] {
                scene->Destroy(popup);
                // The hook removes itself as well, so the popup is not destroyed again in the
                // second frame and the check for empty roots can hold.
                scene->Destroy(h);
            };
            Frames(2);
        } else {
            scene->Destroy(popup);
        }
        EXPECT_EQ(count("p.OnDestroy"), 1);
        EXPECT_EQ(count("b.OnDestroy"), 1);
        EXPECT_TRUE(scene->roots().empty());
    }
}

// An app pause handler that destroys the next object of the tree, and its parent.
struct DestroysOnPause : eng::Component {
    Object* victim = nullptr;
    // A counter shared by all handlers of the test and owned by it. It must be set before the
    // pause is sent, as the handler writes through it without a check.
    int* told = nullptr;
    // Counts first, then destroys the victim and forgets it, so that a further pause message does
    // not reach for an object that may be gone.
    void OnApplicationPause(bool) override {
        ++*told;
        if (victim) scene().Destroy(victim);
        victim = nullptr;
    }
};

TEST_F(EngineLifecycle, AppPauseOutsideAFrameFreesWhatItsHandlersDestroyOnlyAfterTheWalk) {
    int told = 0;
    Object* a = scene->Create("a");
    Object* b = scene->Create("b");
    Object* child = scene->Create("child", b);
    a->Add<DestroysOnPause>()->told = &told;
    // b is the next root after a, and it has a child with a handler of its own. The walk therefore
    // has both an object and a whole branch taken from under it.
    a->Get<DestroysOnPause>()->victim = b;
    child->Add<DestroysOnPause>()->told = &told;
    Ref<Object> gone(b);
    scene->SendApplicationPause(true);  // under the sanitizer, a walk into freed memory fails here
    // The one call is a's. The child of b is destroyed along with its parent before the walk
    // reaches it, so its handler must stay silent.
    EXPECT_EQ(told, 1) << "a destroyed object hears nothing more";
    EXPECT_FALSE(gone) << "freed once the walk is over";
    EXPECT_EQ(scene->Find("a"), a);
}

struct FindCase {
    const char* what;
    std::function<Object*(eng::Scene&)> find;
    const char* expected;  // name of the object found, or null
};

TEST_F(EngineLifecycle, FindByNameTagAndPath) {
    Object* canvas = scene->Create("Canvas");
    Object* panel = scene->Create("Panel", canvas);
    Object* button = scene->Create("Button", panel);
    scene->Create("Label", button);
    Object* hidden = scene->Create("Hidden", canvas);
    scene->Create("Inner", hidden);
    hidden->SetActive(false);
    Object* player = scene->Create("Player");
    player->tag = "Player";
    Object* hiddenTagged = scene->Create("Ghost", hidden);
    hiddenTagged->tag = "Enemy";
    Object* gone = scene->Create("Gone", canvas);
    // Shares its tag with the live player, so a search that did not skip destroyed objects would
    // count two at the end of the test.
    gone->tag = "Player";

    const FindCase cases[] = {
        {"shown by name", [](eng::Scene& s) { return s.Find("Button"); }, "Button"},
        {"hidden self", [](eng::Scene& s) { return s.Find("Hidden"); }, nullptr},
        {"under a hidden parent", [](eng::Scene& s) { return s.Find("Inner"); }, nullptr},
        {"any, hidden too", [](eng::Scene& s) { return s.FindAny("Inner"); }, "Inner"},
        {"by tag", [](eng::Scene& s) { return s.FindWithTag("Player"); }, "Player"},
        {"hidden tag", [](eng::Scene& s) { return s.FindWithTag("Enemy"); }, nullptr},
        {"path", [canvas](eng::Scene&) { return canvas->Find("Panel/Button/Label"); }, "Label"},
        {"nested by name", [canvas](eng::Scene&) { return canvas->Find("Label"); }, "Label"},
        {"path through a hidden child", [canvas](eng::Scene&) { return canvas->Find("Hidden/Inner"); }, "Inner"},
        {"wrong path", [canvas](eng::Scene&) { return canvas->Find("Panel/Nope"); }, nullptr},
        {"path head must be a child", [canvas](eng::Scene&) { return canvas->Find("Button/Label"); }, nullptr},
        {"deep from self", [button](eng::Scene&) { return button->FindDeep("Button"); }, "Button"},
        {"destroyed", [](eng::Scene& s) { return s.FindAny("Gone"); }, nullptr},
    };
    Object* h = scene->Create("h");
    // The searches run inside an Update because Destroy merely marks there. Between frames the
    // object would be freed at once, and the "destroyed" case would not show that marked objects
    // are skipped.
    h->Add<Hook>()->onUpdate = [&] {
        scene->Destroy(gone);
        for (auto& k : cases) {
            Object* r = k.find(*scene);
            if (k.expected) {
                // ASSERT returns from the lambda, not from the test, so one missing object ends
                // the remaining cases but the frame still runs to its end.
                ASSERT_NE(r, nullptr) << k.what;
                EXPECT_EQ(r->name(), k.expected) << k.what;
            } else {
                EXPECT_EQ(r, nullptr) << k.what;
            }
        }
        EXPECT_EQ(scene->FindAllWithTag("Player").size(), 1u);
    };
    Frames(1);
}

TEST_F(EngineLifecycle, WorldPositionGoesThroughScaledParents) {
    Object* root = scene->Create("root");
    root->setLocalPosition({100, 0});
    root->setLocalScale(2.f);
    Object* mid = scene->Create("mid", root);
    mid->setLocalPosition({50, 10});
    mid->setLocalScale(3.f);
    Object* leaf = scene->Create("leaf", mid);
    leaf->setLocalPosition({4, -2});
    // Each step is the parent's place plus the parent's world scale times the local place. For mid
    // that is 100 + 2 * 50 = 200 and 2 * 10 = 20. For leaf, at scale 2 * 3 = 6, it is 200 + 6 * 4
    // = 224 and 20 - 6 * 2 = 8.
    EXPECT_EQ(mid->worldPosition(), (Vec2{200, 20}));
    EXPECT_EQ(mid->worldScale(), (Vec2{6, 6}));
    EXPECT_EQ(leaf->worldPosition(), (Vec2{224, 8}));
    // The reverse way takes off the parent's place and divides by its world scale: (-100 - 200) /
    // 6 = -50 and (80 - 20) / 6 = 10.
    leaf->setWorldPosition({-100, 80});
    EXPECT_FLOAT_EQ(leaf->localPosition().x, -50.f);
    EXPECT_FLOAT_EQ(leaf->localPosition().y, 10.f);
    EXPECT_FLOAT_EQ(leaf->worldPosition().x, -100.f);
    EXPECT_FLOAT_EQ(leaf->worldPosition().y, 80.f);
}

struct ReparentCase {
    const char* what;
    bool toRoot;
    bool stays;
    // With a scaled new parent at (-30, 40) and scale 0.5, staying in place gives (120 + 30) / 0.5
    // = 300, (90 - 40) / 0.5 = 100 and scale 2 / 0.5 = 4.
    Vec2 local, scale;  // expected local position and scale afterwards
    // Keeping the local values moves the object in the world instead: -30 + 0.5 * 10 = -25 and 40
    // + 0.5 * 20 = 50, at scale 0.5.
    Vec2 world, worldScale;
};

TEST_F(EngineLifecycle, SetParentKeepsWorldPlaceOnlyWhenAsked) {
    const ReparentCase cases[] = {
        {"stays, scaled parent", false, true, {300, 100}, {4, 4}, {120, 90}, {2, 2}},
        {"stays, to the root", true, true, {120, 90}, {2, 2}, {120, 90}, {2, 2}},
        {"keeps local", false, false, {10, 20}, {1, 1}, {-25, 50}, {0.5f, 0.5f}},
        {"keeps local, to the root", true, false, {10, 20}, {1, 1}, {10, 20}, {1, 1}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        scene->Clear();
        Object* a = scene->Create("a");
        a->setLocalPosition({100, 50});
        a->setLocalScale(2.f);
        Object* b = scene->Create("b");
        b->setLocalPosition({-30, 40});
        b->setLocalScale(0.5f);
        Object* o = scene->Create("o", a);
        o->setLocalPosition({10, 20});
        // The starting point for all cases: 100 + 2 * 10 = 120 and 50 + 2 * 20 = 90. If this were
        // off, the expected values below would mean nothing.
        ASSERT_EQ(o->worldPosition(), (Vec2{120, 90}));
        o->SetParent(k.toRoot ? nullptr : b, k.stays);
        EXPECT_EQ(o->parent(), k.toRoot ? nullptr : b);
        EXPECT_FLOAT_EQ(o->localPosition().x, k.local.x);
        EXPECT_FLOAT_EQ(o->localPosition().y, k.local.y);
        EXPECT_FLOAT_EQ(o->localScale().x, k.scale.x);
        EXPECT_FLOAT_EQ(o->worldPosition().x, k.world.x);
        EXPECT_FLOAT_EQ(o->worldPosition().y, k.world.y);
        EXPECT_FLOAT_EQ(o->worldScale().y, k.worldScale.y);
        EXPECT_EQ(a->childCount(), 0);
        if (k.toRoot) {
            // An object that becomes a root goes behind the roots already there.
            EXPECT_EQ(scene->roots().back().get(), o);
        }
    }
}

// ---------------------------------------------------------------- time --------------

class EngineTime : public EngineFixture {};

struct DelayCase {
    float delay;
    int frame;  // frames after scheduling on which the call runs
    bool fromUpdate;
};

// A delay ends on the first frame that reaches it: 0.02 s is 1.2 frames and lands on frame 2. A
// delay of 0 set between frames waits for the next frame. 0.1f is slightly more than a tenth, yet
// it must land on frame 6 and not slip to 7.
TEST_F(EngineTime, DelayedCallsLandOnTheExactFrame) {
    const DelayCase cases[] = {
        {0.1f, 6, false},       {0.1f, 6, true}, {0.5f, 30, false}, {0.5f, 30, true}, {0.02f, 2, false},
        {1.f / 60.f, 1, false}, {0.f, 1, false}, {0.2f, 12, true},  {1.f, 60, false}, {2.f, 120, true},
    };
    Object* o = scene->Create("o");
    auto* c = o->Add<Hook>();
    Frames(37);  // game time well away from 0
    for (auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.delay << (k.fromUpdate ? " from Update" : " between frames"));
        int ran = 0;
        long scheduledAt = scene->frameCount();
        // Stores how many frames after scheduling the call ran. scheduledAt is captured by
        // reference and read when the call runs, so the value set after the first frame below is
        // the one that counts.
        auto call = [&] {
            c->Invoke("call", k.delay, [&] { ran = static_cast<int>(scene->frameCount() - scheduledAt); });
        };
        if (k.fromUpdate) {
            c->onUpdate = [&] {
                call();
                c->onUpdate = nullptr;
            };
            Frames(1);
            // The call was scheduled inside the frame that has just ended, so the count starts
            // from that frame's number.
            scheduledAt = scene->frameCount();
        } else {
            call();
        }
        // Runs a few frames past the expected one, so that a late call is reported with its real
        // frame. A result of 0 then means that it did not run at all.
        Frames(k.frame + 3);
        EXPECT_EQ(ran, k.frame);
    }
}

TEST_F(EngineTime, CancelInvokeByNameOrAll) {
    Object* o = scene->Create("o");
    auto* c = o->Add<Hook>();
    auto* other = scene->Create("other")->Add<Hook>();
    c->Invoke("a", 0.1f, [&] { log.push_back("a1"); });
    c->Invoke("b", 0.1f, [&] { log.push_back("b"); });
    c->Invoke("a", 0.2f, [&] { log.push_back("a2"); });
    // The same name on another component. Names belong to the component that made the call, so
    // cancelling "a" on c must leave this one pending.
    other->Invoke("a", 0.1f, [&] { log.push_back("other.a"); });
    EXPECT_TRUE(c->IsInvoking("a"));
    c->CancelInvoke("a");
    EXPECT_FALSE(c->IsInvoking("a"));
    EXPECT_TRUE(c->IsInvoking("b"));
    EXPECT_TRUE(other->IsInvoking("a"));
    Frames(20);
    EXPECT_EQ(log, (Log{"b", "other.a"}));
    EXPECT_FALSE(c->IsInvoking("b")) << "a call that ran is no longer pending";

    log.clear();
    c->Invoke("x", 0.1f, [&] { log.push_back("x"); });
    c->Invoke("y", 0.3f, [&] { log.push_back("y"); });
    c->CancelInvoke();
    EXPECT_FALSE(c->IsInvoking("x"));
    EXPECT_FALSE(c->IsInvoking("y"));
    Frames(30);
    EXPECT_TRUE(log.empty());
}

TEST_F(EngineTime, CallsDueTogetherRunInDueOrderAndCanCancelEachOther) {
    auto* c = scene->Create("o")->Add<Hook>();
    c->Invoke("late", 0.1f, [&] { log.push_back("late"); });
    // 0.09 s is 5.4 frames, so it falls on frame 6 together with the calls at 0.1 s. It was made
    // after "late" but is due sooner and must run before it.
    c->Invoke("early", 0.09f, [&] { log.push_back("early"); });  // same frame, due sooner
    // Calls due at the same time run in the order they were made, so this one runs while "second"
    // is already due but has not had its turn.
    c->Invoke("first", 0.1f, [&] {
        log.push_back("first");
        c->CancelInvoke("second");
    });
    c->Invoke("second", 0.1f, [&] { log.push_back("second"); });
    // A call with no delay made by a call that is running is due at once and runs in the same
    // frame. Made between frames, it would wait for the next one.
    c->Invoke("chain", 0.1f, [&] { c->Invoke("now", 0.f, [&] { log.push_back("now"); }); });
    Frames(5);
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(log, (Log{"early", "late", "first", "now"}))
        << "a call cancelled by one due in the same frame must not run";
}

TEST_F(EngineTime, DelayedCallsOfADestroyedObjectNeverRun) {
    for (int when : {0, 3, 6}) {  // destroyed between frames, mid-wait, in the frame it falls due
        SCOPED_TRACE(when);
        bool ran = false;
        Object* o = scene->Create("o");
        auto* c = o->Add<Hook>();
        c->Invoke("call", 0.1f, [&] { ran = true; });
        if (when == 0) {
            scene->Destroy(o);
        } else {
            Object* killer = scene->Create("killer");
            auto* k = killer->Add<Hook>();
            // For 3 and 6 this leaves the destroying Update to frame 3 and frame 6. In the latter
            // the delayed call is due in the very frame that destroys its object.
            Frames(when - 1);
            // killer is copied because it is local to this block, and the lambda runs later, in
            // the frames below. A reference to it would be dangling by then.
            k->onUpdate = [&, o, killer] {
                scene->Destroy(o);
                scene->Destroy(killer);
            };
        }
        Frames(12);
        EXPECT_FALSE(ran);
    }
}

TEST_F(EngineTime, DestroyWithDelayRemovesOnTheFrameItFallsDue) {
    Object* o = scene->Create("o");
    Ref<Object> r(o);
    scene->Destroy(o, 0.5f);
    Frames(29);
    EXPECT_TRUE(r);
    Frames(1);
    EXPECT_FALSE(r);
    EXPECT_TRUE(scene->roots().empty());
}

// The tag is taken by value so that it is copied into the routine and is still there after the
// wait. A reference to the caller's temporary would be gone. The log is a bare pointer and must
// outlive the routine.
eng::Routine WaitThenNote(Log* log, double seconds, std::string tag) {
    log->push_back(tag + ".begin");
    co_await eng::Wait(seconds);
    log->push_back(tag + ".end");
}

TEST_F(EngineTime, TimeScaleZeroFreezesGameTimeAndEverythingOnIt) {
    Object* o = scene->Create("o");
    auto* c = o->Add<Hook>();
    auto* img = o->Add<eng::Image>();
    Object* fast = scene->Create("fast");
    Frames(10);
    double t0 = scene->time();
    c->Invoke("call", 0.1f, [&] { log.push_back("call"); });
    c->StartCoroutine(WaitThenNote(&log, 0.1, "r"));
    auto move = eng::DOLocalMove(o, {300, 0}, 0.3f);
    move->SetEase(eng::Ease::Linear);
    auto fade = eng::DOFade(img, 0.f, 0.3f);
    fade->SetEase(eng::Ease::Linear).SetUpdate(true);  // unscaled: keeps going
    auto other = eng::DOLocalMove(fast, {100, 0}, 0.3f);
    other->SetUpdate(true);
    // One frame is run before the freeze, so everything is caught part of the way through. The
    // move covers 0.3 s in 18 frames and has done 300 / 18 of its path.
    Frames(1);
    float x1 = o->localPosition().x;
    EXPECT_NEAR(x1, 300.f / 18, 1e-3);

    scene->setTimeScale(0);
    double u0 = scene->unscaledTime();
    // 100 frames are far more than the 6 and 18 frames that the call, the routine and the tweens
    // need, so whatever still ran on frozen time would have finished.
    Frames(100);
    // Game time stands exactly one frame after t0, the frame run before the freeze. Time that had
    // merely slowed down would show here.
    EXPECT_DOUBLE_EQ(scene->time(), t0 + kFrame);
    EXPECT_NEAR(scene->unscaledTime(), u0 + 100.0 / 60.0, 1e-6);
    EXPECT_EQ(scene->deltaTime(), 0.f);
    EXPECT_EQ(scene->unscaledDeltaTime(), kFrame);
    EXPECT_EQ(log, (Log{"r.begin"}));
    EXPECT_EQ(o->localPosition().x, x1);
    EXPECT_EQ(img->color().a, 0.f) << "an unscaled tween runs on";
    EXPECT_EQ(fast->localPosition().x, 100.f);

    scene->setTimeScale(1);
    Frames(4);
    EXPECT_EQ(log, (Log{"r.begin"}));
    Frames(1);  // the 6th frame of game time since scheduling
    // Both waits end on the same frame. The delayed call runs before the routine is resumed.
    EXPECT_EQ(log, (Log{"r.begin", "call", "r.end"}));
    // Frames of game time so far: 1 before the freeze, then 4, 1 and 11, which makes 17 of the
    // move's 18. The next one has to land exactly on the target.
    Frames(11);
    EXPECT_LT(o->localPosition().x, 300.f);
    Frames(1);
    EXPECT_EQ(o->localPosition().x, 300.f);
}

// ---------------------------------------------------------------- routines ----------

class EngineRoutine : public EngineFixture {};

TEST_F(EngineRoutine, RunsAtOnceUpToItsFirstWait) {
    auto* c = scene->Create("o")->Add<Hook>();
    c->StartCoroutine(WaitThenNote(&log, 0.1, "r"));
    EXPECT_EQ(log, (Log{"r.begin"}));
}

// The kind picks the wait, so one routine serves several tables. The flag is read for kind 5
// alone, and the other kinds may pass null.
eng::Routine Awaits(Log* log, int kind, bool* flag) {
    switch (kind) {
        case 0: co_await eng::NextFrame(); break;
        case 1: co_await eng::Wait(0.02); break;
        case 2: co_await eng::Wait(0.1); break;
        case 3: co_await eng::Wait(0.5); break;
        case 4: co_await eng::Wait(0); break;
        case 5: co_await eng::WaitUntil([flag] { return *flag; }); break;
    }
    log->push_back("woke");
}

TEST_F(EngineRoutine, WaitsEndOnTheExactFrame) {
    struct Case {
        const char* what;
        int kind;
        int frame;
    };
    const Case cases[] = {
        {"NextFrame", 0, 1}, {"Wait(0.02)", 1, 2}, {"Wait(0.1)", 2, 6}, {"Wait(0.5)", 3, 30}, {"Wait(0)", 4, 1},
    };
    Frames(13);
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        log.clear();
        auto* c = scene->Create("o")->Add<Hook>();
        c->StartCoroutine(Awaits(&log, k.kind, nullptr));
        // The routine has already run up to its wait. An empty log shows that even Wait(0) gives
        // up its turn once and does not go straight through.
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(FramesUntil([&] { return !log.empty(); }, 100), k.frame);
    }
}

TEST_F(EngineRoutine, WaitUntilPollsOnceAFrameAndPassesAtOnceWhenAlreadyTrue) {
    auto* c = scene->Create("o")->Add<Hook>();
    bool flag = false;
    c->StartCoroutine(Awaits(&log, 5, &flag));
    Frames(3);
    EXPECT_TRUE(log.empty());
    flag = true;
    Frames(1);
    EXPECT_EQ(log, (Log{"woke"}));

    log.clear();
    // No frame is run between this start and the check, so the routine must have passed its wait
    // inside StartCoroutine.
    c->StartCoroutine(Awaits(&log, 5, &flag));
    EXPECT_EQ(log, (Log{"woke"})) << "a condition that already holds does not wait";
}

eng::Routine Guarded(Log* log, int* frames, std::string tag) {
    // The guard lives in the routine's own frame, so its count goes up when that frame is
    // destroyed. This happens also when the routine is dropped in the middle of its wait and does
    // not reach its end.
    FrameGuard g(frames);
    log->push_back(tag + ".begin");
    co_await eng::Wait(0.1);
    log->push_back(tag + ".end");
}

TEST_F(EngineRoutine, DiesWithItsOwnerAndWhenTheOwnerIsHidden) {
    enum How { DestroyBetween, DestroyInFrame, Hide, Stop };
    for (How how : {DestroyBetween, DestroyInFrame, Hide, Stop}) {
        SCOPED_TRACE(how);
        log.clear();
        int gone = 0;
        Object* o = scene->Create("o");
        auto* c = o->Add<Hook>();
        c->StartCoroutine(Guarded(&log, &gone, "r"));
        // Two frames into a wait of six, so the routine is suspended when its owner goes away.
        Frames(2);
        switch (how) {
            case DestroyBetween: scene->Destroy(o); break;
            case DestroyInFrame:
                c->onUpdate = [&, o] { scene->Destroy(o); };
                Frames(1);
                break;
            case Hide: o->SetActive(false); break;
            case Stop: c->StopAllCoroutines(); break;
        }
        Frames(1);
        EXPECT_EQ(gone, 1) << "the routine's frame is freed";
        // Showing the object again must not bring the routine back. Hiding ends it for good, and
        // the ten frames that follow would be enough for its wait to end.
        if (how == Hide) o->SetActive(true);
        Frames(10);
        EXPECT_EQ(log, (Log{"r.begin"}));
        // Just these two ways leave the object alive. In the other two o is already freed and must
        // not be used again.
        if (how == Hide || how == Stop) scene->Destroy(o);
    }
}

eng::Routine Inner(Log* log) {
    log->push_back("inner.begin");
    co_await eng::Wait(0.05);
    log->push_back("inner.end");
}
eng::Routine Outer(eng::Component* owner, Log* log, int inners) {
    log->push_back("outer.begin");
    co_await eng::NextFrame();
    // Started while the scene walks its routines: the list grows under it.
    for (int i = 0; i < inners; ++i) owner->StartCoroutine(Inner(log));
    log->push_back("outer.started");
    co_await eng::Wait(0.1);
    log->push_back("outer.end");
}

TEST_F(EngineRoutine, ARoutineStartedFromARoutineRunsBesideIt) {
    auto* c = scene->Create("o")->Add<Hook>();
    c->StartCoroutine(Outer(c, &log, 20));
    Frames(1);
    // 1 "outer.begin", 20 times "inner.begin" and 1 "outer.started". The inner routines run up to
    // their first wait inside StartCoroutine, which puts them all before "outer.started".
    ASSERT_EQ(log.size(), 22u);
    EXPECT_EQ(log.front(), "outer.begin");
    EXPECT_EQ(log[1], "inner.begin");
    EXPECT_EQ(log.back(), "outer.started");
    log.clear();
    Frames(2);
    EXPECT_TRUE(log.empty());
    Frames(1);  // 0.05 s after the inner ones began
    EXPECT_EQ(count("inner.end"), 20);
    log.clear();
    Frames(2);
    EXPECT_TRUE(log.empty());
    // The sixth frame after the outer routine began its wait of 0.1 s: three frames passed until
    // the inner ones ended, then two, then this one.
    Frames(1);
    EXPECT_EQ(log, (Log{"outer.end"}));
}

// A routine that stops itself while it runs: by StopAllCoroutines on its own component,
// by hiding or destroying its own object.
enum class SelfStop { StopAll, Hide, Destroy, DestroyImmediate };

eng::Routine StopsItself(eng::Component* owner, Log* log, int* frames, SelfStop how, bool inFirstPart) {
    FrameGuard g(frames);
    // Chooses who is running the routine when it stops itself: StartCoroutine, if it does not wait
    // first, or the scene resuming it in a frame. Both must cope with a routine that ends under
    // them.
    if (!inFirstPart) co_await eng::NextFrame();
    log->push_back("stopping");
    eng::Object* o = owner->gameObject();
    switch (how) {
        case SelfStop::StopAll: owner->StopAllCoroutines(); break;
        case SelfStop::Hide: o->SetActive(false); break;
        case SelfStop::Destroy: eng::Scene::current().Destroy(o); break;
        case SelfStop::DestroyImmediate: eng::Scene::current().DestroyImmediate(o); break;
    }
    // Stopping does not cut the code off in the middle: it runs on to this wait, and from here it
    // must not be resumed. The owner may be gone by now, so the code below uses nothing but the
    // log.
    co_await eng::Wait(0.05);
    log->push_back("resumed");
    co_await eng::NextFrame();
    log->push_back("resumed again");
}

TEST_F(EngineRoutine, ARoutineThatStopsItselfIsNeitherResumedNorFreedWhileRunning) {
    for (SelfStop how : {SelfStop::StopAll, SelfStop::Hide, SelfStop::Destroy, SelfStop::DestroyImmediate}) {
        for (bool first : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "how " << static_cast<int>(how) << (first ? " in the first part" : " resumed"));
            log.clear();
            int gone = 0, siblingGone = 0;
            Object* o = scene->Create("o");
            auto* c = o->Add<Hook>();
            c->StartCoroutine(Guarded(&log, &siblingGone, "sibling"));
            c->StartCoroutine(StopsItself(c, &log, &gone, how, first));
            Frames(12);
            // Twelve frames are enough for the sibling's 0.1 s and for the 0.05 s here, so a
            // routine that had survived would have logged its next line.
            EXPECT_EQ(log, (Log{"sibling.begin", "stopping"}));
            // Exactly 1: a count of 0 would mean that the frame leaked, and 2 that it was freed
            // twice.
            EXPECT_EQ(gone, 1);
            EXPECT_EQ(siblingGone, 1);
            if (how == SelfStop::Hide) o->SetActive(true);
            Frames(5);
            EXPECT_EQ(count("resumed"), 0);
            scene->Clear();
        }
    }
}

eng::Routine ClearsTheScene(eng::Scene* s, Log* log, int* frames) {
    FrameGuard g(frames);
    co_await eng::NextFrame();
    log->push_back("cleared");
    // This clears away the component that owns the routine. The scene and the log come in as plain
    // pointers, so the code after the call needs nothing from the owner.
    s->Clear();
    co_await eng::NextFrame();
    log->push_back("resumed");
}

TEST_F(EngineRoutine, ClearingTheSceneFromInsideAFrameIsSafe) {
    // Going to a fresh screen from game code: everything goes at once, the code that asked
    // included, and the rest of the frame walks over nothing that was freed.
    enum Where { FromRoutine, FromUpdate, FromDelayedCall, FromTween };
    for (Where where : {FromRoutine, FromUpdate, FromDelayedCall, FromTween}) {
        SCOPED_TRACE(where);
        log.clear();
        int gone = 0, otherGone = 0;
        Object* o = scene->Create("o");
        auto* c = o->Add<Hook>();
        // More updating components behind the one that clears the scene, so the pass still has
        // places left to visit when its objects are gone.
        for (int i = 0; i < 3; ++i) scene->Create("busy")->Add<Hook>();
        c->StartCoroutine(Guarded(&log, &otherGone, "other"));
        c->Invoke("later", 0.05f, [&] { log.push_back("later"); });
        eng::DOLocalMove(o, {10, 0}, 1.f);
        Frames(1);
        // Drops the "other.begin" of the setup, so that the final check can ask for a single
        // entry.
        log.clear();
        switch (where) {
            case FromRoutine: c->StartCoroutine(ClearsTheScene(scene.get(), &log, &gone)); break;
            case FromUpdate:
                // The lambda lives in the component that Clear frees: nothing after it.
                c->onUpdate = [s = scene.get(), lg = &log] {
                    lg->push_back("cleared");
                    s->Clear();
                };
                break;
            case FromDelayedCall:
                // The captures are copies of pointers, and the scene and the log outlive the call.
                // With no delay it runs in the next frame, before "later" is due at 0.05 s.
                c->Invoke("clear", 0.f, [s = scene.get(), lg = &log] {
                    lg->push_back("cleared");
                    s->Clear();
                });
                break;
            case FromTween:
                // A blank tween of no length is there for its OnComplete, which makes the scene
                // get cleared from inside the tween system's own update.
                eng::DOBlank(o, 0.f)->OnComplete([s = scene.get(), lg = &log] {
                    lg->push_back("cleared");
                    s->Clear();
                });
                break;
        }
        Frames(10);
        EXPECT_EQ(log, (Log{"cleared"}));
        // gone is handed to the clearing routine alone, so it stays 0 in the other cases. The
        // other routine is dropped in all four.
        EXPECT_EQ(gone, where == FromRoutine ? 1 : 0);
        EXPECT_EQ(otherGone, 1);
        EXPECT_TRUE(scene->roots().empty());
        EXPECT_EQ(eng::TweenSystem::instance().count(), 0u);
    }
}

// ---------------------------------------------------------------- tweens ------------

class EngineTween : public EngineFixture {};

TEST_F(EngineTween, MoveReachesTheTargetExactlyOnItsLastFrame) {
    struct Case {
        float duration;
        int frames;
    };
    for (Case k : {Case{0.3f, 18}, Case{0.4f, 24}, Case{0.5f, 30}, Case{0.7f, 42}, Case{1.f, 60}, Case{2.f, 120}}) {
        SCOPED_TRACE(k.duration);
        Object* o = scene->Create("o");
        o->setLocalPosition({-50, 20});
        int done = 0;
        eng::DOLocalMove(o, {250, -40}, k.duration)->OnComplete([&] { ++done; });
        Frames(k.frames / 2);
        // The default ease is out-quadratic: three quarters of the way at half time.
        EXPECT_NEAR(o->localPosition().x, -50 + 300 * 0.75f, 0.5f);
        // Stops one frame short of the end, so the next three checks can tell a tween that ends
        // too early from one that ends on time.
        Frames(k.frames / 2 - 1);
        EXPECT_NE(o->localPosition(), (Vec2{250, -40}));
        EXPECT_EQ(done, 0);
        Frames(1);
        EXPECT_EQ(o->localPosition(), (Vec2{250, -40}));
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(eng::IsTweening(o));
        // Runs on after the end to show that OnComplete is not called again and that the finished
        // tween no longer writes the position.
        Frames(10);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(o->localPosition(), (Vec2{250, -40}));
        scene->Destroy(o);
    }
}

TEST_F(EngineTween, EasesStartAtZeroAndEndAtOne) {
    using eng::Ease;
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic, Ease::InCubic,
                   Ease::OutBack, Ease::InBack, Ease::OutBounce, Ease::OutSine, Ease::InOutSine}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_NEAR(eng::Evaluate(e, 0), 0.f, 1e-5);
        EXPECT_NEAR(eng::Evaluate(e, 1), 1.f, 1e-5);
    }
    // 0.5 squared is 0.25. The first half of in-out-quadratic is 2 * t * t, which gives 2 * 0.0625
    // = 0.125 at a quarter.
    EXPECT_FLOAT_EQ(eng::Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(eng::Evaluate(Ease::InOutQuad, 0.25f), 0.125f);
    EXPECT_GT(eng::Evaluate(Ease::OutBack, 0.7f), 1.f) << "out-back overshoots";
    EXPECT_LT(eng::Evaluate(Ease::InBack, 0.2f), 0.f);
}

TEST_F(EngineTween, SpeedBasedTakesDistanceOverSpeed) {
    Object* o = scene->Create("o");
    o->setLocalPosition({100, 0});
    auto t = eng::DOLocalMove(o, {100, 600}, 1200);  // 600 units at 1200 a second: 0.5 s
    // The third argument above becomes a speed with this call. The duration is known at once,
    // before any frame has run, as the check below shows.
    t->SetSpeedBased().SetEase(eng::Ease::Linear);
    EXPECT_FLOAT_EQ(t->duration(), 0.5f);
    // 15 frames are 0.25 s, and at 1200 a second that is 300 units.
    Frames(15);
    EXPECT_NEAR(o->localPosition().y, 300.f, 1e-2);
    Frames(14);
    EXPECT_LT(o->localPosition().y, 600.f);
    Frames(1);
    EXPECT_EQ(o->localPosition().y, 600.f);
}

// Speed is units of what the tween changes per second: scale, alpha, or the value.
TEST_F(EngineTween, SpeedBasedScaleFadeAndValueTakeTheirChangeOverSpeed) {
    Object* o = scene->Create("o");
    auto* img = o->Add<eng::Image>();
    float v = 0;
    auto scale = eng::DOScale(o, 3.f, 2.f);  // from 1 to 3 in x and y: 2.83 at 2 a second
    scale->SetSpeedBased();
    auto fade = eng::DOFade(img, 0.f, 0.5f);  // from alpha 1 to 0 at 0.5 a second: 2 s
    fade->SetSpeedBased();
    auto value = eng::DOValue(o, 10.f, 40.f, 60.f, [&v](float x) { v = x; });  // 30 at 60 a second
    value->SetSpeedBased();
    // The change is measured as a vector: 2 in x and 2 in y make the root of 8, about 2.83, and at
    // 2 a second this takes about 1.41 s.
    EXPECT_NEAR(scale->duration(), std::sqrt(8.f) / 2.f, 1e-5);
    EXPECT_FLOAT_EQ(fade->duration(), 2.f);
    EXPECT_FLOAT_EQ(value->duration(), 0.5f);
    Frames(1);
    EXPECT_LT(o->localScale().x, 1.1f) << "not at its end on the first frame";
    // With the frame above this makes 30, which is 0.5 s: the end of the value's tween but just a
    // quarter of the fade's 2 s.
    Frames(29);
    EXPECT_FLOAT_EQ(v, 40.f);
    EXPECT_GT(img->color().a, 0.f);
}

TEST_F(EngineTween, LoopsRestartOrGoBackAndForth) {
    struct Sample {
        int frame;
        float x;
    };
    struct Case {
        const char* what;
        int loops;
        bool yoyo;
        // Samples must be in rising order of frame, because the test steps forward by the
        // difference. A move of 100 in 30 frames is 100 / 30 a frame. The restart case looks at
        // frames 31 and 61, one frame into the new cycle, and not at the jump itself.
        std::vector<Sample> samples;  // 0.5 s a cycle from 0 to 100, linear
        int completeFrame;            // -1: never
    };
    const Case cases[] = {
        {"yoyo twice", 2, true, {{15, 50}, {30, 100}, {45, 50}, {59, 100.f / 30}, {60, 0}}, 60},
        {"restart three times", 3, false, {{15, 50}, {31, 100.f / 30}, {45, 50}, {61, 100.f / 30}, {90, 100}}, 90},
        {"yoyo three times ends at the far end", 3, true, {{45, 50}, {75, 50}, {90, 100}}, 90},
        {"for ever", -1, false, {{15, 50}, {615, 50}}, -1},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        Object* o = scene->Create("o");
        int done = 0, doneAt = -1;
        long start = scene->frameCount();
        auto t = eng::DOLocalMove(o, {100, 0}, 0.5f);
        t->SetEase(eng::Ease::Linear).SetLoops(k.loops, k.yoyo).OnComplete([&] {
            ++done;
            doneAt = static_cast<int>(scene->frameCount() - start);
        });
        int at = 0;
        for (auto& s : k.samples) {
            Frames(s.frame - at);
            at = s.frame;
            EXPECT_NEAR(o->localPosition().x, s.x, 0.2f) << "frame " << s.frame;
        }
        // Long enough for another whole cycle, so a tween that went round once too often would
        // complete again or still be active.
        Frames(40);
        EXPECT_EQ(doneAt, k.completeFrame);
        EXPECT_EQ(done, k.completeFrame < 0 ? 0 : 1);
        EXPECT_EQ(t->active(), k.completeFrame < 0);
        scene->Destroy(o);
    }
}

TEST_F(EngineTween, SequenceAppendJoinInsertIntervalAndCallback) {
    Object* o = scene->Create("o");
    auto* img = o->Add<eng::Image>();
    // Makes every part linear, so each value below is a plain share of its part's time.
    auto lin = [](eng::TweenPtr t) {
        t->SetEase(eng::Ease::Linear);
        return t;
    };
    int done = 0;
    auto seq = eng::DOTweenSequence(o);
    seq.Append(lin(eng::DOLocalMove(o, {120, 0}, 0.2f)))     // 0.0 .. 0.2
        .Join(lin(eng::DOScale(o, 2.f, 0.1f)))               // 0.0 .. 0.1
        .AppendInterval(0.1f)                                // 0.2 .. 0.3
        .AppendCallback([&] { log.push_back("callback"); })  // at 0.3
        .Append(lin(eng::DOLocalMove(o, {120, 60}, 0.1f)))   // 0.3 .. 0.4
        .Insert(0.05f, lin(eng::DOFade(img, 0.f, 0.1f)));    // 0.05 .. 0.15
    seq->OnComplete([&] { ++done; });
    // Just the appended parts add up: 0.2 + 0.1 + 0.1. The joined scale and the inserted fade lie
    // within time that is already taken.
    EXPECT_FLOAT_EQ(seq->duration(), 0.4f);

    Frames(3);  // 0.05
    // A quarter of the first move: 120 * 0.05 / 0.2 = 30. The fade begins at this very moment, so
    // alpha is still 1.
    EXPECT_NEAR(o->localPosition().x, 30.f, 1e-2);
    EXPECT_NEAR(img->color().a, 1.f, 1e-4);
    Frames(3);  // 0.1
    EXPECT_NEAR(o->localPosition().x, 60.f, 1e-2);
    EXPECT_EQ(o->localScale().x, 2.f) << "the joined tween ran beside the first";
    EXPECT_NEAR(img->color().a, 0.5f, 1e-2);
    Frames(6);  // 0.2
    EXPECT_EQ(o->localPosition().x, 120.f);
    EXPECT_EQ(img->color().a, 0.f);
    Frames(5);  // 0.283
    EXPECT_TRUE(log.empty());
    Frames(1);  // 0.3
    EXPECT_EQ(log, (Log{"callback"}));
    EXPECT_NEAR(o->localPosition().y, 0.f, 1e-3) << "the last move begins on this frame";
    Frames(3);
    // Half of the second move, at 0.35 s: 60 * 0.05 / 0.1 = 30.
    EXPECT_NEAR(o->localPosition().y, 30.f, 1e-2);
    Frames(2);
    EXPECT_EQ(done, 0);
    Frames(1);  // 0.4
    EXPECT_EQ(o->localPosition(), (Vec2{120, 60}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(eng::IsTweening(o));
    Frames(30);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EngineTween, SequenceLoopsForEverFromItsStartValues) {
    // A shine that sweeps across, jumps back, rests, and does it again without end.
    Object* o = scene->Create("shine");
    o->setLocalPosition({-100, 0});
    int sweeps = 0;
    auto move = eng::DOLocalMove(o, {100, 0}, 0.5f);
    // Belongs to the move inside the sequence, so it runs once in every cycle. It puts the object
    // back at the start, which is where it must stay during the rest.
    move->SetEase(eng::Ease::Linear).OnComplete([&] {
        ++sweeps;
        o->setLocalPosition({-100, 0});
    });
    auto seq = eng::DOTweenSequence(o);
    seq.Append(move).AppendInterval(0.5f);
    seq->SetLoops(-1);
    Frames(15);
    EXPECT_NEAR(o->localPosition().x, 0.f, 1e-2);
    Frames(15);
    EXPECT_EQ(sweeps, 1);
    EXPECT_EQ(o->localPosition().x, -100.f);
    Frames(30);  // the rest
    EXPECT_EQ(o->localPosition().x, -100.f);
    Frames(15);  // half of the second sweep
    EXPECT_NEAR(o->localPosition().x, 0.f, 1e-2);
    Frames(15 + 60 * 5);
    // 390 frames have run by now, 6.5 cycles of 60. A sweep ends at 0.5 s, 1.5 s and so on up to
    // 6.5 s, which makes 7.
    EXPECT_EQ(sweeps, 7);
    EXPECT_TRUE(seq->active());
}

TEST_F(EngineTween, ASequenceInsideALoopingSequencePlaysEveryCycle) {
    Object* o = scene->Create("o");
    int beats = 0, done = 0;
    auto inner = eng::DOTweenSequence(o);
    // The inner sequence ends with its callback, after 15 frames of a cycle of 30. The beats
    // therefore fall on frames 15, 45 and 75, and the whole ends on frame 90.
    inner.Append(eng::DOScale(o, 2.f, 0.25f)).AppendCallback([&] {
        ++beats;
        o->setLocalScale(1.f);
    });
    auto outer = eng::DOTweenSequence(o);
    outer.Append(inner.tween()).AppendInterval(0.25f);
    outer->SetLoops(3).OnComplete([&] { ++done; });
    Frames(15);
    EXPECT_EQ(beats, 1);
    Frames(45);  // 1.0 s: the second beat came at 0.75 s
    EXPECT_EQ(beats, 2);
    Frames(29);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(done, 0);
    Frames(1);  // 1.5 s: three cycles of 0.5 s
    EXPECT_EQ(done, 1);
    Frames(60);
    EXPECT_EQ(beats, 3);
}

TEST_F(EngineTween, KillStopsWhereItIsOrJumpsToTheEnd) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "stop");
        Object* o = scene->Create("o");
        int done = 0, seqDone = 0;
        eng::DOLocalMove(o, {100, 0}, 0.5f)->SetEase(eng::Ease::Linear).OnComplete([&] { ++done; });
        Object* s = scene->Create("s");
        auto seq = eng::DOTweenSequence(s);
        seq.Append(eng::DOScale(s, 3.f, 0.5f)).AppendCallback([&] { log.push_back("cb"); });
        seq->OnComplete([&] { ++seqDone; });
        Frames(15);
        EXPECT_NEAR(o->localPosition().x, 50.f, 1e-2);
        EXPECT_EQ(eng::DOKill(o, complete), 1);
        // The sequence counts as one, although the tween inside it has the same target.
        EXPECT_EQ(eng::DOKill(s, complete), 1);
        EXPECT_EQ(eng::DOKill(o, complete), 0) << "nothing left to kill";
        EXPECT_FALSE(eng::IsTweening(o));
        // With complete set, the kill jumps to the end values and runs the callbacks still to
        // come, those inside the sequence included. Without it, the values stay where they are and
        // nothing is called.
        if (complete) {
            EXPECT_EQ(o->localPosition().x, 100.f);
            EXPECT_EQ(s->localScale().x, 3.f);
            EXPECT_EQ(log, (Log{"cb"}));
        } else {
            EXPECT_NEAR(o->localPosition().x, 50.f, 1e-2);
            EXPECT_LT(s->localScale().x, 3.f);
        }
        float x = o->localPosition().x;
        // More than the 15 frames that were left, so a tween that had survived the kill would have
        // moved the object or called back by now.
        Frames(40);
        EXPECT_EQ(o->localPosition().x, x);
        EXPECT_EQ(done, complete ? 1 : 0);
        EXPECT_EQ(seqDone, complete ? 1 : 0);
        scene->Clear();
        log.clear();
    }
}

TEST_F(EngineTween, ATweenOnADestroyedTargetStopsSilently) {
    Object* o = scene->Create("o");
    auto* img = o->Add<eng::Image>();
    int done = 0;
    eng::DOLocalMove(o, {100, 0}, 0.3f)->OnComplete([&] { ++done; });
    eng::DOFade(img, 0, 0.3f)->OnComplete([&] { ++done; });
    Object* s = scene->Create("s");
    auto seq = eng::DOTweenSequence(s);
    // The sequence belongs to s while its move works on o. When o goes, the move has nothing left
    // to do, but the sequence keeps its time and reaches the callback.
    seq.Append(eng::DOLocalMove(o, {0, 100}, 0.3f)).AppendCallback([&] { ++done; });
    size_t before = eng::TweenSystem::instance().count();
    Frames(5);
    scene->Destroy(o);
    Frames(40);
    EXPECT_EQ(done, 1) << "only the sequence's callback runs: the sequence's own target lives";
    EXPECT_LT(eng::TweenSystem::instance().count(), before);
    EXPECT_EQ(eng::TweenSystem::instance().count(), 0u);
}

// The window sleeps for Scene::idleFor while nothing is due; the time it gives is the
// exact wait to the next frame with work, in unscaled seconds.
struct Idle : eng::Component {};
Routine WaitFor(const bool* flag, int* resumed) {
    co_await eng::WaitUntil([flag] { return *flag; });
    ++*resumed;
}

TEST_F(EngineTime, IdleForIsTheWaitToTheNextFrameWithWork) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    Object* o = scene->Create("o");
    // A component that does not update. A Hook would keep the scene busy every frame, as the end
    // of this test shows, and idleFor would stay at 0.
    auto* c = o->Add<Idle>();
    Frames(10);
    EXPECT_EQ(scene->idleFor(), kNever);

    // A delayed call: the frame idleFor points at is the one it runs on, at any time scale.
    for (float scale : {1.f, 0.5f}) {
        SCOPED_TRACE(scale);
        scene->setTimeScale(scale);
        bool ran = false;
        c->Invoke("call", 0.5f, [&] { ran = true; });
        const double idle = scene->idleFor();
        // idleFor answers in real seconds, so at half speed a wait of 0.5 s of game time is 1 s,
        // or 60 frames.
        EXPECT_NEAR(idle, 0.5 / scale, 1e-6);
        // Rounded and not cut, since a value a hair under a whole number of frames would otherwise
        // lose one.
        const int frames = static_cast<int>(std::lround(idle * 60));
        Frames(frames - 1);
        EXPECT_FALSE(ran);
        Frames(1);
        EXPECT_TRUE(ran);
        EXPECT_EQ(scene->idleFor(), kNever);
    }
    // Game time stopped: nothing on it falls due.
    c->Invoke("later", 0.2f, [] {});
    scene->setTimeScale(0);
    EXPECT_EQ(scene->idleFor(), kNever);
    scene->setTimeScale(1);
    c->CancelInvoke();

    // A routine waiting on a condition is idle until the condition holds.
    bool flag = false;
    int resumed = 0;
    c->StartCoroutine(WaitFor(&flag, &resumed));
    Frames(2);
    EXPECT_EQ(scene->idleFor(), kNever);
    flag = true;
    // No frame has run since the flag was set, so idleFor has to look at the condition itself. A
    // stored answer from the last frame would let the window sleep on.
    EXPECT_EQ(scene->idleFor(), 0);
    Frames(1);
    EXPECT_EQ(resumed, 1);

    // A running tween and a component that updates work every frame.
    eng::DOScale(o, 2.f, 0.25f);
    EXPECT_EQ(scene->idleFor(), 0);
    // The tween takes 15 frames. Once it is done, the scene must be idle again.
    Frames(20);
    EXPECT_EQ(scene->idleFor(), kNever);
    scene->Create("updating")->Add<Hook>();
    Frames(1);
    EXPECT_EQ(scene->idleFor(), 0);
}

// An animator is busy while its clip moves: a looping state always, a state of no
// length (told the time since it started) always, one of some length that does not loop
// until its length is over; then it holds its last pose (the clip still runs each frame,
// with the same time) until another state is played.
TEST_F(EngineTime, AnAnimatorRestsOnceAStateThatDoesNotLoopHasEnded) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    Object* o = scene->Create("o");
    auto* a = o->Add<eng::Animator>();
    std::vector<float> times;
    a->AddState(
        "Clock", [&](Object&, float t) { times.push_back(t); }, 0, false);
    a->AddState(
        "Hold", [&](Object&, float t) { times.push_back(t); }, 0.001f, false);
    a->AddState(
        "Pop", [&](Object& x, float t) { x.setLocalScale(1 + t); }, 0.24f, false);
    a->AddState(
        "Spin", [&](Object& x, float t) { x.rotation = t; }, 1, true);
    a->Play("Clock");
    Frames(3);
    EXPECT_EQ(scene->idleFor(), 0) << "its time goes on";
    // Play runs the clip once at time 0, and each of the three frames runs it once more.
    EXPECT_EQ(times.size(), 4u);
    EXPECT_GT(times.back(), times.front());

    times.clear();
    a->Play("Hold");
    Frames(3);
    // The first value comes from Play. One frame is already longer than the 0.001 s of the state,
    // so the time is held at its length from then on.
    EXPECT_EQ(times, (std::vector<float>{0, 0.001f, 0.001f, 0.001f})) << "held: the same pose every frame";
    EXPECT_EQ(scene->idleFor(), kNever);

    a->Play("Pop");
    EXPECT_EQ(scene->idleFor(), 0);
    Frames(14);  // 14/60 s < 0.24 s
    EXPECT_EQ(scene->idleFor(), 0);
    // 15 / 60 s is 0.25 s, just past the end. The pose uses the state's length and not the time
    // gone by, which gives a scale of 1 + 0.24 and not 1.25.
    Frames(1);
    EXPECT_EQ(scene->idleFor(), kNever) << "0.24 s are over";
    EXPECT_FLOAT_EQ(o->localScale().x, 1.24f);
    Frames(10);
    EXPECT_FLOAT_EQ(o->localScale().x, 1.24f);

    a->Play("Spin");
    // More than three rounds of the 1 s loop, so the scene is still busy long after a state that
    // does not loop would have come to rest.
    Frames(200);
    EXPECT_EQ(scene->idleFor(), 0) << "a loop never ends";
}

}  // namespace
