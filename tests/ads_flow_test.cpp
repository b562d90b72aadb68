// Tests of the ad service in the running game: the stand-in network answers on its own
// thread, AdManager hands its events to the main loop, the listener registered last
// under "rewarded_vd" hears them, and AdmobController grants the revive 0.3 s after a
// finished video or declines it 1 s after one closed early; interstitials, the banner at
// start and the settings read from the environment. Headless game, 1/60 s frames, taps
// through the real input path.
// Depends on: game/ads, game/persist (GamePlayUI, PopupRive), game/shell (StackManager),
// tests/GameFixture.hpp, GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads.hpp"
#include "engine/input.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/ads/GameConfig.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "GameFixture.hpp"

namespace {

using eng::ads::AdFormat;

// Sets environment variables for one test and restores them after.
struct EnvGuard {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~EnvGuard() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
};

// A party asking for rewarded videos, as the revive popup does, writing what it hears.
struct Asker : IAdInterface {
    std::string name;
    std::vector<std::string>* log;
    std::thread::id mainThread = std::this_thread::get_id();
    Asker(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void onRewardedVideo() override { note("rewarded"); }
    void onAdClosed() override { note("closed"); }
    void note(const char* what) {
        log->push_back(name + ":" + what + (std::this_thread::get_id() == mainThread ? "" : " (off the main thread)"));
    }
};

class AdsFlow : public GameFixture {
protected:
    EnvGuard env;
    std::vector<std::string> heard;

    void SetUp() override {
        env.Set("BLOCKPUZZLE_ADS_LOAD_DELAY", "0.01");
        env.Set("BLOCKPUZZLE_ADS_VIDEO_SECONDS", "5");
    }
    void TearDown() override {
        // Askers of a test die with it: take them out of the map first.
        if (AdManager::_ads) AdManager::_ads->unregisterAdmobListener("rewarded_vd");
        GameFixture::TearDown();
    }
    eng::ads::AdNetwork& net() { return AdManager::_ads->AdmobHandler()->network(); }
    AdmobController& ctl() { return *AdmobController::_ad; }
    // Lets the network deliver everything it holds; the next frame hands it over.
    void Settle() { ASSERT_TRUE(net().WaitIdle()); }
    void TapObject(eng::Object* o) {
        ASSERT_NE(o, nullptr);
        eng::Vec2 p = eng::Camera::WorldToScreenPoint(o->worldPosition());
        eng::FrameInput in;
        in.pointer = {{eng::PointerInput::Down, p}, {eng::PointerInput::Up, p}};
        Frames(1, in);
    }
    void TapNamed(const std::string& name) {
        std::string err;
        auto ev = drive::TapEvents(name, err);
        ASSERT_FALSE(ev.empty()) << err;
        for (auto& e : ev) {
            eng::FrameInput in;
            in.pointer.push_back(e);
            Frames(1, in);
        }
    }
    eng::Object* CloseButton() { return net().overlay() ? net().overlay()->Find("Panel/Close") : nullptr; }
    // Plays the shown rewarded video to its end (5 s of unscaled time) and lets the
    // reward notice reach the listener.
    void WatchToTheEnd() {
        Frames(300);
        Settle();
        Frames(1);
    }
    // What the ad's close button does, between two frames, then lets the network's close
    // notice reach the queue: the next frame hands it to the listener. (A tap inside a
    // frame would race the network's thread against that frame's hand-over.)
    void CloseAd() {
        ASSERT_NE(CloseButton(), nullptr);
        net().CloseOverlay();
        ASSERT_FALSE(net().overlayShown());
        Settle();
    }
    // Ends the game and waits for the revive offer.
    eng::Object* OfferRevive() {
        EXPECT_NE(GamePlayUI::_gameplayui, nullptr);
        if (!GamePlayUI::_gameplayui) return nullptr;
        GamePlayUI::_gameplayui->ShowRescue(GameOverReason::OUT_OF_MOVES);
        Seconds(0.6);
        eng::Object* popup = GamePlayUI::_gameplayui->_poupRive;
        EXPECT_TRUE(popup && popup->activeInHierarchy()) << "no revive offer";
        return popup;
    }
};

TEST_F(AdsFlow, StartRequestsOneOfEachAndShowsTheBannerAfterThreeSeconds) {
    StartGame(GameMode::CLASSIC);
    ASSERT_NE(AdManager::_ads, nullptr);
    ASSERT_NE(AdmobController::_ad, nullptr);
    Frames(1);
    Settle();
    EXPECT_EQ(net().loadRequests(AdFormat::Interstitial), 1);
    EXPECT_EQ(net().loadRequests(AdFormat::Rewarded), 1);
    EXPECT_EQ(net().loadRequests(AdFormat::Banner), 1);  // asked for before it is shown
    EXPECT_TRUE(net().bannerLoaded());
    EXPECT_FALSE(net().bannerVisible());
    // The controller's first frame is the app's first; 3 s later the banner shows.
    ASSERT_LT(app->framesTicked(), 180);
    Frames(static_cast<int>(180 - app->framesTicked()));
    EXPECT_FALSE(net().bannerVisible());
    Frames(1);
    EXPECT_TRUE(net().bannerVisible());
    EXPECT_EQ(ctl().bannerView(), net().bannerObject());
}

TEST_F(AdsFlow, RewardedVideoWithNoneLoadedReturnsFalseAndAsksForOne) {
    env.Set("BLOCKPUZZLE_ADS_FILL", "0");
    StartGame(GameMode::CLASSIC);
    Settle();
    EXPECT_FALSE(net().IsRewardedLoaded());
    EXPECT_FALSE(AdManager::_ads->ShowRewardedAd());
    EXPECT_EQ(net().loadRequests(AdFormat::Rewarded), 2);
    EXPECT_FALSE(net().overlayShown());
    Settle();
    Frames(30);
    EXPECT_EQ(net().loadRequests(AdFormat::Rewarded), 2);  // a failed load is not retried by itself

    auto s = net().settings();
    s.fillRate = 1;
    net().setSettings(s);
    EXPECT_FALSE(AdManager::_ads->ShowRewardedAd());
    Settle();
    EXPECT_EQ(net().loadRequests(AdFormat::Rewarded), 3);
    EXPECT_TRUE(AdManager::_ads->ShowRewardedAd());
    EXPECT_TRUE(net().overlayShown());
}

// Two askers one after the other: only the second hears; the last registration's key
// decides, and the listener is looked up when the notice arrives.
TEST_F(AdsFlow, OnlyTheLastAskerUnderRewardedVdHearsAndOnTheMainThread) {
    StartGame(GameMode::CLASSIC);
    Settle();
    Asker first("first", &heard), second("second", &heard);
    AdManager::_ads->RegisterAdmobListener("rewarded_vd", &first);
    AdManager::_ads->RegisterAdmobListener("rewarded_vd", &second);
    Admob& admob = *AdManager::_ads->AdmobHandler();
    EXPECT_EQ(admob.keyListener, "rewarded_vd");
    EXPECT_EQ(admob._listener, &second);
    EXPECT_EQ(admob.listenerContainer.size(), 2u);  // "AdManager" and "rewarded_vd"

    ASSERT_TRUE(AdManager::_ads->ShowRewardedAd());
    WatchToTheEnd();
    EXPECT_EQ(heard, std::vector<std::string>{"second:rewarded"});
    CloseAd();
    EXPECT_EQ(heard.size(), 1u);  // handed over on the next frame, not from the network's thread
    Frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"second:rewarded", "second:closed"}));

    // The asker went away before the notice came: it is dropped.
    Settle();
    ASSERT_TRUE(AdManager::_ads->ShowRewardedAd());
    Frames(60);
    AdManager::_ads->unregisterAdmobListener("rewarded_vd");
    EXPECT_EQ(admob._listener, nullptr);
    CloseAd();
    Frames(1);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(net().loadRequests(AdFormat::Rewarded), 3);  // each close asks for the next video
}

TEST_F(AdsFlow, WatchedReviveRebuildsThePlayScreenEmptyWithTheScoreKept) {
    StartGame(GameMode::CLASSIC);
    Settle();
    profile().Add_Coin(140);
    for (int c = 0; c < 5; ++c) Fill(3, c);
    ASSERT_EQ(filledCount(), 5);
    eng::Ref<eng::Object> oldScreen(app->scene().FindWithTag("gameplay"));
    // A Ref, not the address: a new controller may be built where the old one was.
    eng::Ref<GamePlay> oldPlay(&gp());
    ASSERT_TRUE(OfferRevive());
    TapNamed("btnWatchVideo");
    EXPECT_EQ(ctl()._plusskill, plusSkill::rive);
    ASSERT_TRUE(net().overlayShown());
    WatchToTheEnd();
    CloseAd();

    Frames(1);  // the close reaches the popup, which asks for the reward
    Frames(17);
    EXPECT_TRUE(oldScreen) << "granted before 0.3 s";
    EXPECT_TRUE(GamePlayUI::_gameplayui->_poupRive->activeInHierarchy());
    Frames(1);
    EXPECT_FALSE(oldScreen) << "not granted 0.3 s after the close";
    for (int i = 0; i < 30 && (!GamePlay::_gameplay || oldPlay); ++i) Frames(1);
    ASSERT_NE(GamePlay::_gameplay, nullptr);
    ASSERT_FALSE(oldPlay) << "the old play controller is still there";
    Seconds(1);
    EXPECT_EQ(filledCount(), 0);
    EXPECT_EQ(profile()._Coin, 140);
    EXPECT_EQ(profile()._ViewWhatvideoRive, 10);
    EXPECT_EQ(app->scene().timeScale(), 1.f);
    EXPECT_EQ(app->scene().FindAllWithTag("gameplay").size(), 1u);
    auto names = StackManager::instance->ScreenNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "GamePlay");
    EXPECT_FALSE(GamePlayUI::_gameplayui->_poupRive->activeInHierarchy());
}

TEST_F(AdsFlow, ReviveInTheOtherModesOpensTheirPlayScreen) {
    struct Case {
        GameMode mode;
        int GlobalVariables::*flag;
    };
    const Case cases[] = {{GameMode::TIMED, &GlobalVariables::_ViewWhatvideoRiveTime},
                          {GameMode::BLAST, &GlobalVariables::_ViewWhatvideoRiveBomb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        if (app) {
            app->Shutdown();
            app.reset();
        }
        StartGame(c.mode);
        Settle();
        Fill(0, 0);
        eng::Ref<GamePlay> oldPlay(&gp());
        ASSERT_TRUE(OfferRevive());
        TapNamed("btnWatchVideo");
        WatchToTheEnd();
        CloseAd();
        Seconds(1);
        ASSERT_NE(GamePlay::_gameplay, nullptr);
        EXPECT_FALSE(oldPlay) << "the old play controller is still there";
        EXPECT_EQ(GameController::gameMode, c.mode);
        EXPECT_EQ(filledCount(), 0);
        EXPECT_EQ(profile().*c.flag, 10);
        EXPECT_EQ(StackManager::instance->ScreenNames().front(), "GamePlay8");
    }
}

TEST_F(AdsFlow, ReviveVideoClosedEarlyEndsTheGameOneSecondLater) {
    StartGame(GameMode::CLASSIC);
    Settle();
    eng::Object* popup = OfferRevive();
    ASSERT_TRUE(popup);
    TapNamed("btnWatchVideo");
    Frames(120);  // 2 s of the 5 s video
    CloseAd();
    Frames(1);
    Frames(59);
    EXPECT_TRUE(popup->activeInHierarchy());
    Frames(1);
    EXPECT_FALSE(popup->activeInHierarchy());
    Seconds(2.5);  // the game-over routine: 0.5 s, the banner for 1.5 s, then the screen
    EXPECT_EQ(StackManager::instance->ScreenNames().front(), "GameOver");
}

TEST_F(AdsFlow, VideoClosedEarlyForASkillChangesNothing) {
    StartGame(GameMode::CLASSIC);
    Settle();
    eng::Object* popup = OfferRevive();
    ASSERT_TRUE(popup);
    Asker shop("shop", &heard);
    ctl()._plusskill = plusSkill::exchange;
    AdManager::_ads->RegisterAdmobListener("rewarded_vd", &shop);
    ASSERT_TRUE(AdManager::_ads->ShowRewardedAd());
    Frames(60);
    CloseAd();
    Frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"shop:closed"});
    ctl().ShowCloseVideo();
    Seconds(3);
    EXPECT_TRUE(popup->activeInHierarchy());
    EXPECT_EQ(StackManager::instance->ScreenNames().front(), "GamePlay");
}

TEST_F(AdsFlow, InterstitialShowsWhenLoadedAndTheNextIsAskedForOnClose) {
    StartGame(GameMode::CLASSIC);
    Settle();
    ASSERT_TRUE(net().IsInterstitialLoaded());
    AdManager::_ads->ShowFullAd();
    ASSERT_TRUE(net().overlayShown());
    Frames(180);  // its 3 s countdown, then it waits for the close button
    TapObject(CloseButton());
    EXPECT_FALSE(net().overlayShown());
    Settle();
    EXPECT_EQ(net().loadRequests(AdFormat::Interstitial), 2);
    EXPECT_TRUE(net().IsInterstitialLoaded());

    // None loaded: nothing is shown and a load starts.
    auto s = net().settings();
    s.fillRate = 0;
    net().setSettings(s);
    AdManager::_ads->ShowFullAd();
    ASSERT_TRUE(net().overlayShown());
    Frames(180);
    CloseAd();
    EXPECT_FALSE(net().IsInterstitialLoaded());
    AdManager::_ads->ShowFullAd();
    EXPECT_FALSE(net().overlayShown());
    Settle();
    EXPECT_EQ(net().loadRequests(AdFormat::Interstitial), 4);
}

TEST(GameConfig, ReadsTheEnvironmentAndKeepsDefaultsForBadValues) {
    GameConfig def;
    EXPECT_TRUE(def.network.loadSucceeds);
    EXPECT_FLOAT_EQ(def.network.fillRate, 1.f);
    {
        EnvGuard env;
        env.Set("BLOCKPUZZLE_ADS_LOAD", "0");
        env.Set("BLOCKPUZZLE_ADS_FILL", "0.25");
        env.Set("BLOCKPUZZLE_ADS_VIDEO_SECONDS", "2.5");
        env.Set("BLOCKPUZZLE_ADS_SEED", "9");
        env.Set("BLOCKPUZZLE_ADS_REWARDED_UNIT", "unit-r");
        env.Set("BLOCKPUZZLE_ADS_TEST_DEVICE", "dev-1");
        GameConfig c = GameConfig::FromEnvironment();
        EXPECT_FALSE(c.network.loadSucceeds);
        EXPECT_FLOAT_EQ(c.network.fillRate, 0.25f);
        EXPECT_FLOAT_EQ(c.network.videoSeconds, 2.5f);
        EXPECT_EQ(c.network.seed, 9u);
        EXPECT_EQ(c.REWARDED_AD_UNIT_ANDROID, "unit-r");
        EXPECT_EQ(c.TEST_DEVICE, "dev-1");
        EXPECT_EQ(c.BANNER_AD_UNIT_ANDROID, def.BANNER_AD_UNIT_ANDROID);
    }
    {
        EnvGuard env;
        env.Set("BLOCKPUZZLE_ADS_LOAD", "maybe");
        env.Set("BLOCKPUZZLE_ADS_FILL", "1.5");
        env.Set("BLOCKPUZZLE_ADS_VIDEO_SECONDS", "5s");
        GameConfig c = GameConfig::FromEnvironment();
        EXPECT_TRUE(c.network.loadSucceeds);
        EXPECT_FLOAT_EQ(c.network.fillRate, 1.f);
        EXPECT_FLOAT_EQ(c.network.videoSeconds, def.network.videoSeconds);
    }
}

}  // namespace
