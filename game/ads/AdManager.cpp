// The ad manager.
#include "game/ads/AdManager.hpp"

#include <limits>

eng::Ref<AdManager> AdManager::_ads;

AdManager::AdManager() : eng::Component(true) {}
AdManager::~AdManager() = default;

void AdManager::Awake() {
    // Must come before the registration below, which does nothing without an adapter.
    _admob = std::make_unique<Admob>(this, GameConfig::FromEnvironment());
    _ads = this;
    RegisterAdmobListener("AdManager", this);
}

void AdManager::Update() {
    if (_admob) _admob->DrainEvents();
}

double AdManager::idleFor() const { return _admob ? _admob->idleFor() : std::numeric_limits<double>::infinity(); }

void AdManager::OnDestroy() {
    // Cleared only if it still points here, so a newer instance keeps its place.
    if (_ads == this) _ads = nullptr;
    // Stops the network now, not in the destructor; later calls through this object do nothing.
    _admob.reset();
}

void AdManager::ShowFullAd() {
    if (_admob) _admob->ShowAd();
}
// False also when no video was loaded, in which case the adapter requests one.
bool AdManager::ShowRewardedAd() { return _admob && _admob->ShowRewardedAd(); }
void AdManager::RegisterAdmobListener(const std::string& key, IAdInterface* listener) {
    if (_admob) _admob->RegisterAdmobListener(key, listener);
}
void AdManager::unregisterAdmobListener(const std::string& key) {
    if (_admob) _admob->unregisterAdmobListener(key);
}
