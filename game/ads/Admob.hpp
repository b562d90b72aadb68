// The adapter around the ad network: one interstitial and one rewarded video, the
// listener map of the rewarded video's askers, and the hand-off of the network's events
// to the main loop. The network answers on its own thread; its handlers there only ask
// for the next ad or queue the event. The queue is drained on the main thread at the
// start of AdManager's Update, and the listener is looked up under the key of the most
// recent registration at that moment.
// Limits: a plain object owned by AdManager; everything but the network's handlers is
// main thread only. The stand-in network takes no ad requests, so the test device and
// the unit identifiers of GameConfig are kept but not sent.
// Depends on: engine/ads, game/ads/GameConfig, game/ads/IAdInterface.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/ads.hpp"
#include "game/ads/GameConfig.hpp"
#include "game/ads/IAdInterface.hpp"

class AdManager;

class Admob {
public:
    using IAdInterface = ::IAdInterface;

    Admob(AdManager* owner, GameConfig config);
    ~Admob();
    Admob(const Admob&) = delete;
    Admob& operator=(const Admob&) = delete;

    AdManager* adManager = nullptr;
    std::map<std::string, IAdInterface*> listenerContainer;
    std::string keyListener = "IAdInterface";
    IAdInterface* _listener = nullptr;

    void RegisterAdmobListener(const std::string& key, IAdInterface* listener);
    void unregisterAdmobListener(const std::string& key);
    void ShowAd();
    bool ShowRewardedAd();
    void LoadInterstitialAd();
    void LoadRewardedAd();

    // Runs the events the network has handed over since the last call; returns how many.
    int DrainEvents();
    // Unscaled seconds until DrainEvents has something to do (0: now; infinity: nothing
    // held), for a main loop that sleeps while the game is idle.
    double idleFor() const;
    // The banner's closed event (the player came back from its page), on the main thread.
    std::function<void()> onBannerClosed;

    eng::ads::AdNetwork& network() { return *net_; }
    const GameConfig& config() const { return config_; }

private:
    void onNetworkEvent(const eng::ads::AdEvent& e);  // the network's thread
    void HandleRewardBasedVideoRewarded();            // main thread, from the queue
    void HandleRewardBasedVideoClosed();

    GameConfig config_;
    eng::ads::MainThreadQueue queue_;  // declared before the network: it outlives it
    std::unique_ptr<eng::ads::AdNetwork> net_;
    bool bannerShown_ = false;  // as last traced
};
