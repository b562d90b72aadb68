// The listener of a rewarded video: every party that asks for one implements it and
// registers under "rewarded_vd" just before asking. onRewardedVideo comes when the video
// was watched to the end, onAdClosed when it closes (watched or not). Both are called on
// the main thread. A listener unregisters itself before it goes.
// Depends on: nothing.
#pragma once

struct IAdInterface {
    virtual ~IAdInterface() = default;
    virtual void onRewardedVideo() = 0;
    virtual void onAdClosed() = 0;
};
