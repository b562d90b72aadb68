// Resource registry.
#include "engine/res.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/log.hpp"
#include "engine/picturecache.hpp"
#include "engine/tasks.hpp"

namespace eng::res {

namespace {
using Pixels = std::vector<std::uint32_t>;
struct Slot {
    SpritePtr sprite;
    std::function<Pixels()> paint;  // a deferred sprite not made yet
    int w = 0, h = 0;
};
// One picture to paint: queued, then painted by a worker or by the thread that needs it
// first, then handed to its sprite on the main thread.
struct Job {
    std::shared_ptr<Sprite> sprite;
    std::function<Pixels()> paint;
    Pixels result;
    bool taken = false;             // under the painter's mutex
    std::atomic<bool> done{false};  // set under it, once; read without it by the main thread
};
// Jobs finished so far: the end of a batch looks for finished ones only when it moved.
std::atomic<std::uint64_t> g_jobsFinished{0};
std::uint64_t g_jobsSeen = 0;  // main thread: the count at the last look
// The painters: a few worker threads over a queue. Jobs asked for by a drawing go
// first; the others wait while `held` (before the window's first picture is shown, so
// that the first present shares the processor with nothing it does not draw).
class Painter {
public:
    ~Painter() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void add(std::vector<std::shared_ptr<Job>> jobs) {
        if (jobs.empty()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (auto& j : jobs) rest_.push_back(j);
            startThreads();
        }
        if (!held_) {
            wake_.notify_all();
            if (tasks::Pooled())
                for (auto& j : jobs) submit(j);
        }
    }
    void release() {
        std::deque<std::shared_ptr<Job>> rest;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!held_) return;
            held_ = false;
            startThreads();
            if (tasks::Pooled()) rest = rest_;
        }
        wake_.notify_all();
        for (auto& j : rest) submit(j);
    }
    // Paints the jobs now: those not begun go first to the workers and to this thread,
    // then this one waits for the rest.
    void await(const std::vector<std::shared_ptr<Job>>& jobs) {
        std::unique_lock<std::mutex> lock(m_);
        bool any = false;
        for (const auto& j : jobs)
            if (!j->taken) {
                auto it = std::find(rest_.begin(), rest_.end(), j);
                if (it != rest_.end()) rest_.erase(it);
                urgent_.push_back(j);
                any = true;
            }
        if (any) {
            startThreads();
            wake_.notify_all();
        }
        while (!urgent_.empty()) runOne(lock, urgent_);
        for (const auto& j : jobs) {
            paintUntaken(lock, *j);  // one nobody took meanwhile is painted here
            done_.wait(lock, [&] { return j->done.load(); });
        }
    }
    bool held() const { return held_; }

private:
    // Where threads are a fixed pool (the browser's Web Workers), the work goes to the
    // pool of engine/tasks, one piece a picture, and this thread paints what it waits for.
    // With no workers in the pool the picture stays queued here until it is awaited.
    void submit(const std::shared_ptr<Job>& j) {
        if (tasks::Workers() == 0) return;
        tasks::Submit([this, j] {
            std::unique_lock<std::mutex> lock(m_);
            auto it = std::find(rest_.begin(), rest_.end(), j);
            if (it != rest_.end()) rest_.erase(it);
            paintUntaken(lock, *j);
        });
    }
    void startThreads() {  // under m_
        if (!threads_.empty() || tasks::Pooled()) return;
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    void finish(Job& j, Pixels px) {  // under m_
        j.result = std::move(px);
        j.paint = nullptr;
        j.done = true;
        ++g_jobsFinished;
        done_.notify_all();
    }
    // Paints `j` unless another thread took it, the lock let go meanwhile.
    void paintUntaken(std::unique_lock<std::mutex>& lock, Job& j) {
        if (j.taken) return;
        j.taken = true;
        lock.unlock();
        Pixels px = j.paint();
        lock.lock();
        finish(j, std::move(px));
    }
    // Takes the front of `q` and paints it.
    void runOne(std::unique_lock<std::mutex>& lock, std::deque<std::shared_ptr<Job>>& q) {
        std::shared_ptr<Job> j = std::move(q.front());
        q.pop_front();
        paintUntaken(lock, *j);
    }
    void work() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !urgent_.empty() || (!held_ && !rest_.empty()); });
            if (stop_) return;
            runOne(lock, urgent_.empty() ? rest_ : urgent_);
        }
    }
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<Job>> urgent_, rest_;
    std::vector<std::thread> threads_;
    std::atomic<bool> held_{true};
    bool stop_ = false;
};
Painter& painter() {
    static Painter p;
    return p;
}
// Painting put off to the end of the outermost batch.
int g_batchDepth = 0;
// Jobs of sprites whose pixels have not been handed over yet, by sprite (main thread).
std::unordered_map<const Sprite*, std::shared_ptr<Job>>& outstanding() {
    static std::unordered_map<const Sprite*, std::shared_ptr<Job>> o;
    return o;
}
std::vector<std::shared_ptr<Job>>& queued() {
    static std::vector<std::shared_ptr<Job>> q;
    return q;
}
// By path; looked up many times for every board and screen built, never walked in order.
std::unordered_map<std::string, Slot>& sprites() {
    static std::unordered_map<std::string, Slot> m;
    return m;
}
std::unordered_map<std::string, TemplateFn>& templates() {
    static std::unordered_map<std::string, TemplateFn> m;
    return m;
}
std::atomic<std::uint64_t> g_uid{1};

// The picture cache of the data folder (UsePictureCache): the pictures read from it, not
// taken yet; the paths of this start's pictures and whether each came from it.
struct PictureCache {
    std::string path;
    std::uint64_t key = 0;
    picturecache::Pictures read;
    std::map<std::string, bool> start;  // path: read from the cache (else painted)
    bool starting = false;              // the next outermost batch is the start's
    bool repainted = false;
    PictureCounts counts;
};
PictureCache& cache() {
    static PictureCache c;
    return c;
}
// The cached pixels of a deferred sprite of that path and size, taken out of the cache.
bool fromCache(const std::string& path, Sprite& s) {
    auto& c = cache();
    auto it = c.read.find(path);
    if (it == c.read.end()) return false;
    const bool fits = it->second.w == s.width && it->second.h == s.height &&
                      it->second.pixels.size() == static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (fits) s.pixels = std::move(it->second.pixels);
    c.read.erase(it);
    if (fits) ++c.counts.read;
    return fits;
}

// Hands the painted pixels of `jobs` to their sprites.
void handOver(const std::vector<std::shared_ptr<Job>>& jobs) {
    cache().counts.painted += static_cast<int>(jobs.size());
    for (const auto& j : jobs) {
        j->sprite->pixels = std::move(j->result);
        outstanding().erase(j->sprite.get());
    }
}
}  // namespace

SpritePtr LoadSprite(const std::string& path) {
    if (g_batchDepth == 0) FinishPainting();
    auto it = sprites().find(path);
    if (it == sprites().end()) {
        log::Error("no sprite at \"" + path + "\"");
        return nullptr;
    }
    Slot& slot = it->second;
    if (!slot.sprite && slot.paint) {
        auto s = std::make_shared<Sprite>();
        s->name = path.substr(path.rfind('/') + 1);
        s->width = slot.w;
        s->height = slot.h;
        s->uid = g_uid++;
        const bool cached = fromCache(path, *s);
        if (cache().starting && g_batchDepth > 0) cache().start[path] = cached;
        if (!cached && g_batchDepth > 0) {
            auto j = std::make_shared<Job>();
            j->sprite = s;
            j->paint = std::move(slot.paint);
            outstanding()[s.get()] = j;
            queued().push_back(std::move(j));
        } else if (!cached) {
            s->pixels = slot.paint();
            ++cache().counts.painted;
        }
        slot.paint = nullptr;
        slot.sprite = std::move(s);
    }
    return slot.sprite;
}
bool HasSprite(const std::string& path) { return sprites().count(path) != 0; }
void RegisterSprite(const std::string& path, SpritePtr s) { sprites()[path] = Slot{std::move(s), nullptr, 0, 0}; }
void RegisterDeferredSprite(const std::string& path, int w, int h, std::function<std::vector<std::uint32_t>()> paint) {
    sprites()[path] = Slot{nullptr, std::move(paint), w, h};
}

PaintBatch::PaintBatch() { ++g_batchDepth; }
PaintBatch::~PaintBatch() {
    if (--g_batchDepth > 0) return;
    cache().starting = false;
    painter().add(std::move(queued()));
    queued().clear();
    // Pictures painted meanwhile are handed over now, so that a run that never draws
    // keeps no finished work waiting. (A run that never draws has its pictures
    // outstanding for good: they are looked through only when some job has finished.)
    if (outstanding().empty()) return;
    const std::uint64_t finished = g_jobsFinished.load();
    if (finished == g_jobsSeen) return;
    g_jobsSeen = finished;
    std::vector<std::shared_ptr<Job>> ready;
    for (const auto& [sprite, job] : outstanding())
        if (job->done) ready.push_back(job);  // `done` is only ever set to true
    handOver(ready);
}

void FinishPainting() {
    if (outstanding().empty()) return;
    std::vector<std::shared_ptr<Job>> all;
    for (const auto& [sprite, job] : outstanding()) all.push_back(job);
    painter().add(std::move(queued()));
    queued().clear();
    painter().await(all);
    handOver(all);
}

bool PaintingOutstanding() { return !outstanding().empty(); }

void AwaitPixels(const std::vector<const Sprite*>& wanted) {
    std::vector<std::shared_ptr<Job>> jobs;
    for (const Sprite* s : wanted) {
        auto it = outstanding().find(s);
        if (it != outstanding().end() && std::find(jobs.begin(), jobs.end(), it->second) == jobs.end())
            jobs.push_back(it->second);
    }
    if (jobs.empty()) return;
    painter().add(std::move(queued()));
    queued().clear();
    painter().await(jobs);
    handOver(jobs);
}

void PaintRestInBackground() { painter().release(); }

SpritePtr PeekSprite(const std::string& path) {
    auto it = sprites().find(path);
    return it == sprites().end() ? nullptr : it->second.sprite;
}
size_t MadeSpriteCount() {
    size_t n = 0;
    // A sprite counts once LoadSprite has created it, even while its pixels are pending.
    for (auto& [path, slot] : sprites()) n += slot.sprite != nullptr;
    return n;
}
SpritePtr MakeSprite(const std::string& name, int w, int h, std::vector<std::uint32_t> px) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = w;
    s->height = h;
    s->pixels = std::move(px);
    s->uid = g_uid++;
    return s;
}

bool RepaintSprite(const std::string& path, std::function<std::vector<std::uint32_t>()> paint) {
    auto it = sprites().find(path);
    if (it == sprites().end()) return false;
    // Not the registered painter's picture: neither read from the cache nor written to it.
    cache().read.erase(path);
    if (cache().start.erase(path)) cache().repainted = true;
    Slot& slot = it->second;
    if (!slot.sprite) {
        slot.paint = std::move(paint);
        return true;
    }
    FinishPainting();
    // Sprites are made here as non-const objects and only handed out as const.
    auto* s = const_cast<Sprite*>(slot.sprite.get());
    s->pixels = paint();
    s->uid = g_uid++;
    return true;
}

void RegisterTemplate(const std::string& name, TemplateFn fn) { templates()[name] = std::move(fn); }
bool HasTemplate(const std::string& name) { return templates().count(name) != 0; }
Object* Instantiate(const std::string& name, Object* parent) {
    auto it = templates().find(name);
    if (it == templates().end()) {
        log::Error("no template named \"" + name + "\"");
        return nullptr;
    }
    return it->second(parent);
}
void UsePictureCache(const std::string& file) {
    auto& c = cache();
    c = PictureCache{};
    c.key = picturecache::KeyOfThisBuild();
    if (c.key == 0 || file.empty()) {
        c.counts.fault = "no build id: not used";
        return;
    }
    c.path = file;
    c.starting = true;
    const picturecache::Fault f = picturecache::ReadFile(file, c.key, c.read);
    c.counts.fault = picturecache::Describe(f);
    if (f != picturecache::Fault::None && f != picturecache::Fault::Missing)
        log::Error("picture cache " + file + ": " + c.counts.fault + "; painting the pictures again");
}

bool SavePictureCache() {
    auto& c = cache();
    if (c.path.empty()) return true;
    bool painted = c.repainted;
    picturecache::Pictures out;
    for (const auto& [path, wasCached] : c.start) {
        SpritePtr s = PeekSprite(path);
        if (!s || outstanding().count(s.get())) continue;  // not painted yet: left out, not waited for
        if (s->pixels.size() != static_cast<size_t>(s->width) * static_cast<size_t>(s->height) || s->pixels.empty())
            continue;
        painted = painted || !wasCached;
        out[path] = picturecache::Picture{s->width, s->height, s->pixels};
    }
    if (!painted || out.empty()) return true;  // the file has them all already
    std::string error;
    if (!picturecache::WriteFile(c.path, c.key, out, error)) {
        log::Error("picture cache: " + error);
        return false;
    }
    ++c.counts.written;
    return true;
}

PictureCounts PictureCacheCounts() { return cache().counts; }

void Clear() {
    sprites().clear();
    templates().clear();
}

}  // namespace eng::res
