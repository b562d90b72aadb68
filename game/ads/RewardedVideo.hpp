// The one listener of rewarded videos: whoever asks for a video (the revive offer, the
// skills shop, the quest screen) asks through AskRewardedVideo, and the ad service's two calls are
// forwarded to the asker while it lives, so the service never holds a gone popup. The
// last asker is the one told.
// Depends on: the ad service (AdManager, AdmobController).
#pragma once
#include <functional>

#include "engine/components.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/ads/IAdInterface.hpp"

class RewardedVideoListener : public IAdInterface {
public:
    static RewardedVideoListener& instance();
    // From now on the calls go to `asker` (its onRewardedVideo and onAdClosed), and to
    // nothing once it is gone.
    template <class T>
    void forwardTo(T& asker) {
        eng::Ref<T> r(&asker);
        watched_ = [r] {
            if (r) r->onRewardedVideo();
        };
        closed_ = [r] {
            if (r) r->onAdClosed();
        };
    }
    void onRewardedVideo() override;
    void onAdClosed() override;

private:
    std::function<void()> watched_, closed_;
};

// Asks for a rewarded video for `asker`: with `watchedVideoDone` (the asker's flag of a
// video watched) the controller is told a new video is asked; the listener is registered
// under "rewarded_vd" and the video shown (none loaded: nothing to see, one is being
// loaded).
template <class T>
void AskRewardedVideo(T& asker, bool* watchedVideoDone) {
    RewardedVideoListener& l = RewardedVideoListener::instance();
    l.forwardTo(asker);
    if (AdmobController* ac = AdmobController::_ad; ac && watchedVideoDone) ac->NewVideoAsked(*watchedVideoDone);
    if (AdManager* ads = AdManager::_ads) {
        ads->RegisterAdmobListener("rewarded_vd", &l);
        ads->ShowRewardedAd();
    }
}
