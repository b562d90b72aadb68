// Reads the ad settings from the environment.
#include "game/ads/GameConfig.hpp"

#include <cstdlib>
#include <string>

#include "engine/log.hpp"

namespace {
// Builds the ad settings by laying environment variables over the defaults. FromEnvironment makes
// a default GameConfig and hands each field by reference to a reader, which writes it only when
// the variable holds an acceptable value. An empty variable counts as unset.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}
void bad(const char* name, const char* value, const char* want) {
    eng::log::Error(std::string("ads: ") + name + "=\"" + value + "\" is not " + want + "; the default is kept");
}
// Text is taken as it stands, and an empty value cannot blank a default.
void readText(const char* name, std::string& out) {
    if (const char* v = env(name)) out = v;
}
void readBool(const char* name, bool& out) {
    const char* v = env(name);
    if (!v) return;
    std::string s = v;
    // The match is exact and case-sensitive, so "TRUE" is reported and the default stays.
    if (s == "1" || s == "true") out = true;
    else if (s == "0" || s == "false") out = false;
    else bad(name, v, "0 or 1");
}
void readFloat(const char* name, float& out, float lo, float hi) {
    const char* v = env(name);
    if (!v) return;
    char* end = nullptr;
    float f = std::strtof(v, &end);
    // Refuses text without a number, trailing characters ("5s" stops at the s) and values out of
    // range. The negated test also refuses NaN, for which both comparisons are false.
    if (end == v || *end != '\0' || !(f >= lo && f <= hi)) {
        bad(name, v, ("a number from " + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
        return;
    }
    out = f;
}
void readSeed(const char* name, std::uint32_t& out) {
    const char* v = env(name);
    if (!v) return;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    // The range is checked before the cast: with a 64-bit unsigned long, 4294967296 would
    // otherwise narrow to 0.
    if (end == v || *end != '\0' || n > 0xFFFFFFFFul) {
        bad(name, v, "a whole number");
        return;
    }
    out = static_cast<std::uint32_t>(n);
}
}  // namespace

GameConfig GameConfig::FromEnvironment() {
    GameConfig c;
    readBool("BLOCKPUZZLE_ADS_RELEASE", c.IS_RELEASE);
    readText("BLOCKPUZZLE_ADS_APP_ID", c.APP_ID_ANDROID);
    readText("BLOCKPUZZLE_ADS_BANNER_UNIT", c.BANNER_AD_UNIT_ANDROID);
    readText("BLOCKPUZZLE_ADS_FULL_UNIT", c.FULL_AD_UNIT_ANDROID);
    readText("BLOCKPUZZLE_ADS_REWARDED_UNIT", c.REWARDED_AD_UNIT_ANDROID);
    readText("BLOCKPUZZLE_ADS_TEST_DEVICE", c.TEST_DEVICE);
    readBool("BLOCKPUZZLE_ADS_LOAD", c.network.loadSucceeds);
    readFloat("BLOCKPUZZLE_ADS_FILL", c.network.fillRate, 0.f, 1.f);
    readFloat("BLOCKPUZZLE_ADS_VIDEO_SECONDS", c.network.videoSeconds, 0.f, 3600.f);
    readFloat("BLOCKPUZZLE_ADS_INTERSTITIAL_SECONDS", c.network.interstitialSeconds, 0.f, 3600.f);
    readFloat("BLOCKPUZZLE_ADS_LOAD_DELAY", c.network.loadDelaySeconds, 0.f, 60.f);
    readSeed("BLOCKPUZZLE_ADS_SEED", c.network.seed);
    readBool("BLOCKPUZZLE_ADS_CLOSED_FIRST", c.network.closedBeforeRewarded);
    return c;
}
