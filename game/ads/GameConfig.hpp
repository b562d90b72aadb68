// The ad settings: the network's identifiers (application, banner, interstitial and
// rewarded-video units, the test device) and how the stand-in network behaves (whether
// loads succeed, the fill rate, the video's length, the load delay). Read from the
// environment (BLOCKPUZZLE_ADS_*) when the ad service starts; the defaults are test
// identifiers and a network that always fills.
// Limits: a value that does not parse is reported once on stderr and the default kept.
// Depends on: engine/ads (AdSettings), engine/log.
#pragma once
#include <string>

#include "engine/ads.hpp"

struct GameConfig {
    bool IS_RELEASE = true;
    std::string APP_ID_ANDROID = "test-app-id";
    std::string BANNER_AD_UNIT_ANDROID = "test-banner-unit";
    std::string FULL_AD_UNIT_ANDROID = "test-interstitial-unit";
    std::string REWARDED_AD_UNIT_ANDROID = "test-rewarded-unit";
    std::string TEST_DEVICE = "test-device";
    eng::ads::AdSettings network;  // loads always succeed and fill by default

    // The defaults overridden by the environment:
    //   BLOCKPUZZLE_ADS_LOAD (1 / 0: loads succeed / fail), BLOCKPUZZLE_ADS_FILL (0..1),
    //   BLOCKPUZZLE_ADS_VIDEO_SECONDS, BLOCKPUZZLE_ADS_INTERSTITIAL_SECONDS,
    //   BLOCKPUZZLE_ADS_LOAD_DELAY (seconds), BLOCKPUZZLE_ADS_SEED,
    //   BLOCKPUZZLE_ADS_RELEASE (1 / 0), BLOCKPUZZLE_ADS_APP_ID, BLOCKPUZZLE_ADS_BANNER_UNIT,
    //   BLOCKPUZZLE_ADS_FULL_UNIT, BLOCKPUZZLE_ADS_REWARDED_UNIT, BLOCKPUZZLE_ADS_TEST_DEVICE,
    //   BLOCKPUZZLE_ADS_CLOSED_FIRST (1: a finished video reports "closed" before "rewarded").
    static GameConfig FromEnvironment();
};
