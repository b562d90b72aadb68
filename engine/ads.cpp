// The simulated ad network. A single worker thread holds a queue of timed jobs (load
// results after the network delay, and the events of shows, rewards and closes at once)
// and calls the listener from there, in order. The overlays and the banner are ordinary
// scene objects made on the main thread; small components on them count the overlay's
// seconds on unscaled time, keep the ad drawn above the game, and report the close.
// Limits: see ads.hpp. Depends on: engine/ads.hpp, engine/res.hpp, engine/log.hpp.
#include "engine/ads.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <random>
#include <thread>

#include "engine/log.hpp"
#include "engine/res.hpp"

namespace eng::ads {

const char* ToString(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    return "?";
}
const char* ToString(AdEventType t) {
    switch (t) {
        case AdEventType::Loaded: return "loaded";
        case AdEventType::FailedToLoad: return "failedToLoad";
        case AdEventType::FailedToShow: return "failedToShow";
        case AdEventType::Opened: return "opened";
        case AdEventType::Rewarded: return "rewarded";
        case AdEventType::Closed: return "closed";
    }
    return "?";
}

// ---------------------------------------------------------------- MainThreadQueue ---

void MainThreadQueue::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_);
    q_.push_back(std::move(fn));
    count_.store(q_.size(), std::memory_order_release);
}
int MainThreadQueue::Drain() {
    // Nearly every frame finds it empty: that is seen without taking the lock.
    if (count_.load(std::memory_order_acquire) == 0) return 0;
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_);
        batch.swap(q_);
        count_.store(0, std::memory_order_release);
    }
    for (auto& fn : batch)
        if (fn) fn();
    return static_cast<int>(batch.size());
}
std::size_t MainThreadQueue::pending() const { return count_.load(std::memory_order_acquire); }
void MainThreadQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_);
    q_.clear();
    count_.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------- worker ------------

namespace {

using Clock = std::chrono::steady_clock;

// One thread running jobs at their due time, earliest first, then in posting order.
// Due times are seconds on one of two clocks: the wall clock, or a game clock that only
// moves when the main thread calls Advance (which then waits until the jobs due by the
// new time have run, so they land on a known frame).
class Worker {
public:
    Worker() : thread_([this] { run(); }) {}
    ~Worker() { Stop(); }

    void UseGameClock(double now) {
        std::lock_guard<std::mutex> lock(m_);
        gameClock_ = true;
        gameNow_ = now;
    }
    bool gameClock() const {
        std::lock_guard<std::mutex> lock(m_);
        return gameClock_;
    }

    void Post(double delaySeconds, std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (stop_) return;
            jobs_.push_back(Job{nowLocked() + std::max(0.0, delaySeconds), seq_++, std::move(fn)});
            earliest_.store(std::min(earliest_.load(), jobs_.back().due));
        }
        wake_.notify_all();
    }

    // Game clock only: moves it to `now` (never back) and returns once every job due by
    // then has run, jobs those jobs posted for the same moment included.
    bool Advance(double now, double timeoutSeconds) {
        // Most frames: nothing held falls due by `now` and the worker is idle. The clock
        // moves without the lock and without waking the worker, which would find
        // nothing to run. (Jobs are posted under the lock, which keeps earliest_ true.)
        if (gameClock_.load()) {
            const double to = std::max(gameNow_.load(), now);
            if (!busy_.load() && earliest_.load() > to) {
                gameNow_.store(to);
                return true;
            }
        }
        std::unique_lock<std::mutex> lock(m_);
        if (!gameClock_) return true;
        gameNow_.store(std::max(gameNow_.load(), now));
        ++advancing_;
        wake_.notify_all();
        bool ok = idle_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                 [this] { return stop_ || (!busy_ && !anyDueLocked()); });
        --advancing_;
        return ok;
    }

    // Seconds from the clock's `now` to the earliest job held (0 when one is due or
    // running; infinity when none is held).
    double nextDueIn(double now) {
        std::lock_guard<std::mutex> lock(m_);
        if (busy_) return 0;
        double at = std::numeric_limits<double>::infinity();
        for (const Job& j : jobs_) at = std::min(at, j.due);
        const double from = gameClock_ ? std::max(gameNow_.load(), now) : wallNow();
        return std::max(0.0, at - from);
    }

    // Waits until everything held has run, including jobs not yet due (on the game clock
    // they are run at once, in due order, without moving the clock).
    bool WaitIdle(double timeoutSeconds) {
        std::unique_lock<std::mutex> lock(m_);
        ++flushing_;
        wake_.notify_all();
        bool ok = idle_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                 [this] { return stop_ || (jobs_.empty() && !busy_); });
        --flushing_;
        return ok;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (stop_ && !thread_.joinable()) return;
            stop_ = true;
            jobs_.clear();
            earliest_.store(kNone);
        }
        wake_.notify_all();
        idle_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Job {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };

    static double wallNow() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
    double nowLocked() const { return gameClock_ ? gameNow_.load() : wallNow(); }
    std::vector<Job>::iterator nextLocked() {
        return std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.due < b.due || (a.due == b.due && a.seq < b.seq);
        });
    }
    // On the game clock a job runs only while the main thread waits for it in Advance or
    // WaitIdle, never in the middle of the main thread's frame.
    bool runnableLocked(const Job& j) const {
        if (!gameClock_) return j.due <= wallNow();
        return flushing_ > 0 || (advancing_ > 0 && j.due <= gameNow_);
    }
    bool anyDueLocked() const {
        for (const Job& j : jobs_)
            if (j.due <= gameNow_) return true;
        return false;
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_);
        while (!stop_) {
            if (jobs_.empty()) {
                busy_ = false;
                idle_.notify_all();
                wake_.wait(lock);
                continue;
            }
            auto next = nextLocked();
            if (!runnableLocked(*next)) {
                busy_ = false;
                idle_.notify_all();  // an Advance may be waiting for exactly this
                if (gameClock_) {
                    wake_.wait(lock);
                } else {
                    // A copy: the wait lets go of the lock, and a job posted meanwhile may
                    // move the vector's storage.
                    const double wait = next->due - wallNow();
                    wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, wait)));
                }
                continue;
            }
            busy_ = true;  // before the job leaves the list: Advance's quick path reads both
            Job job = std::move(*next);
            jobs_.erase(next);
            double earliest = kNone;
            for (const Job& j : jobs_) earliest = std::min(earliest, j.due);
            earliest_.store(earliest);
            lock.unlock();
            job.fn();
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
        busy_ = false;
    }

    mutable std::mutex m_;
    std::condition_variable wake_, idle_;
    std::vector<Job> jobs_;
    std::uint64_t seq_ = 0;
    int flushing_ = 0, advancing_ = 0;
    static constexpr double kNone = std::numeric_limits<double>::infinity();
    bool stop_ = false;
    // Written under the lock; read without it by Advance's quick path.
    std::atomic<bool> busy_{false}, gameClock_{false};
    std::atomic<double> gameNow_{0}, earliest_{kNone};  // earliest_: the first due time held
    std::thread thread_;                                // last: starts once the rest is ready
};

constexpr float kBannerHeight = 150.f;
constexpr float kProgressWidth = 700.f;
constexpr const char* kOverlayName = "AdOverlay";
constexpr const char* kBannerName = "AdBanner";

const Color kInk{0.13f, 0.14f, 0.18f, 1};
const Color kMuted{0.38f, 0.40f, 0.46f, 1};
const Color kBadge{0.98f, 0.76f, 0.18f, 1};
const Color kAccent{0.16f, 0.55f, 0.95f, 1};

Object* makeImage(Object* parent, const std::string& name, Vec2 pos, Vec2 size, Color color,
                  const char* spritePath = nullptr, float corner = 0, bool touchable = false) {
    Object* o = Scene::current().Create(name, parent);
    o->setLocalPosition(pos);
    o->setSize(size);
    auto* img = o->Add<Image>();
    if (spritePath && res::HasSprite(spritePath)) {
        img->setSprite(res::LoadSprite(spritePath));
        color = kWhite;  // the skin's own colours
    }
    img->setColor(color);
    img->cornerRadius = corner;
    img->raycastTarget = touchable;
    return o;
}

Text* makeText(Object* parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& s, int fontSize,
               Color color, bool bold = true) {
    Object* o = Scene::current().Create(name, parent);
    o->setLocalPosition(pos);
    o->setSize(size);
    auto* t = o->Add<Text>();
    t->fontSize = fontSize;
    t->bold = bold;
    t->setColor(color);
    t->setText(s);
    return t;
}

}  // namespace

// ---------------------------------------------------------------- the network state -

struct AdNetwork::Impl {
    struct Slot {
        bool loading = false, loaded = false;
        int requests = 0;
    };

    mutable std::mutex m;
    AdSettings settings;
    std::mt19937 rng;
    AdListener listener;
    bool initialized = false;
    Slot banner, interstitial, rewarded;
    std::uint64_t bannerGeneration = 0;
    bool bannerWanted = false;
    std::atomic<bool> bannerShown{false};  // banner.loaded && bannerWanted

    // main thread only
    Ref<Object> bannerHolder, bannerStrip, overlay;
    AdFormat overlayFormat = AdFormat::Interstitial;

    Worker worker;  // last: stopped and joined before the rest goes

    explicit Impl(AdSettings s) : settings(std::move(s)), rng(settings.seed) {}

    Slot& slot(AdFormat f) {
        switch (f) {
            case AdFormat::Banner: return banner;
            case AdFormat::Interstitial: return interstitial;
            case AdFormat::Rewarded: return rewarded;
        }
        return banner;
    }

    void deliver(const AdEvent& e) {
        AdListener l;
        {
            std::lock_guard<std::mutex> lock(m);
            l = listener;
        }
        if (l) l(e);
    }
    void emit(AdEvent e, double delay = 0) {
        worker.Post(delay, [this, e = std::move(e)] { deliver(e); });
    }
    void emit(AdFormat f, AdEventType t, double delay = 0) {
        AdEvent e;
        e.format = f;
        e.type = t;
        emit(std::move(e), delay);
    }

    bool requestLoad(AdFormat f) {
        double delay;
        bool succeeds;
        float fill;
        std::uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(m);
            Slot& s = slot(f);
            if (s.loading || (f != AdFormat::Banner && s.loaded)) return false;
            s.loading = true;
            ++s.requests;
            delay = settings.loadDelaySeconds;
            succeeds = settings.loadSucceeds;
            fill = settings.fillRate;
            generation = bannerGeneration;
        }
        worker.Post(delay, [this, f, succeeds, fill, generation] { finishLoad(f, succeeds, fill, generation); });
        return true;
    }

    void finishLoad(AdFormat f, bool succeeds, float fill, std::uint64_t generation) {
        AdEvent e;
        e.format = f;
        {
            std::lock_guard<std::mutex> lock(m);
            if (f == AdFormat::Banner && generation != bannerGeneration) return;  // destroyed meanwhile
            Slot& s = slot(f);
            s.loading = false;
            if (!succeeds) {
                s.loaded = false;
                e.type = AdEventType::FailedToLoad;
                e.errorCode = kErrorNetwork;
                e.message = "Network error: the ad request could not reach the network";
            } else if (std::uniform_real_distribution<float>(0.f, 1.f)(rng) >= fill) {
                s.loaded = false;
                e.type = AdEventType::FailedToLoad;
                e.errorCode = kErrorNoFill;
                e.message = "No fill: no ad was available for this request";
            } else {
                s.loaded = true;
                e.type = AdEventType::Loaded;
            }
            if (f == AdFormat::Banner) bannerChangedLocked();
        }
        deliver(e);
    }

    // --- banner (main thread) --------------------------------------------------------
    void buildBanner(const std::shared_ptr<Impl>& self);
    void syncBanner() {
        Object* strip = bannerStrip.get();
        if (!strip) return;
        strip->SetActive(bannerShown.load());
    }
    // Whether syncBanner would change the strip: read without the lock.
    bool bannerOutOfStep() const {
        Object* strip = bannerStrip.get();
        return strip && strip->activeSelf() != bannerShown.load();
    }
    // Called under the lock whenever the banner's loaded or wanted state changes.
    void bannerChangedLocked() { bannerShown.store(banner.loaded && bannerWanted); }
    void bannerClicked() {
        double delay;
        {
            std::lock_guard<std::mutex> lock(m);
            delay = settings.loadDelaySeconds;
        }
        // The player visits the advertiser and comes back a moment later.
        emit(AdFormat::Banner, AdEventType::Opened);
        emit(AdFormat::Banner, AdEventType::Closed, delay);
    }

    // --- full-screen ads (main thread) -----------------------------------------------
    bool show(AdFormat f, const std::shared_ptr<Impl>& self);
    void overlayClosed(AdFormat f) { emit(f, AdEventType::Closed); }
};

// ---------------------------------------------------------------- components --------

namespace {

// Drives an interstitial or rewarded overlay: countdown on unscaled time, the reward when
// a video has run to its end, and the Closed event however the overlay goes away.
class AdOverlayView : public Component {
public:
    std::weak_ptr<AdNetwork::Impl> net;
    AdFormat format = AdFormat::Interstitial;
    double shownAt = 0;
    double seconds = 5;
    std::string rewardType;
    double rewardAmount = 1;
    Text* status = nullptr;
    Image* progress = nullptr;

    // One step a frame, counted in frames and unscaled time, so the game's time scale of
    // 0 under the ad does not hold it up. The routine dies with the overlay.
    void Start() override { StartCoroutine(Run()); }
    Routine Run() {
        for (;;) {
            Step();
            co_await NextFrame();
        }
    }

    void Step() {
        if (!object().parent()) object().SetAsLastSibling();  // above the game and the banner
        const double elapsed = scene().unscaledTime() - shownAt;
        if (format == AdFormat::Rewarded && !rewardGiven_ && elapsed + 1e-6 >= seconds) earn();
        refresh(elapsed);
    }

    // The video has run to its end: the reward is reported now, or after the close when
    // the network reports them the other way round.
    void earn() {
        rewardGiven_ = true;
        if (closedFirst) rewardHeld_ = true;
        else emitReward();
    }
    void emitReward() {
        if (auto n = net.lock()) {
            AdEvent e;
            e.format = format;
            e.type = AdEventType::Rewarded;
            e.rewardType = rewardType;
            e.rewardAmount = rewardAmount;
            n->emit(std::move(e));
        }
    }
    // Closing: "closed", then a reward held back for after it.
    void reportClosed() {
        if (auto n = net.lock()) n->overlayClosed(format);
        if (rewardHeld_) {
            rewardHeld_ = false;
            emitReward();
        }
    }

    // The whole video at once, then the close.
    void Finish() {
        if (format == AdFormat::Rewarded && !rewardGiven_) earn();
        Close();
    }

    void refresh(double elapsed) {
        const double left = std::max(0.0, seconds - elapsed);
        const int whole = static_cast<int>(std::ceil(left - 1e-6));
        if (whole != shownNumber_ && status) {
            shownNumber_ = whole;
            if (format == AdFormat::Rewarded)
                status->setText(whole > 0 ? "Reward in " + std::to_string(whole) : "Reward earned!");
            else status->setText(whole > 0 ? "Ad ends in " + std::to_string(whole) : "Ad finished");
        }
        if (progress) {
            // The bar grows from its left end (by size, which every image kind honours).
            const float fill = seconds > 0 ? static_cast<float>(std::min(1.0, elapsed / seconds)) : 1.f;
            const float w = kProgressWidth * fill;
            Object& bar = progress->object();
            if (std::abs(w - bar.size().x) > 0.05f) {
                bar.setSize({w, bar.size().y});
                bar.setLocalPosition({-kProgressWidth / 2 + w / 2, bar.localPosition().y});
            }
        }
    }

    void Close() {
        if (closed_) return;
        closed_ = true;
        reportClosed();
        scene().Destroy(&object());
    }

    void OnDestroy() override {
        if (closed_) return;  // removed with the scene: the ad still counts as closed
        closed_ = true;
        reportClosed();
    }

    bool rewardGiven() const { return rewardGiven_; }
    bool closedFirst = false;  // the order of the settings when the video was shown

private:
    bool rewardGiven_ = false, rewardHeld_ = false, closed_ = false;
    int shownNumber_ = -1;
};

// Keeps the banner strip in step with the loaded / wanted state and above the game.
class AdBannerView : public Component {
public:
    std::weak_ptr<AdNetwork::Impl> net;
    void Start() override { StartCoroutine(Run()); }
    // Wakes only in a frame in which there is something to do: the banner's state
    // changed (a load finished, it was shown or hidden), or something other than an
    // advert came above it.
    Routine Run() {
        for (;;) {
            if (auto n = net.lock()) n->syncBanner();
            keepAbove();
            co_await WaitUntil([this] { return outOfStep(); });
        }
    }
    bool outOfStep() const {
        if (auto n = net.lock())
            if (n->bannerOutOfStep()) return true;
        return firstAbove() != nullptr;
    }
    // The first root above the banner that is not an advert's overlay, or null.
    Object* firstAbove() const {
        Object& self = object();
        if (self.parent()) return nullptr;
        const auto& roots = scene().roots();
        for (std::size_t i = static_cast<std::size_t>(self.siblingIndex()) + 1; i < roots.size(); ++i)
            if (!roots[i]->Get<AdOverlayView>()) return roots[i].get();
        return nullptr;
    }
    void keepAbove() {
        if (firstAbove()) object().SetAsLastSibling();
    }
};

}  // namespace

void AdNetwork::Impl::buildBanner(const std::shared_ptr<Impl>& self) {
    Scene& sc = Scene::current();
    Object* holder = sc.Create(kBannerName);
    holder->setSize({kCanvasWidth, kBannerHeight});
    holder->setLocalPosition({0, -kCanvasHeight / 2 + kBannerHeight / 2});
    holder->Add<AdBannerView>()->net = self;

    Object* strip = makeImage(holder, "Strip", {0, 0}, {kCanvasWidth, kBannerHeight}, Color{0.94f, 0.94f, 0.95f, 1},
                              nullptr, 0, true);
    makeImage(strip, "Rule", {0, kBannerHeight / 2 - 2}, {kCanvasWidth, 4}, Color{0.78f, 0.79f, 0.82f, 1});
    Object* badge = makeImage(strip, "Badge", {-kCanvasWidth / 2 + 80, 0}, {100, 56}, kBadge, nullptr, 10);
    makeText(badge, "Label", {0, 0}, {100, 56}, "Ad", 36, kInk);
    makeText(strip, "Title", {60, 22}, {820, 56}, "Test advert", 40, kInk);
    makeText(strip, "Body", {60, -30}, {820, 44}, "This is a simulated banner for testing", 28, kMuted, false);
    auto* button = strip->Add<Button>();
    std::weak_ptr<Impl> weak = self;
    button->AddListener([weak] {
        if (auto n = weak.lock()) n->bannerClicked();
    });
    bannerHolder = holder;
    bannerStrip = strip;
}

bool AdNetwork::Impl::show(AdFormat f, const std::shared_ptr<Impl>& self) {
    Slot& s = slot(f);
    double seconds;
    std::string rewardType;
    double rewardAmount;
    bool closedFirst;
    const bool busy = overlay.get() != nullptr;
    bool ready;
    {
        std::lock_guard<std::mutex> lock(m);
        ready = s.loaded && !busy;
        if (ready) s.loaded = false;  // an ad is shown once
        seconds = f == AdFormat::Rewarded ? settings.videoSeconds : settings.interstitialSeconds;
        rewardType = settings.rewardType;
        rewardAmount = settings.rewardAmount;
        closedFirst = settings.closedBeforeRewarded;
    }
    if (!ready) {
        AdEvent e;
        e.format = f;
        e.type = AdEventType::FailedToShow;
        e.errorCode = kErrorNotReady;
        e.message = busy ? "Another ad is on screen" : "The ad is not loaded yet";
        emit(std::move(e));
        return false;
    }

    Scene& sc = Scene::current();
    Object* root = makeImage(nullptr, kOverlayName, {0, 0}, {kCanvasWidth, kCanvasHeight},
                             Color{0.04f, 0.05f, 0.07f, 0.94f}, nullptr, 0, true);  // swallows touches
    auto* view = root->Add<AdOverlayView>();
    view->net = self;
    view->format = f;
    view->shownAt = sc.unscaledTime();
    view->seconds = seconds;
    view->rewardType = rewardType;
    view->rewardAmount = rewardAmount;
    view->closedFirst = closedFirst;
    overlayFormat = f;

    // A light card of its own, not the game's panel: the ad's dark texts are read on it
    // whatever the game's skin.
    Object* panel = makeImage(root, "Panel", {0, 0}, {920, 1400}, Color{0.96f, 0.96f, 0.97f, 1}, nullptr, 40);
    Object* badge = makeImage(panel, "Badge", {-360, 630}, {130, 64}, kBadge, nullptr, 12);
    makeText(badge, "Label", {0, 0}, {130, 64}, "Ad", 40, kInk);
    const bool rewardedAd = f == AdFormat::Rewarded;
    makeText(panel, "Title", {0, 400}, {820, 90}, rewardedAd ? "Test rewarded video" : "Test advert", 64, kInk);
    makeText(panel, "Body", {0, 260}, {820, 70},
             rewardedAd ? "Watch to the end to earn your reward" : "This is a simulated full-screen advert", 38, kMuted,
             false);
    Object* art = makeImage(panel, "Art", {0, -20}, {560, 360}, Color{0.86f, 0.90f, 0.97f, 1}, nullptr, 28);
    makeText(art, "Label", {0, 0}, {560, 100}, "Your advert here", 44, kAccent);
    view->status = makeText(panel, "Status", {0, -300}, {820, 80}, "", 52, kInk);
    makeImage(panel, "ProgressBack", {0, -420}, {kProgressWidth, 24}, Color{0.85f, 0.86f, 0.89f, 1}, nullptr, 12);
    Object* bar = makeImage(panel, "Progress", {-kProgressWidth / 2, -420}, {0, 24}, kAccent, nullptr, 12);
    view->progress = bar->Get<Image>();
    view->refresh(0);

    Object* close =
        makeImage(panel, "Close", {380, 620}, {110, 110}, Color{0.20f, 0.22f, 0.28f, 0.92f}, "UI/button", 55, true);
    makeText(close, "Label", {0, 0}, {110, 110}, "X", 56, kWhite);
    close->Add<Button>()->AddListener([view] { view->Close(); });

    overlay = root;
    emit(f, AdEventType::Opened);
    return true;
}

// ---------------------------------------------------------------- AdNetwork ---------

AdNetwork::AdNetwork(AdSettings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {}

AdNetwork::~AdNetwork() { Shutdown(); }
void AdNetwork::Shutdown() { impl_->worker.Stop(); }

AdSettings AdNetwork::settings() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->settings;
}
void AdNetwork::setSettings(const AdSettings& s) {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (s.seed != impl_->settings.seed) impl_->rng.seed(s.seed);
    impl_->settings = s;
}
void AdNetwork::SetListener(AdListener listener) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->listener = std::move(listener);
}

void AdNetwork::Initialize(std::function<void(bool)> onDone) {
    Impl* impl = impl_.get();
    impl->worker.Post(0, [impl, onDone = std::move(onDone)] {
        {
            std::lock_guard<std::mutex> lock(impl->m);
            impl->initialized = true;
        }
        if (onDone) onDone(true);
    });
}
bool AdNetwork::initialized() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->initialized;
}

bool AdNetwork::LoadBanner() { return impl_->requestLoad(AdFormat::Banner); }
void AdNetwork::ShowBanner() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->bannerWanted = true;
        impl_->bannerChangedLocked();
    }
    if (!impl_->bannerHolder) impl_->buildBanner(impl_);
    impl_->syncBanner();
}
void AdNetwork::HideBanner() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->bannerWanted = false;
        impl_->bannerChangedLocked();
    }
    impl_->syncBanner();
}
void AdNetwork::DestroyBanner() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        ++impl_->bannerGeneration;
        impl_->banner.loading = impl_->banner.loaded = false;
        impl_->bannerWanted = false;
        impl_->bannerChangedLocked();
    }
    if (Object* h = impl_->bannerHolder.get()) Scene::current().Destroy(h);
    impl_->bannerHolder.reset();
    impl_->bannerStrip.reset();
}
bool AdNetwork::bannerLoaded() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->banner.loaded;
}
bool AdNetwork::bannerVisible() const {
    Object* s = impl_->bannerStrip.get();
    return s && s->activeInHierarchy();
}
Object* AdNetwork::bannerObject() const { return impl_->bannerStrip.get(); }

bool AdNetwork::LoadInterstitial() { return impl_->requestLoad(AdFormat::Interstitial); }
bool AdNetwork::IsInterstitialLoaded() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->interstitial.loaded;
}
bool AdNetwork::ShowInterstitial() { return impl_->show(AdFormat::Interstitial, impl_); }
bool AdNetwork::LoadRewarded() { return impl_->requestLoad(AdFormat::Rewarded); }
bool AdNetwork::IsRewardedLoaded() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->rewarded.loaded;
}
bool AdNetwork::ShowRewarded() { return impl_->show(AdFormat::Rewarded, impl_); }

Object* AdNetwork::overlay() const { return impl_->overlay.get(); }
void AdNetwork::CloseOverlay() {
    if (Object* o = impl_->overlay.get())
        if (auto* v = o->Get<AdOverlayView>()) v->Close();
}

bool AdNetwork::FinishRewarded() {
    Object* o = impl_->overlay.get();
    auto* v = o ? o->Get<AdOverlayView>() : nullptr;
    if (!v || v->format != AdFormat::Rewarded) return false;
    v->Finish();
    return true;
}
AdFormat AdNetwork::overlayFormat() const { return impl_->overlayFormat; }

int AdNetwork::loadRequests(AdFormat f) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->slot(f).requests;
}

bool AdNetwork::WaitIdle(double timeoutSeconds) { return impl_->worker.WaitIdle(timeoutSeconds); }
void AdNetwork::UseGameClock(double now) { impl_->worker.UseGameClock(now); }
bool AdNetwork::AdvanceClock(double now, double timeoutSeconds) { return impl_->worker.Advance(now, timeoutSeconds); }
double AdNetwork::nextEventIn(double now) const { return impl_->worker.nextDueIn(now); }

}  // namespace eng::ads
