// The ad manager: owns the network adapter (Admob), shows interstitials and rewarded
// videos for the rest of the game, and at the start of each of its frames runs the ad
// events the network has handed over, so that listeners hear them on the main thread
// before the game's own code of that frame. It listens under "AdManager" itself, with
// empty callbacks.
// Limits: one live instance (the main scene's controller object, added early so that
// its Update comes first); main thread only.
// Depends on: engine/scene, game/ads/Admob.
#pragma once
#include <memory>
#include <string>

#include "engine/scene.hpp"
#include "game/ads/Admob.hpp"
#include "game/ads/IAdInterface.hpp"

class AdManager : public eng::Component, public IAdInterface {
public:
    static eng::Ref<AdManager> _ads;
    AdManager();
    ~AdManager() override;

    Admob* AdmobHandler() const { return _admob.get(); }
    void ShowFullAd();
    bool ShowRewardedAd();
    void RegisterAdmobListener(const std::string& key, IAdInterface* listener);
    void unregisterAdmobListener(const std::string& key);

    void onRewardedVideo() override {}
    void onAdClosed() override {}

    void Awake() override;
    void Update() override;
    double idleFor() const override;  // until the network has an event to hand over
    void OnDestroy() override;

private:
    std::unique_ptr<Admob> _admob;
};
