// Resource registry.
#include "engine/res.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>

#include "engine/log.hpp"
#include "engine/tasks.hpp"

namespace eng::res {

namespace {
struct Slot {
    SpritePtr sprite;
    std::function<std::vector<std::uint32_t>()> paint;  // a deferred sprite not made yet
    int w = 0, h = 0;
};
// Painting put off to the end of the outermost batch.
int g_batchDepth = 0;
// Pictures being painted as tasks, and the sprites they are for.
std::vector<std::pair<std::shared_ptr<Sprite>, std::future<std::vector<std::uint32_t>>>>& painting() {
    static std::vector<std::pair<std::shared_ptr<Sprite>, std::future<std::vector<std::uint32_t>>>> p;
    return p;
}
std::vector<std::pair<std::shared_ptr<Sprite>, std::function<std::vector<std::uint32_t>()>>>& queued() {
    static std::vector<std::pair<std::shared_ptr<Sprite>, std::function<std::vector<std::uint32_t>()>>> q;
    return q;
}
std::map<std::string, Slot>& sprites() {
    static std::map<std::string, Slot> m;
    return m;
}
std::map<std::string, TemplateFn>& templates() {
    static std::map<std::string, TemplateFn> m;
    return m;
}
std::atomic<std::uint64_t> g_uid{1};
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
        if (g_batchDepth > 0) queued().emplace_back(s, std::move(slot.paint));
        else s->pixels = slot.paint();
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
    // Pictures of earlier batches that are done are handed over now, so that a run that
    // never draws (headless) keeps no finished work waiting.
    auto& run = painting();
    for (auto it = run.begin(); it != run.end();) {
        if (it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            it->first->pixels = it->second.get();
            it = run.erase(it);
        } else {
            ++it;
        }
    }
    auto jobs = std::move(queued());
    queued().clear();
    for (auto& [sprite, paint] : jobs) run.emplace_back(sprite, tasks::Start(std::move(paint)));
}

void FinishPainting() {
    if (painting().empty()) return;
    auto jobs = std::move(painting());
    painting().clear();
    for (auto& [sprite, pixels] : jobs) sprite->pixels = pixels.get();
}

SpritePtr PeekSprite(const std::string& path) {
    auto it = sprites().find(path);
    return it == sprites().end() ? nullptr : it->second.sprite;
}
size_t MadeSpriteCount() {
    size_t n = 0;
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
void Clear() {
    sprites().clear();
    templates().clear();
}

}  // namespace eng::res
