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
// outermost batch ends their pixels are queued for a few worker threads, while the
// caller goes on (opens its window, say). The workers take only pictures asked for
// (AwaitPixels) until PaintRestInBackground is called (after the window's first
// present), so that the first picture waits for nothing it does not show; the rest are
// painted after it. The pixels of such a sprite may be read only once handed over: by
// AwaitPixels for it, FinishPainting (every outstanding one), the next LoadSprite out of
// a batch, or the end of a later batch for those done by then.
struct PaintBatch {
    PaintBatch();
    ~PaintBatch();
    PaintBatch(const PaintBatch&) = delete;
    PaintBatch& operator=(const PaintBatch&) = delete;
};
void FinishPainting();
// Whether some sprite's pixels are still to be handed over.
bool PaintingOutstanding();
// Paints the outstanding ones among `sprites` now (on the workers and on this thread,
// side by side) and hands them over; the others are left as they are.
void AwaitPixels(const std::vector<const Sprite*>& sprites);
// Lets the workers paint the rest of the queued pictures while nobody waits for them.
void PaintRestInBackground();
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

// The picture cache (engine/picturecache) at `file`: the deferred sprites loaded from
// now on take their pixels from it when it holds their path at their size, instead of
// being painted; the pictures loaded by the next outermost batch are the start's, which
// SavePictureCache writes back when some of them had to be painted (a first start, a new
// build, a damaged file). A picture given another painter (RepaintSprite) is never
// taken from it nor written to it.
void UsePictureCache(const std::string& file);
// Writes the start's pictures that are painted by now (none is waited for); true when
// nothing had to be written or the file was written.
bool SavePictureCache();
struct PictureCounts {
    int read = 0;       // pictures taken from the cache
    int painted = 0;    // pictures painted (handed over) in this process
    int written = 0;    // cache files written
    std::string fault;  // what the last read found ("whole", "missing", ...)
};
PictureCounts PictureCacheCounts();

using TemplateFn = std::function<Object*(Object* parent)>;
void RegisterTemplate(const std::string& name, TemplateFn fn);
bool HasTemplate(const std::string& name);
// Builds the template under `parent` (a root when null); null when unknown.
Object* Instantiate(const std::string& name, Object* parent = nullptr);

void Clear();

}  // namespace eng::res
