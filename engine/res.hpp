// Resources by path: sprites ("Sprites/3", "ImgBreak/3", ...) and screen templates
// ("Prefabs/UIScreens/GameOver", ...). The game registers them at start; a template is a
// function that builds a fresh object tree under a parent.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace eng::res {

SpritePtr LoadSprite(const std::string& path);  // null, with a log line, when unknown
bool HasSprite(const std::string& path);
void RegisterSprite(const std::string& path, SpritePtr sprite);
// A sprite of w by h pixels made the first time it is loaded: `paint` gives its pixels
// then (so start-up pays only for the pictures its first screens show). HasSprite is
// true for it from now on.
void RegisterDeferredSprite(const std::string& path, int w, int h, std::function<std::vector<std::uint32_t>()> paint);
// While one is alive, deferred sprites loaded come with their size only; when the
// outermost batch ends their pixels start being painted side by side as engine/tasks.hpp
// runs work (on the desktop: on worker threads, while the caller goes on and opens its
// window, say), and FinishPainting waits for them. A
// screen built inside a batch waits for its pictures once, for the slowest one. The
// pixels of such a sprite may be read only after FinishPainting (the next LoadSprite
// and every drawing call it).
struct PaintBatch {
    PaintBatch();
    ~PaintBatch();
    PaintBatch(const PaintBatch&) = delete;
    PaintBatch& operator=(const PaintBatch&) = delete;
};
void FinishPainting();
// The sprites registered so far whose pictures have been made (deferred ones not yet
// loaded are left out).
size_t MadeSpriteCount();
// The sprite at `path` if it is there and made; null otherwise (nothing is made).
SpritePtr PeekSprite(const std::string& path);
SpritePtr MakeSprite(const std::string& name, int w, int h, std::vector<std::uint32_t> pixels);
// Gives the sprite at `path` a new picture of the same size, painted now by `paint`, in
// place: whoever holds the sprite (an image, a comparison by sprite) keeps the same
// object, which takes a new uid so that drawn copies of the old picture are let go. A
// deferred sprite not made yet takes `paint` as its painter instead. False when there is
// no sprite at `path`.
bool RepaintSprite(const std::string& path, std::function<std::vector<std::uint32_t>()> paint);

using TemplateFn = std::function<Object*(Object* parent)>;
void RegisterTemplate(const std::string& name, TemplateFn fn);
bool HasTemplate(const std::string& name);
// Builds the template under `parent` (a root when null); null when unknown.
Object* Instantiate(const std::string& name, Object* parent = nullptr);

void Clear();

}  // namespace eng::res
