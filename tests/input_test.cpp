// Tests of input on a bare scene: pointer events routed to the topmost touchable image
// and bubbling up its parents, the drag threshold, clicks, the layer hit test, the back
// key and the camera's screen-to-world mapping.
// Depends on: engine/input, engine/components, GoogleTest.
#include <gtest/gtest.h>

#include "EngineFixture.hpp"

using namespace enginetest;
using eng::Object;
using eng::PointerEventData;
using eng::PointerInput;
using eng::Vec2;

namespace {

// Writes "<tag>.<Event>" for every pointer event it gets, and keeps the last event.
struct Recorder : eng::Component,
                  eng::IPointerDownHandler,
                  eng::IPointerUpHandler,
                  eng::IBeginDragHandler,
                  eng::IDragHandler,
                  eng::IEndDragHandler {
    // Points at the fixture's log, which recorders of one scene share, so the order of its entries
    // is the order of the calls across objects.
    Log* log;
    std::string tag;
    // A copy, so a test can read the event after the frame that delivered it is over. It keeps its
    // default value until the first event arrives.
    PointerEventData last;
    Recorder(Log* l, std::string t) : log(l), tag(std::move(t)) {}
    void note(const char* what, PointerEventData& e) {
        log->push_back(tag + "." + what);
        last = e;
    }
    void OnPointerDown(PointerEventData& e) override { note("Down", e); }
    void OnPointerUp(PointerEventData& e) override { note("Up", e); }
    void OnBeginDrag(PointerEventData& e) override { note("BeginDrag", e); }
    void OnDrag(PointerEventData& e) override { note("Drag", e); }
    void OnEndDrag(PointerEventData& e) override { note("EndDrag", e); }
};

// Adds two helpers to the engine fixture, so that the tests can give positions in layout units and
// build scenes from touchable images.
class EngineInput : public EngineFixture {
protected:
    // One pointer event, given in layout units, as its own frame.
    void Send(PointerInput::Kind kind, Vec2 world) {
        eng::FrameInput in;
        // Input frames carry canvas pixels, so the layout position is converted here. Giving each
        // event a frame of its own lets a test check the log between two steps of a gesture.
        in.pointer.push_back({kind, eng::Camera::WorldToScreenPoint(world)});
        Frames(1, in);
    }
    // The position is local to the parent. The Image component is what lets the pointer hit the
    // object; a handler has to be added separately, and without one the event goes on to the
    // parent.
    Object* Touchable(const std::string& name, Object* parent, Vec2 at) {
        Object* o = scene->Create(name, parent);
        o->setLocalPosition(at);
        o->Add<eng::Image>();
        return o;
    }
};

TEST_F(EngineInput, CameraMapsCanvasPixelsToLayoutUnitsAndBack) {
    struct Case {
        Vec2 screen, world;
    };
    // Screen pixels start at the top left with y down, layout units at the centre of a 1080x1920
    // canvas with y up. So (100, 1500) becomes (100 - 540, 960 - 1500) = (-440, -540). The
    // fractions used are exact in binary, which lets the checks compare for equality.
    for (Case k : {Case{{540, 960}, {0, 0}}, Case{{0, 0}, {-540, 960}}, Case{{1080, 1920}, {540, -960}},
                   Case{{100, 1500}, {-440, -540}}, Case{{777.5f, 12.25f}, {237.5f, 947.75f}}}) {
        EXPECT_EQ(eng::Camera::ScreenToWorldPoint(k.screen), k.world);
        EXPECT_EQ(eng::Camera::WorldToScreenPoint(k.world), k.screen);
    }
}

struct RouteCase {
    const char* what;
    // Runs after the three objects are built and before the press, to change what lies under the
    // pointer.
    std::function<void(Object* under, Object* over)> setup;
    Vec2 at;
    Log expected;
    // Null when the press should hit nothing; the checks of the event's data are then skipped.
    const char* raycast;  // what the event reports as under the pointer
};

// Each case builds a board with two overlapping images, of which only the lower one has its own
// recorder. The first handler on the way up takes the event: a press on "under" is logged there
// and does not reach the board.
TEST_F(EngineInput, DownGoesToTheTopmostTouchableImageAndBubblesUp) {
    const RouteCase cases[] = {
        {"the later sibling is on top; without a handler it bubbles to the parent",
         [](Object*, Object*) {},
         {0, 0},
         {"board.Down"},
         "over"},
        {"a non-touchable image is skipped",
         [](Object*, Object* over) { over->image()->raycastTarget = false; },
         {0, 0},
         {"under.Down"},
         "under"},
        {"a hidden image is skipped",
         [](Object*, Object* over) { over->SetActive(false); },
         {0, 0},
         {"under.Down"},
         "under"},
        {"a child on top bubbles through its parents",
         [this](Object*, Object* over) {
             // Sits at the centre of "over", so the press hits it first. Neither it nor "over" has
             // a handler, and the event climbs two levels to the board.
             Touchable("tip", over, {0, 0});
         },
         {10, -10},
         {"board.Down"},
         "tip"},
        {"beside both: the lower one alone", [](Object*, Object*) {}, {-95, 0}, {"under.Down"}, "under"},
        {"outside everything", [](Object*, Object*) {}, {400, 400}, {}, nullptr},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases share one fixture, so the objects and log entries of the case before must go
        // first.
        scene->Clear();
        log.clear();
        Object* board = scene->Create("board");
        // The board has no image and cannot be hit itself; whatever it records has bubbled up from
        // a child.
        auto* boardRec = board->Add<Recorder>(&log, "board");
        Object* under = Touchable("under", board, {-50, 0});
        under->setSize({200, 100});  // reaches from -150 to 50
        auto* underRec = under->Add<Recorder>(&log, "under");
        Object* over = Touchable("over", board, {0, 0});
        k.setup(under, over);
        Send(PointerInput::Down, k.at);
        EXPECT_EQ(log, k.expected);
        // Picks the recorder that got the event by the first letter of its tag, 'b' for board.
        // With an empty log the choice does not matter, as that case has no raycast name to check.
        PointerEventData& e = log.empty() ? boardRec->last : (log[0][0] == 'b' ? boardRec->last : underRec->last);
        if (k.raycast) {
            ASSERT_NE(e.pointerCurrentRaycast, nullptr);
            // The raycast names the image that was hit, not the object whose handler ran: in the
            // first case the board gets the event while this says "over".
            EXPECT_EQ(e.pointerCurrentRaycast->name(), k.raycast);
            EXPECT_EQ(e.worldPosition, k.at);
            EXPECT_EQ(e.position, eng::Camera::WorldToScreenPoint(k.at));
        }
        // Ends the press, so that the next case does not start with the pointer held.
        Send(PointerInput::Up, k.at);
    }
}

TEST_F(EngineInput, AWholeDragGoesToWhatWasPressedEvenOffItsImage) {
    Object* tile = Touchable("tile", nullptr, {0, 0});
    auto* rec = tile->Add<Recorder>(&log, "tile");
    Send(PointerInput::Down, {0, 0});
    Send(PointerInput::Move, {0, 5});
    // The path so far is 5 + 14 = 19 units long, but the pointer is only 9 from the press. The
    // threshold measures distance from the press point, not the length of the path.
    Send(PointerInput::Move, {0, -9});
    EXPECT_EQ(log, (Log{"tile.Down"})) << "within 10 pixels of the press nothing drags";
    // The move that crosses the threshold gives both BeginDrag and the first Drag in the same
    // frame.
    Send(PointerInput::Move, {0, 30});
    EXPECT_EQ(log, (Log{"tile.Down", "tile.BeginDrag", "tile.Drag"}));
    Send(PointerInput::Move, {400, -600});  // far off the tile
    EXPECT_EQ(rec->last.worldPosition, (Vec2{400, -600}));
    Send(PointerInput::Up, {400, -600});
    // On release the Up comes before the EndDrag, and both go to the pressed tile although the
    // pointer is far away from it.
    EXPECT_EQ(log, (Log{"tile.Down", "tile.BeginDrag", "tile.Drag", "tile.Drag", "tile.Up", "tile.EndDrag"}));
    EXPECT_FALSE(eng::InputSystem::instance().pointerDown());

    // A move with nothing pressed goes nowhere.
    log.clear();
    // The tile is under the pointer here, so the silence comes from the missing press and not from
    // a missed hit.
    Send(PointerInput::Move, {0, 0});
    Send(PointerInput::Up, {0, 0});
    EXPECT_TRUE(log.empty());
}

TEST_F(EngineInput, DragBeginsOnlyOnceThePointerHasTravelledTenPixels) {
    struct Case {
        Vec2 by;
        bool begins;
    };
    Object* tile = Touchable("tile", nullptr, {0, 0});
    // Large enough that the pointer stays on the tile in all the cases, which leaves the distance
    // as the only thing that varies.
    tile->setSize({400, 400});
    tile->Add<Recorder>(&log, "tile");
    // The distance is a straight line and exactly 10 counts: (6, 8) is 10 long and begins a drag,
    // (7, 7) is about 9.9 and does not.
    for (Case k : {Case{{9, 0}, false}, Case{{10, 0}, true}, Case{{0, -10}, true}, Case{{6, 8}, true},
                   Case{{7, 7}, false}, Case{{-25, 0}, true}}) {
        SCOPED_TRACE(::testing::Message() << k.by.x << "," << k.by.y);
        log.clear();
        Send(PointerInput::Down, {20, 20});
        Send(PointerInput::Move, Vec2{20, 20} + k.by);
        EXPECT_EQ(count("tile.BeginDrag"), k.begins ? 1 : 0);
        EXPECT_EQ(count("tile.Drag"), k.begins ? 1 : 0);
        Send(PointerInput::Up, Vec2{20, 20} + k.by);
        // EndDrag is sent only if a drag had begun; a release after a shorter move gives none.
        EXPECT_EQ(count("tile.EndDrag"), k.begins ? 1 : 0);
    }
}

TEST_F(EngineInput, ClickOnlyWhenDownAndUpLandOnTheSameButton) {
    struct Case {
        const char* what;
        Vec2 down;
        // Positions visited while the pointer is held, between the down and the up.
        std::vector<Vec2> moves;
        Vec2 up;
        int okClicks, cancelClicks;
    };
    const Case cases[] = {
        {"down and up on it", {0, 0}, {}, {10, 10}, 1, 0},
        {"up on another button", {0, 0}, {}, {0, 300}, 0, 0},
        {"down beside it, up on it", {300, 0}, {}, {0, 0}, 0, 0},
        {"away and back before the up", {0, 0}, {{0, 300}, {300, 300}}, {5, 0}, 1, 0},
        {"up outside any button", {0, 300}, {}, {0, -500}, 0, 0},
        {"on the other one", {0, 300}, {}, {0, 300}, 0, 1},
    };
    Object* ok = Touchable("ok", nullptr, {0, 0});
    auto* okButton = ok->Add<eng::Button>();
    Object* cancel = Touchable("cancel", nullptr, {0, 300});
    auto* cancelButton = cancel->Add<eng::Button>();
    int okClicks = 0, cancelClicks = 0;
    okButton->AddListener([&] { ++okClicks; });
    cancelButton->AddListener([&] { ++cancelClicks; });
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        okClicks = cancelClicks = 0;
        Send(PointerInput::Down, k.down);
        // Only the two ends of the gesture decide a click. The "away and back" case passes over
        // the other button and over empty space, and still clicks the first.
        for (Vec2 m : k.moves) Send(PointerInput::Move, m);
        Send(PointerInput::Up, k.up);
        EXPECT_EQ(okClicks, k.okClicks);
        EXPECT_EQ(cancelClicks, k.cancelClicks);
        EXPECT_FLOAT_EQ(ok->localScale().x, 1.f) << "the press look is undone on release";
        EXPECT_FALSE(okButton->pressed());
    }

    okClicks = cancelClicks = 0;
    Send(PointerInput::Down, {0, 0});
    EXPECT_FLOAT_EQ(ok->localScale().x, 0.95f);
    EXPECT_TRUE(okButton->pressed());
    // Switched off while held, so this shows that the flag is looked at on release and not only on
    // the press.
    okButton->interactable = false;
    // With 0.9 in place, undoing the press by dividing by 0.95 would give about 0.947; only a
    // scale remembered from before the press gives 1.
    ok->setLocalScale(0.9f);  // something else scales the button while it is held
    Send(PointerInput::Up, {0, 0});
    EXPECT_EQ(okClicks, 0) << "a button that is not interactable does not click";
    EXPECT_FLOAT_EQ(ok->localScale().x, 1.f) << "the release gives back the scale from before the press";
    okButton->interactable = true;

    // A button that goes between down and up neither clicks nor breaks the release.
    Send(PointerInput::Down, {0, 300});
    // The press is still held on this object, so the release has to cope with a target that has
    // gone. The cancel pointers must not be used after this.
    scene->Destroy(cancel);
    Send(PointerInput::Up, {0, 300});
    EXPECT_EQ(cancelClicks, 0);
}

TEST_F(EngineInput, OverlapPointReportsTheFirstColliderOfTheLayerAndRespectsGaps) {
    // These objects get no image: the hit test works on colliders and layer names alone, apart
    // from pointer routing.
    auto collider = [&](const std::string& name, Vec2 at, const std::string& layer, Object* parent = nullptr) {
        Object* o = scene->Create(name, parent);
        o->setLocalPosition(at);
        o->layer = layer;
        o->Add<eng::BoxCollider2D>();
        return o;
    };
    // Made first and at the same place as c1, so a search that ignored the layer would find this
    // one there.
    collider("otherLayer", {105, 0}, "other");
    Object* c0 = collider("c0", {0, 0}, "block");
    collider("c1", {105, 0}, "block");   // 5 units of gap from c0
    collider("late", {0, 10}, "block");  // over c0, made after it
    collider("c2", {210, 0}, "block")->SetActive(false);
    // A parent at scale 2 turns the child's 100-unit box into one reaching 100 units each way from
    // (0, 300): y = 395 is inside, y = 405 is outside.
    Object* big = scene->Create("big");
    big->setLocalPosition({0, 300});
    big->setLocalScale(2.f);
    collider("scaled", {0, 0}, "block", big);
    Object* half = collider("half", {0, -300}, "block");
    // Halves the box to 25 units each way from its centre, so x = 24 hits and x = 26 misses.
    half->Get<eng::BoxCollider2D>()->sizeFactor = 0.5f;

    struct Case {
        Vec2 at;
        const char* layer;
        // Null when no collider should answer.
        const char* found;
    };
    const Case cases[] = {
        {{0, 0}, "block", "c0"},                                          // late covers it too, c0 came first
        {{0, 55}, "block", "late"},                                       // above c0's top edge
        {{50, -50}, "block", "c0"},                                       // corners count
        {{52.5f, 0}, "block", nullptr},                                   // the gap between c0 and c1
        {{105, 0}, "block", "c1"},                                        // the other layer's box is ignored
        {{105, 0}, "other", "otherLayer"}, {{210, 0}, "block", nullptr},  // hidden
        {{95, 395}, "block", "scaled"},                                   // the parent's scale doubles the box
        {{0, 405}, "block", nullptr},      {{24, -300}, "block", "half"},
        {{26, -300}, "block", nullptr},    {{0, 0}, "nolayer", nullptr},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.at.x << "," << k.at.y << " on " << k.layer);
        Object* hit = eng::Physics2D::OverlapPoint(k.at, k.layer);
        if (k.found) {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->name(), k.found);
        } else {
            EXPECT_EQ(hit, nullptr);
        }
    }
    // With c0 gone, the same point falls to "late", which covered it all along but was created
    // after c0.
    scene->Destroy(c0);
    Object* hit = eng::Physics2D::OverlapPoint({0, 0}, "block");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "late") << "a destroyed collider no longer answers";
}

TEST_F(EngineInput, BackKeyGoesToTheNewestHandlerFirstUntilOneConsumesIt) {
    auto& input = eng::InputSystem::instance();
    // Captured by reference, so the test can change the screen handler's answer without
    // registering it again.
    bool screenConsumes = true;
    input.AddBackHandler([&] {
        log.push_back("home");
        return true;
    });
    // The returned id is what removes this handler later on.
    int screen = input.AddBackHandler([&] {
        log.push_back("screen");
        return screenConsumes;
    });
    input.AddBackHandler([&] {
        log.push_back("toast");
        return false;
    });
    eng::FrameInput back;
    back.backKey = true;
    Frames(1, back);
    // The toast returns false and passes the key on; the screen returns true, which keeps it from
    // "home".
    EXPECT_EQ(log, (Log{"toast", "screen"}));
    EXPECT_TRUE(input.backPressedThisFrame());
    // A frame without the key clears the flag, which holds for just the frame of the press.
    Frames(1);
    EXPECT_FALSE(input.backPressedThisFrame());

    log.clear();
    screenConsumes = false;
    Frames(1, back);
    EXPECT_EQ(log, (Log{"toast", "screen", "home"}));

    log.clear();
    // Taking out the middle handler leaves the order of the other two as it was.
    input.RemoveBackHandler(screen);
    Frames(1, back);
    EXPECT_EQ(log, (Log{"toast", "home"}));
}

}  // namespace
