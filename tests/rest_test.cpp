// Screens at rest: once a screen has settled, nothing is due until an event or a timer,
// so that the window sleeps (GameApp::idleFor, which the main loop sleeps for).
#include <gtest/gtest.h>

#include "engine/net.hpp"
#include "GameFixture.hpp"

namespace {

class ScreensAtRest : public GameFixture {};

TEST_F(ScreensAtRest, TheSelectionScreenAndStillBoardsLetTheWindowSleep) {
    struct Case {
        const char* name;
        bool selection;
        GameMode mode;
    };
    for (const Case& c : {Case{"selection", true, GameMode::CLASSIC}, Case{"level", false, GameMode::CLASSIC},
                          Case{"blast", false, GameMode::BLAST}}) {
        SCOPED_TRACE(c.name);
        if (c.selection) LaunchOnSelection();
        else StartGame(c.mode);
        if (HasFatalFailure()) return;
        Seconds(5);  // the entrance, the first fill, the praise and their tweens are over
        // The countdown labels of the day's list and the quests tick once a second at
        // most; nothing else is due.
        EXPECT_GE(app->idleFor(), 0.5) << "something wakes the screen every frame";
        EXPECT_EQ(eng::net::Http::instance().inFlight(), 0u);
        TearDown();
    }
}

// A request in flight is polled every frame until it ends; then the network waits.
TEST_F(ScreensAtRest, TheNetworkIsPolledOnlyWhileARequestIsInFlight) {
    LaunchOnSelection();
    auto& http = eng::net::Http::instance();
    const eng::Scene& scene = app->scene();
    EXPECT_EQ(http.idleFor(scene), std::numeric_limits<double>::infinity());
    eng::net::Request r;
    r.url = "http://127.0.0.1:9/";  // the discard port: refused at once on loopback
    r.timeoutSeconds = 5;
    bool done = false;
    http.Send(r, [&](const eng::net::Response&) { done = true; });
    EXPECT_EQ(http.idleFor(scene), 0);
    for (int i = 0; i < 600 && !done; ++i) Frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(http.idleFor(scene), std::numeric_limits<double>::infinity());
}

}  // namespace
