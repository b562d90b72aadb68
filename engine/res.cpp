// Resource registry.
#include "engine/res.hpp"

#include <atomic>
#include <cstdio>
#include <map>

#include "engine/log.hpp"

namespace eng::res {

namespace {
std::map<std::string, SpritePtr>& sprites() { static std::map<std::string, SpritePtr> m; return m; }
std::map<std::string, TemplateFn>& templates() { static std::map<std::string, TemplateFn> m; return m; }
std::atomic<std::uint64_t> g_uid{1};
}  // namespace

SpritePtr LoadSprite(const std::string& path) {
    auto it = sprites().find(path);
    if (it == sprites().end()) {
        log::Error("no sprite at \"" + path + "\"");
        return nullptr;
    }
    return it->second;
}
bool HasSprite(const std::string& path) { return sprites().count(path) != 0; }
void RegisterSprite(const std::string& path, SpritePtr s) { sprites()[path] = std::move(s); }
SpritePtr MakeSprite(const std::string& name, int w, int h, std::vector<std::uint32_t> px) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = w;
    s->height = h;
    s->pixels = std::move(px);
    s->uid = g_uid++;
    return s;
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
