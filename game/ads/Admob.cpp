// The ad network adapter.
#include "game/ads/Admob.hpp"

#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/trace.hpp"

using eng::ads::AdEvent;
using eng::ads::AdEventType;
using eng::ads::AdFormat;

Admob::Admob(AdManager* owner, GameConfig config) : adManager(owner), config_(std::move(config)) {
    net_ = std::make_unique<eng::ads::AdNetwork>(config_.network);
    // The network's delays are counted in the game's unscaled seconds: in a window that
    // is the wall clock, headless it is the virtual clock, so a replay gets every advert
    // event on the same frame.
    net_->UseGameClock(eng::Scene::current().unscaledTime());
    net_->Initialize([](bool ok) { eng::log::Info(std::string("ads: initialised: ") + (ok ? "yes" : "no")); });
    net_->SetListener([this](const AdEvent& e) { onNetworkEvent(e); });
    LoadInterstitialAd();
    LoadRewardedAd();
}

// The network's thread stops (and its listener, which reaches into this object, is done)
// while the network is still there to be asked, before the queue goes.
Admob::~Admob() {
    net_->Shutdown();
    net_.reset();
}

void Admob::RegisterAdmobListener(const std::string& key, IAdInterface* listener) {
    unregisterAdmobListener(key);
    keyListener = key;
    listenerContainer[key] = listener;
    _listener = listener;
}

void Admob::unregisterAdmobListener(const std::string& key) {
    listenerContainer.erase(key);
    _listener = nullptr;
}

void Admob::ShowAd() {
    if (net_->IsInterstitialLoaded()) net_->ShowInterstitial();
    else LoadInterstitialAd();
}

bool Admob::ShowRewardedAd() {
    // Loaded is not enough: the network refuses while another advert is on screen.
    if (net_->IsRewardedLoaded()) return net_->ShowRewarded();
    LoadRewardedAd();
    return false;
}

void Admob::LoadInterstitialAd() { net_->LoadInterstitial(); }
void Admob::LoadRewardedAd() { net_->LoadRewarded(); }

void Admob::onNetworkEvent(const AdEvent& e) {
    // The trace is written on the main thread, in the frame the event is handled.
    queue_.Post([f = e.format, t = e.type] {
        eng::trace::Event("ad", std::string(eng::ads::ToString(f)) + " " + eng::ads::ToString(t));
    });
    switch (e.format) {
        case AdFormat::Interstitial:
            if (e.type == AdEventType::Closed) net_->LoadInterstitial();
            break;
        case AdFormat::Rewarded:
            // A failed load is not retried: the next ShowRewardedAd asks again.
            if (e.type == AdEventType::Rewarded) {
                queue_.Post([this] { HandleRewardBasedVideoRewarded(); });
            } else if (e.type == AdEventType::Closed) {
                net_->LoadRewarded();
                queue_.Post([this] { HandleRewardBasedVideoClosed(); });
            }
            break;
        case AdFormat::Banner:
            if (e.type == AdEventType::Closed)
                queue_.Post([this] {
                    if (onBannerClosed) onBannerClosed();
                });
            break;
    }
}

int Admob::DrainEvents() {
    net_->AdvanceClock(eng::Scene::current().unscaledTime());
    int n = queue_.Drain();
    bool shown = net_->bannerVisible();
    if (shown != bannerShown_) {
        bannerShown_ = shown;
        eng::trace::Event("ad", shown ? "banner shown" : "banner hidden");
    }
    return n;
}

double Admob::idleFor() const {
    if (queue_.pending() > 0 || net_->bannerVisible() != bannerShown_) return 0;
    return net_->nextEventIn(eng::Scene::current().unscaledTime());
}

void Admob::HandleRewardBasedVideoRewarded() {
    auto it = listenerContainer.find(keyListener);
    if (it != listenerContainer.end() && it->second) it->second->onRewardedVideo();
}

void Admob::HandleRewardBasedVideoClosed() {
    auto it = listenerContainer.find(keyListener);
    if (it != listenerContainer.end() && it->second) it->second->onAdClosed();
}
