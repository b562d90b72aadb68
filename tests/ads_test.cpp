// Tests of the simulated ad network: load outcomes per settings, events from the worker
// thread handed over through MainThreadQueue, the rewarded and interstitial overlays
// driven frame by frame (1/60 s, time scale 0, clicks through the real input path), and
// the banner strip.
// Depends on: engine/ads, engine/scene, engine/input, GoogleTest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads.hpp"
#include "engine/input.hpp"
#include "engine/scene.hpp"

namespace {

using namespace eng;
using namespace eng::ads;
using T = AdEventType;

constexpr float kFrame = 1.f / 60.f;

class AdsTest : public ::testing::Test {
protected:
    Scene scene;
    std::mutex m;
    std::set<std::thread::id> listenerThreads;
    MainThreadQueue queue;
    std::vector<AdEvent> events;                   // delivered on the main thread, by Drain
    std::function<void(const AdEvent&)> onWorker;  // extra work done in the listener
    std::unique_ptr<AdNetwork> net;

    void SetUp() override {
        Scene::setCurrent(&scene);
        InputSystem::instance().Reset();
        InputSystem::instance().Attach(scene);
    }
    void TearDown() override { net.reset(); }

    AdSettings quick() {
        AdSettings s;
        s.loadDelaySeconds = 0.02f;
        return s;
    }
    void Make(AdSettings s) {
        net = std::make_unique<AdNetwork>(s);
        net->SetListener([this](const AdEvent& e) {
            {
                std::lock_guard<std::mutex> lock(m);
                listenerThreads.insert(std::this_thread::get_id());
            }
            if (onWorker) onWorker(e);
            queue.Post([this, e] { events.push_back(e); });
        });
    }
    // Lets the worker deliver everything it holds, then runs it on the main thread.
    void Settle() {
        ASSERT_TRUE(net->WaitIdle());
        queue.Drain();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(kFrame);
    }
    // A tap on the centre of an object, through the input system, in one frame.
    void Tap(Object* o) {
        ASSERT_NE(o, nullptr);
        Vec2 p = Camera::WorldToScreenPoint(o->worldPosition());
        FrameInput in;
        in.pointer = {{PointerInput::Down, p}, {PointerInput::Up, p}};
        scene.Tick(kFrame, in);
    }
    std::vector<T> Types(AdFormat f) const {
        std::vector<T> out;
        for (const auto& e : events)
            if (e.format == f) out.push_back(e.type);
        return out;
    }
    Object* Close() const { return net->overlay() ? net->overlay()->Find("Panel/Close") : nullptr; }
    std::string Status() const {
        Object* o = net->overlay() ? net->overlay()->Find("Panel/Status") : nullptr;
        return o ? o->Get<Text>()->text() : "";
    }
};

TEST_F(AdsTest, LoadOutcomeFollowsTheSettings) {
    struct Case {
        bool succeeds;
        float fill;
        T expected;
        int code;
    };
    const Case cases[] = {
        {true, 1.f, T::Loaded, kErrorNone},
        {false, 1.f, T::FailedToLoad, kErrorNetwork},
        {true, 0.f, T::FailedToLoad, kErrorNoFill},
    };
    for (const auto& c : cases) {
        for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
            SCOPED_TRACE(std::string(ToString(f)) + (c.succeeds ? " online" : " offline") + " fill " +
                         std::to_string(c.fill));
            events.clear();
            AdSettings s = quick();
            s.loadSucceeds = c.succeeds;
            s.fillRate = c.fill;
            Make(s);
            bool started = f == AdFormat::Banner         ? net->LoadBanner()
                           : f == AdFormat::Interstitial ? net->LoadInterstitial()
                                                         : net->LoadRewarded();
            EXPECT_TRUE(started);
            Settle();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].format, f);
            EXPECT_EQ(events[0].type, c.expected);
            EXPECT_EQ(events[0].errorCode, c.code);
            EXPECT_EQ(events[0].message.empty(), c.expected == T::Loaded);
            bool loaded = f == AdFormat::Banner         ? net->bannerLoaded()
                          : f == AdFormat::Interstitial ? net->IsInterstitialLoaded()
                                                        : net->IsRewardedLoaded();
            EXPECT_EQ(loaded, c.expected == T::Loaded);
            EXPECT_EQ(net->loadRequests(f), 1);
        }
    }
}

// Requests made while the worker sleeps until an earlier load is due: under the sanitizer
// build a wait on a moved job would be a use after free.
TEST_F(AdsTest, LoadsRequestedWhileTheWorkerWaitsAreAllDelivered) {
    AdSettings s;
    s.loadDelaySeconds = 0.05f;
    Make(s);
    ASSERT_TRUE(net->LoadBanner());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the worker is waiting now
    ASSERT_TRUE(net->LoadInterstitial());
    ASSERT_TRUE(net->LoadRewarded());
    Settle();
    EXPECT_EQ(Types(AdFormat::Banner), std::vector<T>{T::Loaded});
    EXPECT_EQ(Types(AdFormat::Interstitial), std::vector<T>{T::Loaded});
    EXPECT_EQ(Types(AdFormat::Rewarded), std::vector<T>{T::Loaded});
}

// What the game's ad wrapper relies on when it goes: once Shutdown returns, the listener
// (which reaches into the wrapper) is neither running nor called again.
TEST_F(AdsTest, ShutdownWaitsForTheEventBeingDeliveredAndEndsTheRest) {
    Make(quick());
    std::atomic<bool> inListener{false}, listenerDone{false};
    onWorker = [&](const AdEvent&) {
        inListener = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listenerDone = true;
    };
    ASSERT_TRUE(net->LoadInterstitial());
    while (!inListener) std::this_thread::yield();
    net->Shutdown();
    EXPECT_TRUE(listenerDone) << "Shutdown returned while the listener ran";
    listenerDone = false;
    net->LoadRewarded();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(listenerDone) << "an event after Shutdown";
}

TEST_F(AdsTest, FillRateIsAShareOfRequests) {
    AdSettings s = quick();
    s.loadDelaySeconds = 0;
    s.fillRate = 0.5f;
    s.seed = 42;
    Make(s);
    int filled = 0, empty = 0;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(net->LoadInterstitial());
        Settle();
        ASSERT_FALSE(events.empty());
        if (events.back().type == T::Loaded) {
            ++filled;
            ASSERT_TRUE(net->ShowInterstitial());  // use it up so that the next load runs
            net->CloseOverlay();
            Frames(1);
            Settle();
        } else {
            EXPECT_EQ(events.back().errorCode, kErrorNoFill);
            ++empty;
        }
    }
    EXPECT_GT(filled, 15);
    EXPECT_GT(empty, 15);
}

TEST_F(AdsTest, EventsComeLaterFromAnotherThread) {
    AdSettings s = quick();
    s.loadDelaySeconds = 0.5f;
    Make(s);
    bool initDone = false;
    std::thread::id initThread;
    net->Initialize([&](bool ok) {
        initThread = std::this_thread::get_id();
        initDone = ok;
    });
    ASSERT_TRUE(net->LoadRewarded());
    EXPECT_FALSE(net->LoadRewarded());      // one at a time
    EXPECT_FALSE(net->IsRewardedLoaded());  // the network has not answered yet
    Settle();
    EXPECT_TRUE(initDone);
    EXPECT_TRUE(net->initialized());
    EXPECT_NE(initThread, std::this_thread::get_id());
    ASSERT_EQ(Types(AdFormat::Rewarded), std::vector<T>{T::Loaded});
    EXPECT_TRUE(net->IsRewardedLoaded());
    EXPECT_FALSE(net->LoadRewarded());  // already loaded
    EXPECT_EQ(net->loadRequests(AdFormat::Rewarded), 1);

    ASSERT_TRUE(net->ShowRewarded());
    net->CloseOverlay();
    Settle();
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(listenerThreads.size(), 1u);  // one worker delivers everything
    EXPECT_NE(*listenerThreads.begin(), std::this_thread::get_id());
    EXPECT_EQ(*listenerThreads.begin(), initThread);
}

TEST_F(AdsTest, RewardedVideoWatchedToTheEndRewardsThenCloses) {
    AdSettings s = quick();
    s.videoSeconds = 5;
    s.rewardType = "coins";
    s.rewardAmount = 3;
    Make(s);
    net->LoadRewarded();
    Settle();
    scene.setTimeScale(0);  // the game stands still under the ad

    ASSERT_TRUE(net->ShowRewarded());
    EXPECT_FALSE(net->IsRewardedLoaded());  // used up
    ASSERT_TRUE(net->overlayShown());
    EXPECT_EQ(Status(), "Reward in 5");
    Frames(299);
    Settle();
    EXPECT_EQ(Types(AdFormat::Rewarded), (std::vector<T>{T::Loaded, T::Opened}));
    EXPECT_EQ(Status(), "Reward in 1");
    Frames(1);  // 5 s of unscaled time
    Settle();
    ASSERT_EQ(Types(AdFormat::Rewarded), (std::vector<T>{T::Loaded, T::Opened, T::Rewarded}));
    EXPECT_EQ(events.back().rewardType, "coins");
    EXPECT_EQ(events.back().rewardAmount, 3);
    EXPECT_EQ(Status(), "Reward earned!");
    Frames(120);  // the reward comes once; the ad waits for the player
    Settle();
    EXPECT_TRUE(net->overlayShown());
    EXPECT_EQ(Types(AdFormat::Rewarded).size(), 3u);

    Tap(Close());
    Settle();
    EXPECT_EQ(Types(AdFormat::Rewarded), (std::vector<T>{T::Loaded, T::Opened, T::Rewarded, T::Closed}));
    EXPECT_FALSE(net->overlayShown());
    EXPECT_EQ(scene.FindAny("AdOverlay"), nullptr);
}

TEST_F(AdsTest, RewardedVideoClosedEarlyOnlyCloses) {
    Make(quick());
    net->LoadRewarded();
    Settle();
    ASSERT_TRUE(net->ShowRewarded());
    Frames(120);
    Tap(Close());
    Frames(600);
    Settle();
    EXPECT_EQ(Types(AdFormat::Rewarded), (std::vector<T>{T::Loaded, T::Opened, T::Closed}));
}

TEST_F(AdsTest, ShowingWithoutALoadedAdFails) {
    Make(quick());
    EXPECT_FALSE(net->ShowRewarded());
    EXPECT_FALSE(net->ShowInterstitial());
    EXPECT_FALSE(net->overlayShown());
    Settle();
    EXPECT_EQ(Types(AdFormat::Rewarded), std::vector<T>{T::FailedToShow});
    EXPECT_EQ(Types(AdFormat::Interstitial), std::vector<T>{T::FailedToShow});
    EXPECT_EQ(events[0].errorCode, kErrorNotReady);

    // Only one full-screen ad at a time; the second stays loaded.
    net->LoadRewarded();
    net->LoadInterstitial();
    Settle();
    ASSERT_TRUE(net->ShowInterstitial());
    EXPECT_FALSE(net->ShowRewarded());
    EXPECT_TRUE(net->IsRewardedLoaded());
}

TEST_F(AdsTest, InterstitialCoversTheGameAndTheListenerMayRequestTheNextOne) {
    Make(quick());
    // As the game does: a closed interstitial asks for the next one from the SDK thread.
    onWorker = [this](const AdEvent& e) {
        if (e.format == AdFormat::Interstitial && e.type == T::Closed) net->LoadInterstitial();
    };
    int gameClicks = 0;
    Object* gameButton = scene.Create("GameButton");
    gameButton->setSize({1080, 1920});
    gameButton->Add<Image>();
    gameButton->Add<Button>()->AddListener([&] { ++gameClicks; });

    net->LoadInterstitial();
    Settle();
    ASSERT_TRUE(net->ShowInterstitial());
    EXPECT_EQ(Status(), "Ad ends in 3");
    Tap(net->overlay());  // lands on the ad, not on the game below it
    EXPECT_EQ(gameClicks, 0);
    Frames(180);
    Settle();
    EXPECT_EQ(Status(), "Ad finished");
    EXPECT_TRUE(net->overlayShown());  // an interstitial waits for its close button
    Tap(Close());
    Settle();
    EXPECT_EQ(Types(AdFormat::Interstitial), (std::vector<T>{T::Loaded, T::Opened, T::Closed, T::Loaded}));
    EXPECT_EQ(net->loadRequests(AdFormat::Interstitial), 2);
    EXPECT_TRUE(net->IsInterstitialLoaded());
    Frames(1);
    Tap(gameButton);
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdsTest, AnOverlayRemovedWithTheSceneCountsAsClosed) {
    Make(quick());
    net->LoadRewarded();
    Settle();
    ASSERT_TRUE(net->ShowRewarded());
    scene.Clear();
    Settle();
    EXPECT_EQ(Types(AdFormat::Rewarded), (std::vector<T>{T::Loaded, T::Opened, T::Closed}));
    EXPECT_FALSE(net->overlayShown());
}

TEST_F(AdsTest, BannerIsAStripAtTheBottomShownOnlyWhenLoadedAndWanted) {
    Make(quick());
    ASSERT_TRUE(net->LoadBanner());
    net->ShowBanner();  // before the load finished: appears once it has
    EXPECT_FALSE(net->bannerVisible());
    Settle();
    Frames(1);
    ASSERT_TRUE(net->bannerVisible());
    Object* strip = net->bannerObject();
    EXPECT_FLOAT_EQ(strip->size().x, 1080);
    EXPECT_FLOAT_EQ(strip->size().y, 150);
    EXPECT_FLOAT_EQ(strip->worldPosition().y - strip->size().y / 2, -960);  // on the bottom edge
    EXPECT_EQ(strip->Find("Badge/Label")->Get<Text>()->text(), "Ad");

    // Drawn above screens opened after it.
    scene.Create("Popup")->Add<Image>();
    Frames(1);
    EXPECT_EQ(scene.roots().back()->name(), "AdBanner");

    net->HideBanner();
    EXPECT_FALSE(net->bannerVisible());
    net->ShowBanner();
    EXPECT_TRUE(net->bannerVisible());

    // A tap visits the advertiser: opened, then closed when the player comes back.
    Tap(strip);
    Settle();
    EXPECT_EQ(Types(AdFormat::Banner), (std::vector<T>{T::Loaded, T::Opened, T::Closed}));

    net->DestroyBanner();
    Frames(1);
    EXPECT_FALSE(net->bannerVisible());
    EXPECT_FALSE(net->bannerLoaded());
    EXPECT_EQ(scene.FindAny("AdBanner"), nullptr);
}

TEST_F(AdsTest, BannerThatFailsToLoadNeverShows) {
    AdSettings s = quick();
    s.fillRate = 0;
    Make(s);
    net->LoadBanner();
    net->ShowBanner();
    Settle();
    Frames(2);
    EXPECT_FALSE(net->bannerVisible());
    EXPECT_EQ(Types(AdFormat::Banner), std::vector<T>{T::FailedToLoad});
}

TEST_F(AdsTest, FullScreenAdsDrawAboveTheBanner) {
    Make(quick());
    net->LoadBanner();
    net->LoadRewarded();
    Settle();
    ASSERT_TRUE(net->ShowRewarded());
    net->ShowBanner();  // made after the overlay, so first in line above it
    Frames(3);
    EXPECT_TRUE(net->bannerVisible());
    EXPECT_EQ(scene.roots().back()->name(), "AdOverlay");
}

TEST(MainThreadQueue, RunsWorkFromOtherThreadsInOrderOnDrain) {
    MainThreadQueue q;
    std::vector<int> ran;
    std::thread a([&] {
        for (int i = 0; i < 100; ++i) q.Post([&ran, i] { ran.push_back(i); });
    });
    std::thread b([&] {
        for (int i = 100; i < 200; ++i) q.Post([&ran, i] { ran.push_back(i); });
    });
    a.join();
    b.join();
    EXPECT_EQ(q.pending(), 200u);
    EXPECT_EQ(q.Drain(), 200);
    ASSERT_EQ(ran.size(), 200u);
    int lastA = -1, lastB = 99;
    for (int v : ran) {
        if (v < 100) {
            EXPECT_GT(v, lastA);
            lastA = v;
        } else {
            EXPECT_GT(v, lastB);
            lastB = v;
        }
    }
    // Work posted while draining waits for the next drain.
    q.Post([&] { q.Post([&] { ran.push_back(-1); }); });
    EXPECT_EQ(q.Drain(), 1);
    EXPECT_EQ(q.pending(), 1u);
    EXPECT_EQ(q.Drain(), 1);
    EXPECT_EQ(ran.back(), -1);
}

}  // namespace
