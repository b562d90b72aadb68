// The one listener of rewarded videos.
#include "game/ads/RewardedVideo.hpp"

RewardedVideoListener& RewardedVideoListener::instance() {
    static RewardedVideoListener l;
    return l;
}

// A copy is called: the asker may ask again from inside its handler.
void RewardedVideoListener::onRewardedVideo() {
    if (auto f = watched_) f();
}
void RewardedVideoListener::onAdClosed() {
    if (auto f = closed_) f();
}
