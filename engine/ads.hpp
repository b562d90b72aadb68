// A simulated mobile ad network standing in for the ads SDK: a banner strip at the bottom
// of the canvas, interstitials and rewarded videos shown as full-screen overlays. Like the
// real SDK it answers on its own thread: every event (loaded, failed to load, opened,
// rewarded, closed, ...) reaches the listener from a worker thread, after the simulated
// network delay for loads and at once for the rest. Game code hands those events to the
// main loop, for example through MainThreadQueue.
//
// Threads: Initialize, the Load* calls, the Is*Loaded queries and settings are safe from
// any thread (a listener may request the next ad from inside an event). Everything that
// touches the scene (Show*, the banner's show / hide / destroy, closing the overlay, and
// WaitIdle) is for the main thread only. Overlays count their seconds on unscaled time,
// so they run while the game's time scale is 0.
// Limits: one banner, at most one interstitial and one rewarded video loaded at a time;
// nothing is retried by itself; the scene objects live in eng::Scene::current().
// Depends on: engine/scene.hpp, engine/components.hpp, engine/res.hpp, engine/log.hpp.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace eng::ads {

struct AdSettings {
    bool loadSucceeds = true;          // false: every load fails with a network error
    float fillRate = 1.0f;             // share of successful requests that get an ad (0..1)
    float videoSeconds = 5.0f;         // rewarded video length (unscaled seconds)
    float loadDelaySeconds = 0.5f;     // wall-clock time a load takes on the worker
    float interstitialSeconds = 3.0f;  // countdown shown on an interstitial
    std::string rewardType = "Reward";
    double rewardAmount = 1;
    std::uint32_t seed = 1;  // draws for the fill rate
    // A rewarded video watched to its end reports "closed" first and "rewarded" right
    // after it, as some real networks do (by default "rewarded" comes when the video
    // ends, "closed" when it is closed).
    bool closedBeforeRewarded = false;
};

enum class AdFormat { Banner, Interstitial, Rewarded };
enum class AdEventType { Loaded, FailedToLoad, FailedToShow, Opened, Rewarded, Closed };
const char* ToString(AdFormat f);
const char* ToString(AdEventType t);

// Error codes of FailedToLoad / FailedToShow.
enum : int { kErrorNone = 0, kErrorNetwork = 2, kErrorNoFill = 3, kErrorNotReady = 4 };

struct AdEvent {
    AdFormat format = AdFormat::Banner;
    AdEventType type = AdEventType::Loaded;
    int errorCode = kErrorNone;
    std::string message;      // failures only
    std::string rewardType;   // Rewarded only
    double rewardAmount = 0;  // Rewarded only
};

// Called on the ad worker thread, one event at a time, in the order they happened.
using AdListener = std::function<void(const AdEvent&)>;

// Hands work from any thread to the main loop: Post from anywhere, Drain once a frame on
// the main thread. Work posted while draining runs at the next Drain.
class MainThreadQueue {
public:
    void Post(std::function<void()> fn);
    int Drain();  // runs what was posted so far, in order; returns how many ran
    std::size_t pending() const;
    void Clear();

private:
    mutable std::mutex m_;
    std::vector<std::function<void()>> q_;
    std::atomic<std::size_t> count_{0};  // q_.size(), readable without the lock
};

class AdNetwork {
public:
    explicit AdNetwork(AdSettings settings = {});
    ~AdNetwork();  // stops the worker; events not yet delivered are dropped
    // Stops the worker now, waiting for an event being delivered: after it no listener
    // call is running or will run. Later requests are ignored.
    void Shutdown();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    AdSettings settings() const;
    void setSettings(const AdSettings& s);  // applies to loads requested afterwards
    void SetListener(AdListener listener);

    // Starts the SDK; the callback runs on the worker thread with true.
    void Initialize(std::function<void(bool)> onDone);
    bool initialized() const;

    // --- banner: a strip across the bottom of the canvas ---------------------------
    bool LoadBanner();  // false when a banner load is already running
    void ShowBanner();  // shown as soon as it is loaded (at once when it already is)
    void HideBanner();
    void DestroyBanner();  // removes the strip and forgets the loaded banner
    bool bannerLoaded() const;
    bool bannerVisible() const;    // main thread
    Object* bannerObject() const;  // the strip, or null; main thread

    // --- interstitial and rewarded video -------------------------------------------
    bool LoadInterstitial();  // false when one is already loading or loaded
    bool IsInterstitialLoaded() const;
    bool ShowInterstitial();  // false (and a FailedToShow event) when none is loaded
    bool LoadRewarded();
    bool IsRewardedLoaded() const;
    bool ShowRewarded();

    // The full-screen overlay of the ad on screen, or null; main thread.
    Object* overlay() const;
    bool overlayShown() const { return overlay() != nullptr; }
    // What the close button does: closes the overlay (Closed follows on the worker).
    void CloseOverlay();
    // Plays the rewarded video on screen to its end at once and closes it: "rewarded"
    // and "closed" follow, in the order of the settings. False when no rewarded video
    // is on screen.
    bool FinishRewarded();
    // The format of the overlay on screen (meaningful only while one is shown).
    AdFormat overlayFormat() const;

    // Load requests made so far, per format.
    int loadRequests(AdFormat f) const;

    // Blocks the main thread until the worker has delivered everything it holds,
    // including loads still waiting for their delay (on the game clock those are
    // delivered at once). False on time-out.
    bool WaitIdle(double timeoutSeconds = 5.0);

    // From now on delays count on a game clock that the main thread moves once a frame
    // with AdvanceClock (seconds, for example the scene's unscaled time), instead of the
    // wall clock. AdvanceClock returns once every event due by then has been delivered,
    // so on a virtual clock every event lands on the same frame in every run. The events
    // still come from the worker thread. False on time-out.
    void UseGameClock(double now);
    bool AdvanceClock(double now, double timeoutSeconds = 5.0);
    // Seconds from `now` (the game clock's, or the wall clock's before UseGameClock)
    // until the worker has an event to deliver: 0 when one is due or on its way,
    // infinity when it holds nothing.
    double nextEventIn(double now) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace eng::ads
