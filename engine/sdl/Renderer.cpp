// Scene drawing on SDL_Renderer. Every picture is drawn at the pixel size it is shown at,
// made once and cached by (source, size): sprites by uid (dropped once their sprite is
// gone), lines of text rendered white and tinted at draw time (the rendered lines cached
// by string, pixel size, weight and alignment as a byte of coverage a pixel, with a
// least-recently-used cap), rounded panels (an opaque one as its corners and fills) and
// particles. The caches hold what the screen shows: a picture or line not drawn for a
// second goes, and a picture drawn at a new size or tint lets its earlier ones go.
#include "engine/sdl/Renderer.hpp"

#include <fontconfig/fontconfig.h>
#include <SDL2/SDL.h>
#if defined(__EMSCRIPTEN__)
#include <SDL2/SDL_image.h>
#else
#include <dlfcn.h>
#endif
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/res.hpp"
#include "engine/sdl/Blend.hpp"

namespace eng::sdl {

namespace {

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

// The two faces' files, from a private fontconfig configuration made once for both and
// released after the look-up, so that nothing of fontconfig stays behind and the
// process-wide configuration is left alone. Reading the configuration takes some
// milliseconds, so a start asks for it ahead (Renderer::LookUpFontsAhead), on a thread of
// its own, while it reads its data.
struct Faces {
    std::string regular, bold;
};
Faces lookUpFaces() {
    Faces faces;
    FcConfig* cfg = FcInitLoadConfigAndFonts();
    if (!cfg) return faces;
    auto match = [cfg](const char* pattern) {
        std::string path;
        if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
            FcConfigSubstitute(cfg, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult res = FcResultNoMatch;
            if (FcPattern* m = FcFontMatch(cfg, pat, &res)) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file)
                    path = reinterpret_cast<char*>(file);
                FcPatternDestroy(m);
            }
            FcPatternDestroy(pat);
        }
        return path;
    };
    faces.regular = match("DejaVu Sans");
    faces.bold = match("DejaVu Sans:bold");
    FcConfigDestroy(cfg);
    return faces;
}
const std::shared_future<Faces>& faces() {
#if defined(__EMSCRIPTEN__)
    // A page's threads come from a small pool the game's tasks share: looked up when asked.
    static const std::shared_future<Faces> f = std::async(std::launch::deferred, lookUpFaces).share();
#else
    static const std::shared_future<Faces> f = std::async(std::launch::async, lookUpFaces).share();
#endif
    return f;
}

// Text is rendered at a few pixel sizes only (about 6% apart) and stretched to the exact
// size, so that a label growing in a tween does not render a new texture every frame.
std::unordered_map<std::uint64_t, int>& defaultSlices() {
    static std::unordered_map<std::uint64_t, int> m;
    return m;
}

// Default nine-slices by path, for sprites that were not made when they were set.
std::map<std::string, int>& pendingSlices() {
    static std::map<std::string, int> m;
    return m;
}
void resolveDefaultSlices() {
    for (auto it = pendingSlices().begin(); it != pendingSlices().end();) {
        if (SpritePtr s = res::PeekSprite(it->first)) {
            if (it->second > 0) defaultSlices()[s->uid] = it->second;
            else defaultSlices().erase(s->uid);
            it = pendingSlices().erase(it);
        } else {
            ++it;
        }
    }
}

int quantizeTextSize(float px) {
    if (px <= 24) return std::max(1, static_cast<int>(std::lround(px)));
    const float step = std::log(1.06f);
    return static_cast<int>(std::lround(std::exp(std::round(std::log(px) / step) * step)));
}

// A white antialiased picture made from a coverage function, for the built-in pictures.
template <class F>
SDL_Surface* maskSurface(int w, int h, F coverage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < w; ++x) {
            float c = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.f, 1.f);
            row[x] = (static_cast<std::uint32_t>(std::lround(c * 255)) << 24) | 0xFFFFFFu;
        }
    }
    return s;
}

// 64-bit FNV-1a, then mixed: names pictures and drawing calls.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    std::uint64_t done() const {
        std::uint64_t x = h;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return x;
    }
};

// Sources of the built-in pictures in the sized cache, far from the sprite uids (which
// count up from 1) and the text ids (which have the top bit set).
constexpr std::uint64_t kPanelSource = (1ull << 62) | 1, kParticleSource = (1ull << 62) | 2;

int snap(float v) { return static_cast<int>(std::lround(v)); }

// A colour as 0xAARRGGBB bytes, for tints baked into pictures.
std::uint32_t packed(Color c) {
    return (static_cast<std::uint32_t>(byte(c.a)) << 24) | (static_cast<std::uint32_t>(byte(c.r)) << 16) |
           (static_cast<std::uint32_t>(byte(c.g)) << 8) | byte(c.b);
}

// A rectangle as x0, y0, x1, y1.
using Box = std::array<int, 4>;
bool emptyBox(const int b[4]) { return b[2] <= b[0] || b[3] <= b[1]; }
long long area(const Box& b) { return static_cast<long long>(b[2] - b[0]) * (b[3] - b[1]); }
bool overlaps(const int a[4], const int b[4]) { return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]; }

// Copies a rectangle of `src` stretched onto a rectangle of `dst`, both 32-bit ARGB,
// with linear filtering; same-size rectangles are copied as they are.
void stretch(SDL_Surface* src, SDL_Rect from, SDL_Surface* dst, SDL_Rect to) {
    if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return;
    if (from.w == to.w && from.h == to.h) {
        for (int y = 0; y < to.h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(dst->pixels) + static_cast<size_t>(to.y + y) * dst->pitch + to.x * 4,
                        static_cast<const std::uint8_t*>(src->pixels) + static_cast<size_t>(from.y + y) * src->pitch +
                            from.x * 4,
                        static_cast<size_t>(to.w) * 4);
        return;
    }
    SDL_SoftStretchLinear(src, &from, dst, &to);
}

}  // namespace

bool Renderer::TextKey::operator<(const TextKey& o) const {
    if (px != o.px) return px < o.px;
    if (bold != o.bold) return bold < o.bold;
    if (align != o.align) return align < o.align;
    return text < o.text;
}

const std::string& Renderer::FontFile(bool bold) {
    const Faces& f = faces().get();
    return bold && !f.bold.empty() ? f.bold : f.regular;
}

void Renderer::LookUpFontsAhead() { (void)faces(); }

Renderer::Renderer(SDL_Renderer* target) : r_(target) {
    if (TTF_Init() == 0) ttfUp_ = true;
    else log::Error(std::string("text disabled: TTF_Init failed: ") + TTF_GetError());
    fontPath_ = FontFile(false);
    boldPath_ = FontFile(true);
    if (fontPath_.empty()) log::Error("text disabled: fontconfig found no \"DejaVu Sans\"");

    const int R = 64;
    circle_ = maskSurface(2 * R, 2 * R, [&](float x, float y) { return R - std::hypot(x - R, y - R) + 0.5f; });
    const int P = 32;
    particle_ = maskSurface(P, P, [&](float x, float y) {
        float qx = std::fabs(x - P / 2.f) - (P / 2.f - 1 - 7), qy = std::fabs(y - P / 2.f) - (P / 2.f - 1 - 7);
        float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - 7;
        return 0.5f - d;
    });
}

Renderer::~Renderer() {
    dropLayer();
    for (auto& [k, t] : sized_) SDL_DestroyTexture(t.tex);
    if (circle_) SDL_FreeSurface(circle_);
    if (particle_) SDL_FreeSurface(particle_);
    if (fontRegular_) TTF_CloseFont(fontRegular_);
    if (fontBold_) TTF_CloseFont(fontBold_);
    if (ttfUp_) TTF_Quit();
}

// ------------------------------------------------------------------ mapping ----------

Renderer::Viewport Renderer::viewport() const {
    Viewport v;
    SDL_GetRendererOutputSize(r_, &v.width, &v.height);
    v.scale = std::min(v.width / kCanvasWidth, v.height / kCanvasHeight);
    v.x = (v.width - kCanvasWidth * v.scale) / 2;
    v.y = (v.height - kCanvasHeight * v.scale) / 2;
    return v;
}

Vec2 Renderer::CanvasToPixel(Vec2 l) const {
    return {vp_.x + (l.x + kCanvasWidth / 2) * vp_.scale, vp_.y + (kCanvasHeight / 2 - l.y) * vp_.scale};
}

void Renderer::SetNineSlice(const std::string& path, int border) {
    if (!res::HasSprite(path)) {
        log::Error("nine-slice for unknown sprite \"" + path + "\"");
        return;
    }
    SetNineSlice(res::LoadSprite(path)->uid, border);
}
void Renderer::SetDefaultNineSlice(const std::string& path, int border) {
    if (!res::HasSprite(path)) {
        log::Error("nine-slice for unknown sprite \"" + path + "\"");
        return;
    }
    // A sprite not made yet is not made for this: it is looked up at the drawings.
    pendingSlices()[path] = border;
    resolveDefaultSlices();
}
void Renderer::SetNineSlice(std::uint64_t uid, int border) {
    if (border > 0) slices_[uid] = border;
    else slices_.erase(uid);
}

// ------------------------------------------------------------------ frame ------------
//
// A drawing is made in two steps. First the scene is walked into a list of drawing calls
// grouped by component (an item), each call at whole target pixels with a picture of its
// exact size. Then the items are compared with the last drawing's, by object and
// component: where an item came, went, moved, changed its picture or colour, or changed
// its place in the drawing order against the others, its old and new rectangles are
// drawn again, whole (cleared, then every call that touches them, in order, clipped).
// Every call is a plain copy or fill, so a clipped call gives the same pixels as the
// whole one, and the target ends up as if everything had been drawn. Where the bottom of
// the drawing order has stayed the same while something above it changes (a popup's
// tween over the play screen), those layers are drawn once into a cached layer, and a
// rectangle drawn again starts from a copy of it instead of the clear colour.

namespace {
// The pictures still being painted (on workers, see res::PaintBatch) that this drawing
// shows, painted now; the others go on being painted meanwhile.
// With `largeOnly`, only those drawn over a sixteenth of the canvas or more.
void collectShown(const Object& o, std::vector<const Sprite*>& out, bool largeOnly) {
    if (!o.activeSelf() || o.destroyed()) return;
    for (auto& c : o.components())
        if (auto* img = dynamic_cast<const Image*>(c.get()))
            if (img->sprite() && img->color().a > 0.002f) {
                const Vec2 ws = o.worldScale();
                const float area = std::fabs(o.size().x * ws.x * o.size().y * ws.y);
                if (!largeOnly || area * 16 >= kCanvasWidth * kCanvasHeight) out.push_back(img->sprite().get());
            }
    for (auto& ch : o.children()) collectShown(*ch, out, largeOnly);
}
// True when some picture shown is still left to paint after it.
bool awaitPictures(const Scene& scene, bool largeOnly) {
    if (!res::PaintingOutstanding()) return false;
    std::vector<const Sprite*> shown;
    for (auto& root : scene.roots()) collectShown(*root, shown, largeOnly);
    res::AwaitPixels(shown);
    if (!largeOnly || !res::PaintingOutstanding()) return false;
    shown.clear();
    for (auto& root : scene.roots()) collectShown(*root, shown, false);
    return std::any_of(shown.begin(), shown.end(), [](const Sprite* sp) {
        return sp->pixels.size() < static_cast<size_t>(sp->width) * static_cast<size_t>(sp->height);
    });
}
}  // namespace

void Renderer::Draw(const Scene& scene) {
    picturesLeft_ = awaitPictures(scene, quickFirstDrawing && !everDrawn_);
    everDrawn_ = true;
    vp_ = viewport();
    build(scene);
    const bool newTarget = vp_.width != lastSize_[0] || vp_.height != lastSize_[1] ||
                           packed(clearColor) != lastColours_[0] || packed(letterboxColor) != lastColours_[1];
    // A whole drawing (DrawAll, a new target) draws every layer itself: it is what the
    // cached layer must equal. A layer of the cached one that changed in place (a score
    // counting up beneath a popup) is drawn again in it; one that came, went or moved in
    // the drawing order lets it go.
    const bool partly = keepsPixels && drawnOnce_ && !newTarget;
    std::vector<Box> dirty;
    if (partly) findChanges(dirty);
    else dirty.push_back({-1, -1, -1, -1});  // everything
    if (newTarget) dropLayer();
    const size_t unchanged = drawnOnce_ ? unchangedPrefix() : 0;
    if (layer_ && unchanged < layerItems_) {
        if (partly && layerItemsInPlace()) patchLayer();
        else dropLayer();
    }
    if (partly) updateLayer(unchanged, dirty);
    lastUnchanged_ = unchanged;
    const size_t from = partly ? layerItems() : 0;

    redrawn_.clear();
    redrewAll_ = !dirty.empty() && dirty[0][0] < 0;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    if (redrewAll_) {
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawColor(r_, byte(letterboxColor.r), byte(letterboxColor.g), byte(letterboxColor.b), 255);
        SDL_RenderClear(r_);
        redrawn_.push_back(SDL_Rect{0, 0, vp_.width, vp_.height});
        dirty.assign(1, Box{canvas_[0], canvas_[1], canvas_[2], canvas_[3]});
    }
    for (const Box& d : dirty) {
        if (emptyBox(d.data())) continue;
        drawRect(d, from, items_.size());
        if (!redrewAll_) redrawn_.push_back(SDL_Rect{d[0], d[1], d[2] - d[0], d[3] - d[1]});
    }
    SDL_RenderSetClipRect(r_, nullptr);

    // What this drawing showed, for the next one to compare with.
    seen_.clear();
    seen_.reserve(items_.size());
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        seen_[it.key] = Seen{it.hash, {it.bounds[0], it.bounds[1], it.bounds[2], it.bounds[3]}, i, it.firstOp, it.ops};
    }
    lastOps_.resize(ops_.size());
    for (size_t i = 0; i < ops_.size(); ++i)
        lastOps_[i] = {ops_[i].bounds[0], ops_[i].bounds[1], ops_[i].bounds[2], ops_[i].bounds[3]};
    drawnOnce_ = true;
    lastSize_[0] = vp_.width;
    lastSize_[1] = vp_.height;
    lastColours_[0] = packed(clearColor);
    lastColours_[1] = packed(letterboxColor);
    ++frames_;
    purge();
}

void Renderer::DrawAll(const Scene& scene) {
    drawnOnce_ = false;
    Draw(scene);
}

void Renderer::build(const Scene& scene) {
    ops_.clear();
    vertices_.clear();
    items_.clear();
    canvas_[0] = snap(vp_.x);
    canvas_[1] = snap(vp_.y);
    canvas_[2] = canvas_[0] + snap(kCanvasWidth * vp_.scale);
    canvas_[3] = canvas_[1] + snap(kCanvasHeight * vp_.scale);
    if (!pendingSlices().empty()) resolveDefaultSlices();
    for (auto& root : scene.roots()) buildObject(*root);
}

void Renderer::buildObject(const Object& o, bool atPlace) {
    if (!o.activeSelf() || o.destroyed()) return;
    if (!atPlace && o.drawPlace()) return;  // drawn after its place (below)
    std::uint64_t index = 0;
    for (auto& c : o.components()) {
        ++index;
        const auto first = static_cast<std::uint32_t>(ops_.size());
        if (auto* img = dynamic_cast<const Image*>(c.get())) addImage(o, *img);
        else if (auto* txt = dynamic_cast<const Text*>(c.get())) addText(o, *txt);
        else if (auto* fx = dynamic_cast<const ParticleEffect*>(c.get())) addParticles(o, *fx);
        if (ops_.size() == first) continue;
        Item it;
        it.key = o.id() * 64 + index;
        it.firstOp = first;
        it.ops = static_cast<std::uint32_t>(ops_.size()) - first;
        Hasher h;
        it.bounds[0] = it.bounds[1] = std::numeric_limits<int>::max();
        it.bounds[2] = it.bounds[3] = std::numeric_limits<int>::min();
        for (std::uint32_t i = first; i < ops_.size(); ++i) {
            const Op& op = ops_[i];
            h.add(op.kind);
            h.add(op.flip);
            h.add(op.r);
            h.add(op.g);
            h.add(op.b);
            h.add(op.a);
            h.add(op.picture);
            h.add(op.src);
            h.add(op.dst);
            h.add(op.angle);
            h.add(op.centre);
            for (std::uint32_t v = op.firstVertex; v < op.firstVertex + op.vertices; ++v) {
                const SDL_Vertex& vx = vertices_[v];
                h.add(vx.position.x);
                h.add(vx.position.y);
                h.add(vx.tex_coord.x);
                h.add(vx.tex_coord.y);
                h.add(vx.color);
            }
            for (int k = 0; k < 2; ++k) it.bounds[k] = std::min(it.bounds[k], op.bounds[k]);
            for (int k = 2; k < 4; ++k) it.bounds[k] = std::max(it.bounds[k], op.bounds[k]);
        }
        // Only what lands on the canvas counts.
        it.bounds[0] = std::max(it.bounds[0], canvas_[0]);
        it.bounds[1] = std::max(it.bounds[1], canvas_[1]);
        it.bounds[2] = std::min(it.bounds[2], canvas_[2]);
        it.bounds[3] = std::min(it.bounds[3], canvas_[3]);
        if (emptyBox(it.bounds)) it.bounds[0] = it.bounds[1] = it.bounds[2] = it.bounds[3] = 0;
        it.hash = h.done();
        items_.push_back(it);
    }
    for (auto& ch : o.children()) buildObject(*ch);
    for (ObjectId id : o.drawnAfter())
        if (const Object* g = Scene::current().lookup(id); g && g->drawPlace() == &o && g->activeInHierarchy())
            buildObject(*g, true);
}

// The canvas is cut into square tiles; every rectangle a changed call covered or covers
// marks its tiles, so that a burst of small particles flying apart marks only where they
// are and were, not the box around them all.
constexpr int kTile = 32;

void Renderer::findChanges(std::vector<Box>& dirty) {
    const int cols = (canvas_[2] - canvas_[0] + kTile - 1) / kTile,
              rows = (canvas_[3] - canvas_[1] + kTile - 1) / kTile;
    if (cols <= 0 || rows <= 0) return;
    tiles_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    layerTiles_.assign(layer_ ? tiles_.size() : 0, 0);
    auto markIn = [&](std::vector<std::uint8_t>& tiles, const int b[4]) {
        const int x0 = std::max(b[0], canvas_[0]), y0 = std::max(b[1], canvas_[1]);
        const int x1 = std::min(b[2], canvas_[2]), y1 = std::min(b[3], canvas_[3]);
        if (x1 <= x0 || y1 <= y0) return;
        const int c0 = (x0 - canvas_[0]) / kTile, c1 = (x1 - 1 - canvas_[0]) / kTile;
        const int r0 = (y0 - canvas_[1]) / kTile, r1 = (y1 - 1 - canvas_[1]) / kTile;
        for (int r = r0; r <= r1; ++r)
            std::memset(&tiles[static_cast<size_t>(r) * cols + c0], 1, static_cast<size_t>(c1 - c0 + 1));
    };
    auto markNew = [&](const Item& it, std::vector<std::uint8_t>& tiles) {
        for (std::uint32_t i = it.firstOp; i < it.firstOp + it.ops; ++i) markIn(tiles, ops_[i].bounds);
    };
    auto markOld = [&](const Seen& was, std::vector<std::uint8_t>& tiles) {
        for (std::uint32_t i = was.firstOp; i < was.firstOp + was.ops && i < lastOps_.size(); ++i)
            markIn(tiles, lastOps_[i].data());
    };
    // Items that came or changed; the old index of each item kept as it was.
    std::vector<std::uint32_t> keptOld, keptNew;
    std::unordered_map<std::uint64_t, bool> still;
    still.reserve(items_.size());
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        still[it.key] = true;
        auto s = seen_.find(it.key);
        if (s == seen_.end()) {
            markNew(it, tiles_);
            continue;
        }
        const Seen& was = s->second;
        if (was.hash != it.hash || std::memcmp(was.bounds, it.bounds, sizeof was.bounds) != 0) {
            markNew(it, tiles_);
            markOld(was, tiles_);
            if (i < layerItems()) {  // a layer of the cached one: drawn again there too
                markNew(it, layerTiles_);
                markOld(was, layerTiles_);
            }
            continue;
        }
        keptOld.push_back(was.index);
        keptNew.push_back(i);
    }
    // Items that went.
    for (auto& [key, was] : seen_)
        if (!still.count(key)) markOld(was, tiles_);
    // Items kept that changed their order against others: any two that swapped have at
    // least one outside the longest run kept in the old order, and those are drawn again.
    const size_t n = keptOld.size();
    std::vector<size_t> tails, prev(n, SIZE_MAX), tailIndex;
    for (size_t i = 0; i < n; ++i) {
        size_t lo = 0, hi = tails.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (keptOld[tailIndex[mid]] < keptOld[i]) lo = mid + 1;
            else hi = mid;
        }
        if (lo > 0) prev[i] = tailIndex[lo - 1];
        if (lo == tails.size()) {
            tails.push_back(keptOld[i]);
            tailIndex.push_back(i);
        } else {
            tails[lo] = keptOld[i];
            tailIndex[lo] = i;
        }
    }
    std::vector<bool> inOrder(n, false);
    for (size_t i = tailIndex.empty() ? SIZE_MAX : tailIndex.back(); i != SIZE_MAX; i = prev[i]) inOrder[i] = true;
    for (size_t i = 0; i < n; ++i)
        if (!inOrder[i]) markNew(items_[keptNew[i]], tiles_);

    // When the marked tiles cover most of the canvas it is drawn whole.
    long long marked = 0;
    for (std::uint8_t t : tiles_) marked += t;
    if (marked * 10 > static_cast<long long>(tiles_.size()) * 7) {
        dirty.assign(1, Box{-1, -1, -1, -1});
        return;
    }
    tilesToRects(tiles_, dirty);
}

// Marked tiles as rectangles: runs along each row of tiles, a run carried down while the
// rows below have the same one.
void Renderer::tilesToRects(std::vector<std::uint8_t>& tiles, std::vector<Box>& dirty) const {
    const int cols = (canvas_[2] - canvas_[0] + kTile - 1) / kTile,
              rows = (canvas_[3] - canvas_[1] + kTile - 1) / kTile;
    if (cols <= 0 || rows <= 0 || tiles.size() != static_cast<size_t>(cols) * static_cast<size_t>(rows)) return;
    struct Open {
        int c0, c1, r0;
    };
    std::vector<Open> open, next;
    auto close = [&](const Open& o, int r1) {
        dirty.push_back({canvas_[0] + o.c0 * kTile, canvas_[1] + o.r0 * kTile,
                         std::min(canvas_[2], canvas_[0] + o.c1 * kTile),
                         std::min(canvas_[3], canvas_[1] + r1 * kTile)});
    };
    for (int r = 0; r <= rows; ++r) {
        next.clear();
        const std::uint8_t* row = r < rows ? &tiles[static_cast<size_t>(r) * cols] : nullptr;
        for (int c = 0; row && c < cols;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            int e = c;
            while (e < cols && row[e]) ++e;
            auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.c0 == c && o.c1 == e; });
            if (same != open.end()) {
                next.push_back(*same);
                open.erase(same);
            } else {
                next.push_back(Open{c, e, r});
            }
            c = e;
        }
        for (const Open& o : open) close(o, r);
        open.swap(next);
    }
}

// Draws the items from `first` to before `last` again in `d`, clipped to it: over a copy
// of the cached layer when `first` is above the bottom (the layer holds the items below
// it), over the clear colour otherwise.
void Renderer::drawRect(const Box& d, size_t first, size_t last) {
    const SDL_Rect clip{d[0], d[1], d[2] - d[0], d[3] - d[1]};
    SDL_RenderSetClipRect(r_, &clip);
    ++drawCalls_;
    if (first > 0 && layer_ && d[0] >= layerBox_[0] && d[1] >= layerBox_[1] && d[2] <= layerBox_[2] &&
        d[3] <= layerBox_[3]) {
        // The layers beneath, as they were cached.
        const SDL_Rect from{d[0] - layerBox_[0], d[1] - layerBox_[1], clip.w, clip.h};
        SDL_RenderCopy(r_, layer_, &from, &clip);
    } else {
        first = 0;
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, byte(clearColor.r), byte(clearColor.g), byte(clearColor.b), 255);
        SDL_RenderFillRect(r_, &clip);
    }
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    for (size_t k = first; k < last; ++k) {
        const Item& it = items_[k];
        if (!overlaps(it.bounds, d.data())) continue;
        for (std::uint32_t i = it.firstOp; i < it.firstOp + it.ops; ++i)
            if (overlaps(ops_[i].bounds, d.data())) runOp(ops_[i]);
    }
}

// How many items, from the bottom of the drawing order, are as the last drawing showed
// them: the same component, in the same place in the order, drawing the same calls.
size_t Renderer::unchangedPrefix() const {
    size_t n = 0;
    for (; n < items_.size(); ++n) {
        const Item& it = items_[n];
        auto s = seen_.find(it.key);
        if (s == seen_.end() || s->second.index != n || s->second.hash != it.hash ||
            std::memcmp(s->second.bounds, it.bounds, sizeof it.bounds) != 0)
            break;
    }
    return n;
}

// The cached layer holds the clear canvas and the first layerItems_ items, drawn whole,
// over the part of the canvas that is drawn again above them (layerBox_, with room to
// spare), not the whole canvas. It stays while those items stay as they were. It is
// (re)made when the unchanged prefix has stood for two drawings, reaches above it, and
// this drawing redraws at least an eighth of the canvas: then copying it saves drawing
// the layers beneath once more; and it is made wider when the rectangles drawn again
// over the same layers reach out of it.
void Renderer::updateLayer(size_t unchanged, const std::vector<Box>& dirty) {
    if (!targetPixels || noLayer_ || unchanged == 0) return;
    const Box canvas{canvas_[0], canvas_[1], canvas_[2], canvas_[3]};
    long long redrawn = 0;
    Box need{canvas[2], canvas[3], canvas[0], canvas[1]};
    for (const Box& d : dirty) {
        const Box b = d[0] < 0 ? canvas : d;
        redrawn += area(b);
        for (int k = 0; k < 2; ++k) need[k] = std::max(canvas[k], std::min(need[k], b[k]));
        for (int k = 2; k < 4; ++k) need[k] = std::min(canvas[k], std::max(need[k], b[k]));
    }
    if (emptyBox(need.data()) || redrawn * 8 < area(canvas)) return;
    const bool deeper = unchanged > layerItems() && unchanged == lastUnchanged_;
    const bool inside = layer_ && need[0] >= layerBox_[0] && need[1] >= layerBox_[1] && need[2] <= layerBox_[2] &&
                        need[3] <= layerBox_[3];
    const bool wider = layer_ && !deeper && unchanged >= layerItems_ && !inside;
    if (!deeper && !wider) return;
    const size_t items = deeper ? unchanged : layerItems_;
    if (wider)
        for (int k = 0; k < 4; ++k) need[k] = k < 2 ? std::min(need[k], layerBox_[k]) : std::max(need[k], layerBox_[k]);
    // Half as wide and high again, so that a popup growing makes it wider only a few times.
    const int mx = (need[2] - need[0]) / 4, my = (need[3] - need[1]) / 4;
    const Box box{std::max(canvas[0], need[0] - mx), std::max(canvas[1], need[1] - my),
                  std::min(canvas[2], need[2] + mx), std::min(canvas[3], need[3] + my)};
    int w = 0, h = 0;
    if (layer_) SDL_QueryTexture(layer_, nullptr, nullptr, &w, &h);
    if (layer_ && (w != box[2] - box[0] || h != box[3] - box[1])) dropLayer();
    if (!layer_) {
        layer_ = SDL_CreateTexture(r_, targetPixels->format->format, SDL_TEXTUREACCESS_TARGET, box[2] - box[0],
                                   box[3] - box[1]);
        if (!layer_) {
            log::Error(std::string("no cached layer: ") + SDL_GetError());
            noLayer_ = true;
            return;
        }
        SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
    }
    std::copy(box.begin(), box.end(), layerBox_);
    if (!drawIntoLayer()) return;
    drawRect(box, 0, items);
    SDL_SetRenderTarget(r_, nullptr);
    layerItems_ = items;
}

// Makes the cached layer the target of the drawing calls, placed so that the target's
// pixels of its box land on it; on failure there is no cached layer from now on.
bool Renderer::drawIntoLayer() {
    if (SDL_SetRenderTarget(r_, layer_) == 0) {
        const SDL_Rect shifted{-layerBox_[0], -layerBox_[1], layerBox_[2], layerBox_[3]};
        SDL_RenderSetViewport(r_, &shifted);
        return true;
    }
    log::Error(std::string("cannot draw the cached layer: ") + SDL_GetError());
    dropLayer();
    noLayer_ = true;
    return false;
}

// The cached layer's items are the same components at the same places in the drawing
// order as when it was drawn (what they draw may have changed).
bool Renderer::layerItemsInPlace() const {
    if (items_.size() < layerItems_) return false;
    for (size_t i = 0; i < layerItems_; ++i) {
        auto s = seen_.find(items_[i].key);
        if (s == seen_.end() || s->second.index != i) return false;
    }
    return true;
}

// Draws again, in the cached layer, the rectangles where its items changed.
void Renderer::patchLayer() {
    std::vector<Box> rects;
    tilesToRects(layerTiles_, rects);
    if (rects.empty() || !drawIntoLayer()) return;
    const size_t held = layerItems_;
    for (const Box& d : rects) drawRect(d, 0, held);
    SDL_SetRenderTarget(r_, nullptr);
}

void Renderer::dropLayer() {
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerItems_ = 0;
}

void Renderer::runOp(const Op& op) {
    ++drawCalls_;
    const SDL_Rect dst{op.dst[0], op.dst[1], op.dst[2], op.dst[3]};
    const SDL_Rect src{op.src[0], op.src[1], op.src[2], op.src[3]};
    switch (op.kind) {
        case Op::Fill:
            if (blendOnTarget(op)) break;
            SDL_SetRenderDrawColor(r_, op.r, op.g, op.b, op.a);
            SDL_RenderFillRect(r_, &dst);
            break;
        case Op::Copy:
            SDL_SetTextureColorMod(op.tex, op.r, op.g, op.b);
            SDL_SetTextureAlphaMod(op.tex, op.a);
            SDL_RenderCopy(r_, op.tex, &src, &dst);
            break;
        case Op::CopyEx: {
            SDL_SetTextureColorMod(op.tex, op.r, op.g, op.b);
            SDL_SetTextureAlphaMod(op.tex, op.a);
            const SDL_Point centre{op.centre[0], op.centre[1]};
            SDL_RenderCopyEx(r_, op.tex, &src, &dst, op.angle, &centre, static_cast<SDL_RendererFlip>(op.flip));
            break;
        }
        case Op::Geometry:
            SDL_SetTextureColorMod(op.tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(op.tex, 255);
            SDL_RenderGeometry(r_, op.tex, vertices_.data() + op.firstVertex, static_cast<int>(op.vertices), nullptr,
                               0);
            break;
    }
}

// A translucent fill drawn straight onto the target, when its pixels can be reached:
// SDL's queued calls are run first, then the fill is blended over what they left, inside
// the rectangle being drawn (the clip drawRect set). False when SDL is to draw it (an opaque fill, the cached
// layer as the target, a pixel format of another kind).
bool Renderer::blendOnTarget(const Op& op) {
    SDL_Surface* s = targetPixels;
    if (!s || op.a == 255 || SDL_GetRenderTarget(r_) != nullptr) return false;
    const std::uint32_t f = s->format->format;
    if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_RGB888) return false;
    if (op.a == 0) return true;  // leaves every pixel as it is
    SDL_Rect clip{0, 0, s->w, s->h};
    if (SDL_RenderIsClipEnabled(r_)) SDL_RenderGetClipRect(r_, &clip);
    const int x0 = std::max({op.dst[0], clip.x, 0}), y0 = std::max({op.dst[1], clip.y, 0});
    const int x1 = std::min({op.dst[0] + op.dst[2], clip.x + clip.w, s->w});
    const int y1 = std::min({op.dst[1] + op.dst[3], clip.y + clip.h, s->h});
    if (x1 <= x0 || y1 <= y0) return true;
    SDL_RenderFlush(r_);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    auto* corner =
        reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + static_cast<long>(y0) * s->pitch) +
        x0;
    BlendFill(corner, s->pitch, x1 - x0, y1 - y0, op.r, op.g, op.b, op.a, f == SDL_PIXELFORMAT_ARGB8888);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return true;
}

// ------------------------------------------------------------------ drawing calls ----

void Renderer::addFill(const int dst[4], Color c) {
    Op op;
    op.kind = Op::Fill;
    op.r = byte(c.r);
    op.g = byte(c.g);
    op.b = byte(c.b);
    op.a = byte(c.a);
    std::memcpy(op.dst, dst, sizeof op.dst);
    op.bounds[0] = dst[0];
    op.bounds[1] = dst[1];
    op.bounds[2] = dst[0] + dst[2];
    op.bounds[3] = dst[1] + dst[3];
    ops_.push_back(op);
}

// `dst` is x, y, w, h with the size of `src`; a rotation (degrees, counter-clockwise)
// turns it about `centre` (relative to dst's corner).
void Renderer::addCopy(SDL_Texture* tex, std::uint64_t picture, const int src[4], const int dst[4], Color c,
                       float rotation, const int centre[2], int flip) {
    if (!tex || dst[2] <= 0 || dst[3] <= 0) return;
    Op op;
    op.kind = (rotation != 0 || flip != SDL_FLIP_NONE) ? Op::CopyEx : Op::Copy;
    op.tex = tex;
    op.picture = picture;
    op.flip = static_cast<std::uint8_t>(flip);
    op.r = byte(c.r);
    op.g = byte(c.g);
    op.b = byte(c.b);
    op.a = byte(c.a);
    std::memcpy(op.src, src, sizeof op.src);
    std::memcpy(op.dst, dst, sizeof op.dst);
    op.bounds[0] = dst[0];
    op.bounds[1] = dst[1];
    op.bounds[2] = dst[0] + dst[2];
    op.bounds[3] = dst[1] + dst[3];
    if (op.kind == Op::CopyEx) {
        op.angle = -rotation;
        op.centre[0] = centre[0];
        op.centre[1] = centre[1];
        if (rotation != 0) {
            // The box around the turned rectangle, with a pixel to spare for the filter.
            const double t = -rotation * M_PI / 180, cs = std::cos(t), sn = std::sin(t);
            const double cx = dst[0] + centre[0], cy = dst[1] + centre[1];
            double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
            for (int k = 0; k < 4; ++k) {
                double px = dst[0] + ((k & 1) ? dst[2] : 0) - cx, py = dst[1] + ((k & 2) ? dst[3] : 0) - cy;
                double qx = cx + px * cs - py * sn, qy = cy + px * sn + py * cs;
                x0 = std::min(x0, qx);
                y0 = std::min(y0, qy);
                x1 = std::max(x1, qx);
                y1 = std::max(y1, qy);
            }
            op.bounds[0] = static_cast<int>(std::floor(x0)) - 2;
            op.bounds[1] = static_cast<int>(std::floor(y0)) - 2;
            op.bounds[2] = static_cast<int>(std::ceil(x1)) + 2;
            op.bounds[3] = static_cast<int>(std::ceil(y1)) + 2;
        }
    }
    ops_.push_back(op);
}

void Renderer::addImage(const Object& o, const Image& img) {
    const Color c = img.color();
    if (c.a <= 0.002f) return;
    const Vec2 ws = o.worldScale();
    float w = o.size().x * ws.x * vp_.scale, h = o.size().y * ws.y * vp_.scale;
    int flip = SDL_FLIP_NONE;
    if (w < 0) {
        w = -w;
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (h < 0) {
        h = -h;
        flip |= SDL_FLIP_VERTICAL;
    }
    if (w < 0.01f || h < 0.01f) return;
    const Vec2 centre = CanvasToPixel(o.worldPosition());

    const SpritePtr sp = img.sprite();
    if (!sp) {
        const int x0 = snap(centre.x - w / 2), x1 = snap(centre.x + w / 2);
        const int y0 = snap(centre.y - h / 2), y1 = snap(centre.y + h / 2);
        if (x1 <= x0 || y1 <= y0) return;
        const float radius = img.cornerRadius * vp_.scale * std::min(std::fabs(ws.x), std::fabs(ws.y));
        const int dst[4] = {x0, y0, x1 - x0, y1 - y0};
        const int src[4] = {0, 0, x1 - x0, y1 - y0};
        const int pivot[2] = {snap(centre.x) - x0, snap(centre.y) - y0};
        const int k = o.rotation != 0 && radius < 0.5f ? 0 : snap(std::min({radius, w / 2, h / 2}));
        if (k < 1 && o.rotation == 0) {
            addFill(dst, c);
            return;
        }
        const int kk = std::min({k, dst[2] / 2, dst[3] / 2});
        if (k >= 1 && byte(c.a) == 255) {
            // An opaque rounded panel: its four corners copied from one small picture of
            // them (a panel of twice the corner's side), the rest filled. The same pixels
            // as the whole panel's picture, which would be as big as the panel.
            if (kk < 1) {
                addFill(dst, c);
                return;
            }
            const SizedKey ck{kPanelSource, 2 * kk, 2 * kk, kk, packed(c)};
            SDL_Texture* corners = panelAt(2 * kk, 2 * kk, kk, ck.tint);
            const std::uint64_t picture = SizedHash{}(ck);
            const int none[2] = {0, 0};
            for (int i = 0; i < 4; ++i) {
                const int from[4] = {(i & 1) ? kk : 0, (i & 2) ? kk : 0, kk, kk};
                const int to[4] = {(i & 1) ? x1 - kk : x0, (i & 2) ? y1 - kk : y0, kk, kk};
                addCopy(corners, picture, from, to, kWhite, 0, none, SDL_FLIP_NONE);
            }
            const int W = dst[2], H = dst[3];
            if (W > 2 * kk) {
                const int top[4] = {x0 + kk, y0, W - 2 * kk, kk}, bottom[4] = {x0 + kk, y1 - kk, W - 2 * kk, kk};
                addFill(top, c);
                addFill(bottom, c);
            }
            if (H > 2 * kk) {
                const int middle[4] = {x0, y0 + kk, W, H - 2 * kk};
                addFill(middle, c);
            }
            return;
        }
        const SizedKey key{kPanelSource, dst[2], dst[3], k, packed(c)};
        addCopy(panelAt(dst[2], dst[3], k, key.tint), SizedHash{}(key), src, dst, kWhite, k > 0 ? 0 : o.rotation, pivot,
                SDL_FLIP_NONE);
        return;
    }
    if (sp->width <= 0 || sp->height <= 0 || sp->pixels.size() < static_cast<size_t>(sp->width * sp->height)) return;
    if (img.preserveAspect) {
        float ar = static_cast<float>(sp->width) / sp->height;
        if (w / h > ar) w = h * ar;
        else h = w / ar;
    }
    const int x0 = snap(centre.x - w / 2), x1 = snap(centre.x + w / 2);
    const int y0 = snap(centre.y - h / 2), y1 = snap(centre.y + h / 2);
    const int W = x1 - x0, H = y1 - y0;
    if (W <= 0 || H <= 0) return;
    const float f = img.fillMethod == Image::Fill::None ? 1.f : std::clamp(img.fillAmount(), 0.f, 1.f);
    if (f <= 0) return;
    int slice = 0;
    if (f >= 1 && o.rotation == 0 && flip == SDL_FLIP_NONE) {
        auto it = slices_.find(sp->uid);
        if (it != slices_.end() || (it = defaultSlices().find(sp->uid)) != defaultSlices().end()) slice = it->second;
    }
    // The tint is baked into the picture, except under a radial fill, which is drawn
    // from the plain one with the colour on its vertices.
    const bool radial = img.fillMethod == Image::Fill::Radial && f < 1;
    const SizedKey key{sp->uid, W, H, slice, radial ? 0xFFFFFFFFu : packed(c)};
    SDL_Texture* tex = spriteAt(sp, W, H, slice, key.tint);
    if (!tex) return;
    const std::uint64_t picture = SizedHash{}(key);
    int dst[4] = {x0, y0, W, H};
    int src[4] = {0, 0, W, H};
    if (radial) {
        // A fan from the centre, starting at the top and going clockwise.
        const float hw = W / 2.f, hh = H / 2.f, cx = x0 + hw, cy = y0 + hh;
        const float end = f * 2 * static_cast<float>(M_PI);
        const float a = std::atan2(hw, hh), pi = static_cast<float>(M_PI);
        std::vector<float> angles{0};
        for (float corner : {a, pi - a, pi + a, 2 * pi - a})
            if (corner < end) angles.push_back(corner);
        angles.push_back(end);
        const SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
        Op op;
        op.kind = Op::Geometry;
        op.tex = tex;
        op.picture = picture;
        op.firstVertex = static_cast<std::uint32_t>(vertices_.size());
        auto vertex = [&](float x, float y) {
            vertices_.push_back(SDL_Vertex{{x, y}, col, {(x - x0) / W, (y - y0) / H}});
        };
        for (size_t i = 1; i < angles.size(); ++i) {
            vertex(cx, cy);
            for (float t : {angles[i - 1], angles[i]}) {
                float dx = std::sin(t), dy = -std::cos(t);
                float s = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                                   std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
                vertex(cx + dx * s, cy + dy * s);
            }
        }
        op.vertices = static_cast<std::uint32_t>(vertices_.size()) - op.firstVertex;
        op.bounds[0] = x0 - 1;
        op.bounds[1] = y0 - 1;
        op.bounds[2] = x1 + 1;
        op.bounds[3] = y1 + 1;
        ops_.push_back(op);
        return;
    }
    if (img.fillMethod == Image::Fill::Horizontal && f < 1) {
        src[2] = dst[2] = std::max(1, snap(W * f));
    } else if (img.fillMethod == Image::Fill::Vertical && f < 1) {
        const int part = std::max(1, snap(H * f));
        src[1] = H - part;
        dst[1] = y0 + H - part;
        src[3] = dst[3] = part;
    }
    const int pivot[2] = {snap(centre.x) - dst[0], snap(centre.y) - dst[1]};
    addCopy(tex, picture, src, dst, kWhite, o.rotation, pivot, flip);
}

void Renderer::addText(const Object& o, const Text& txt) {
    const Color c = txt.color();
    if (txt.text().empty() || c.a <= 0.002f || fontPath_.empty() || !ttfUp_) return;
    const Vec2 ws = o.worldScale();
    const float sy = std::fabs(ws.y), sx = std::fabs(ws.x);
    const TextLines& laid = textLines(txt, txt.text(), o.size());
    if (laid.lines.empty()) return;
    const bool broken =
        laid.lines.size() > 1 + static_cast<size_t>(std::count(txt.text().begin(), txt.text().end(), '\n'));
    // Unbroken lines are drawn at the wanted size and scaled to the laid-out one (as a
    // long translation always was); broken ones at the laid-out size.
    const float target = (broken ? laid.size : laid.wanted) * vp_.scale * sy;
    if (target < 1 || sx < 1e-4f) return;
    const std::string& shown = broken ? laid.joined() : txt.text();
    const int px = quantizeTextSize(target);
    const TextSurface* t = textSurface(shown, px, txt.bold, static_cast<int>(txt.align));
    if (!t) return;
    float k = target / px;
    // (At the plain size an unbroken line only ever shrinks to its label's width, below.)
    if (!broken && laid.wanted > txt.fontSize) k *= laid.size / laid.wanted;
    float tw = t->w * k * (sx / sy), th = t->h * k;
    const Vec2 centre = CanvasToPixel(o.worldPosition());
    const float rw = std::fabs(o.size().x * ws.x) * vp_.scale;
    // What the font draws a little wider than it measured stays inside the label.
    if (rw > 0 && tw > rw) {
        th *= rw / tw;
        tw = rw;
    }
    const int W = std::max(1, snap(tw)), H = std::max(1, snap(th));
    float x = centre.x - W / 2.f;
    if (txt.align == Text::Align::Left) x = centre.x - rw / 2;
    else if (txt.align == Text::Align::Right) x = centre.x + rw / 2 - W;
    const float y = centre.y - H / 2.f;
    const int src[4] = {0, 0, W, H};
    auto blit = [&](float ox, float oy, Color col, float a) {
        const SizedKey key{t->id, W, H, 0, packed(Color{col.r, col.g, col.b, a})};
        SDL_Texture* tex = sized(key, nullptr, [&](SDL_Surface* to) {
            // The line's pixels, white with its coverage, only while this copy is made.
            std::vector<std::uint32_t> px = t->full;
            if (px.empty()) {
                px.resize(t->cover.size());
                for (size_t i = 0; i < px.size(); ++i)
                    px[i] = (static_cast<std::uint32_t>(t->cover[i]) << 24) | 0xFFFFFFu;
            }
            SDL_Surface* from =
                SDL_CreateRGBSurfaceWithFormatFrom(px.data(), t->w, t->h, 32, t->w * 4, SDL_PIXELFORMAT_ARGB8888);
            if (!from) return;
            stretch(from, SDL_Rect{0, 0, t->w, t->h}, to, SDL_Rect{0, 0, W, H});
            SDL_FreeSurface(from);
        });
        const int dst[4] = {snap(x + ox), snap(y + oy), W, H};
        const int pivot[2] = {snap(centre.x) - dst[0], snap(centre.y) - dst[1]};
        addCopy(tex, SizedHash{}(key), src, dst, kWhite, o.rotation, pivot, SDL_FLIP_NONE);
    };
    if (txt.outline.a > 0) {
        // Soft shadow: a few faint copies around a point below the text.
        const float off = std::max(1.f, target * 0.06f), a = txt.outline.a * c.a;
        blit(off * 0.3f, off * 1.1f, txt.outline, a * 0.55f);
        blit(off * 0.3f - off * 0.5f, off * 1.1f, txt.outline, a * 0.25f);
        blit(off * 0.3f + off * 0.5f, off * 1.1f, txt.outline, a * 0.25f);
        blit(off * 0.3f, off * 1.6f, txt.outline, a * 0.25f);
    }
    blit(0, 0, c, c.a);
}

void Renderer::addParticles(const Object& o, const ParticleEffect& fx) {
    if (fx.particles().empty()) return;
    const Vec2 wp = o.worldPosition();
    for (auto& p : fx.particles()) {
        float life = p.maxLife > 0 ? std::clamp(p.life / p.maxLife, 0.f, 1.f) : 0.f;
        float a = p.color.a * life;
        if (a <= 0.002f) continue;
        Vec2 q = CanvasToPixel(wp + p.pos);
        const int s = snap(p.size * vp_.scale);
        if (s < 1) continue;
        Hasher ph;
        ph.add(kParticleSource);
        ph.add(s);
        const int src[4] = {0, 0, s, s};
        const int dst[4] = {snap(q.x - s / 2.f), snap(q.y - s / 2.f), s, s};
        const int pivot[2] = {0, 0};
        addCopy(particleAt(s), ph.done(), src, dst, Color{p.color.r, p.color.g, p.color.b, a}, 0, pivot, SDL_FLIP_NONE);
    }
}

// ------------------------------------------------------------------ caches -----------

size_t Renderer::SizedHash::operator()(const SizedKey& k) const {
    Hasher h;
    h.add(k.source);
    h.add(k.w);
    h.add(k.h);
    h.add(k.extra);
    h.add(k.tint);
    return static_cast<size_t>(h.done());
}

SDL_Texture* Renderer::sized(const SizedKey& key, const SpritePtr& sprite,
                             const std::function<void(SDL_Surface*)>& paint) {
    auto it = sized_.find(key);
    if (it != sized_.end()) {
        it->second.used = frames_;
        return it->second.tex;
    }
    // Painted straight into the texture's own pixels: no second copy of a picture that
    // may be as big as the window.
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, key.w, key.h);
    void* pixels = nullptr;
    int pitch = 0;
    if (!t || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        log::Error(std::string("no texture for a picture: ") + SDL_GetError());
        if (t) SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, key.w, key.h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        log::Error(std::string("no surface for a picture: ") + SDL_GetError());
        SDL_UnlockTexture(t);
        SDL_DestroyTexture(t);
        return nullptr;
    }
    for (int y = 0; y < key.h; ++y)
        std::memset(static_cast<std::uint8_t*>(pixels) + static_cast<size_t>(y) * pitch, 0,
                    static_cast<size_t>(key.w) * 4);
    paint(s);
    if (key.tint != 0xFFFFFFFFu) {
        // The same products as a copy with colour and alpha modulation, by table.
        std::uint32_t lut[4][256];
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t k = (key.tint >> (8 * c)) & 255;
            for (std::uint32_t v = 0; v < 256; ++v) lut[c][v] = (v * k / 255) << (8 * c);
        }
        for (int y = 0; y < key.h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                         static_cast<size_t>(y) * s->pitch);
            for (int x = 0; x < key.w; ++x) {
                const std::uint32_t p = row[x];
                row[x] = lut[3][p >> 24] | lut[2][(p >> 16) & 255] | lut[1][(p >> 8) & 255] | lut[0][p & 255];
            }
        }
    }
    SDL_FreeSurface(s);
    SDL_UnlockTexture(t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // A picture that changes its size or tint from one drawing to the next (a popup
    // growing, a label fading) lets its earlier copies go now, not after the drawing.
    for (auto it = sized_.begin(); it != sized_.end();) {
        if (it->first.source == key.source && it->second.used < frames_) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            sizedBytes_ -= it->second.bytes;
            it = sized_.erase(it);
        } else {
            ++it;
        }
    }
    Sized& e = sized_[key];
    e.tex = t;
    e.sprite = sprite;
    e.fromSprite = sprite != nullptr;
    e.used = frames_;
    e.bytes = static_cast<size_t>(key.w) * static_cast<size_t>(key.h) * 4;
    sizedBytes_ += e.bytes;
    return t;
}

// The sprite at w by h pixels; as a nine-slice when `slice` > 0: corners of `slice`
// sprite pixels stay unstretched (scaled by the smaller of the two stretch factors),
// edges and middle stretch.
SDL_Texture* Renderer::spriteAt(const SpritePtr& sp, int w, int h, int slice, std::uint32_t tint) {
    return sized(SizedKey{sp->uid, w, h, slice, tint}, sp, [&](SDL_Surface* to) {
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(sp->pixels.data()), sp->width,
                                                               sp->height, 32, sp->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!from) return;
        if (slice <= 0) {
            stretch(from, SDL_Rect{0, 0, sp->width, sp->height}, to, SDL_Rect{0, 0, w, h});
        } else {
            const int bs = std::min({slice, (sp->width - 1) / 2, (sp->height - 1) / 2});
            const float k = std::min(static_cast<float>(w) / sp->width, static_cast<float>(h) / sp->height);
            const float b = std::min({bs * k, w / 2.f, h / 2.f});
            const int sx[4] = {0, bs, sp->width - bs, sp->width};
            const int sy[4] = {0, bs, sp->height - bs, sp->height};
            const int dx[4] = {0, snap(b), snap(w - b), w};
            const int dy[4] = {0, snap(b), snap(h - b), h};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    stretch(from, SDL_Rect{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]}, to,
                            SDL_Rect{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]});
        }
        SDL_FreeSurface(from);
    });
}

// A white panel of w by h with corners rounded by `radius` pixels (0: square).
SDL_Texture* Renderer::panelAt(int w, int h, int radius, std::uint32_t tint) {
    return sized(SizedKey{kPanelSource, w, h, radius, tint}, nullptr, [&](SDL_Surface* to) {
        SDL_FillRect(to, nullptr, 0xFFFFFFFFu);
        if (radius < 1 || !circle_) return;
        const int R = circle_->w / 2, k = std::min({radius, w / 2, h / 2});
        const SDL_Rect q[4] = {{0, 0, R, R}, {R, 0, R, R}, {0, R, R, R}, {R, R, R, R}};
        const SDL_Rect d[4] = {{0, 0, k, k}, {w - k, 0, k, k}, {0, h - k, k, k}, {w - k, h - k, k, k}};
        for (int i = 0; i < 4; ++i) stretch(circle_, q[i], to, d[i]);
    });
}

SDL_Texture* Renderer::particleAt(int size) {
    return sized(SizedKey{kParticleSource, size, size, 0}, nullptr, [&](SDL_Surface* to) {
        if (particle_) stretch(particle_, SDL_Rect{0, 0, particle_->w, particle_->h}, to, SDL_Rect{0, 0, size, size});
    });
}

// What the screen shows is kept, and little else: pictures and lines of text not needed
// for a second of drawings go, and the pictures of sprites that are gone; above the
// budget (two targets' worth of pixels), every picture the last drawing did not need.
void Renderer::purge() {
    const size_t budget =
        std::max<size_t>(4u << 20, static_cast<size_t>(vp_.width) * static_cast<size_t>(vp_.height) * 8);
    constexpr long kKeepFrames = 60;
    const bool over = sizedBytes_ > budget;
    if (!over && frames_ % 60 != 0) return;
    for (auto it = sized_.begin(); it != sized_.end();) {
        Sized& e = it->second;
        const bool spriteGone = e.fromSprite && e.sprite.expired();
        if (spriteGone || frames_ - e.used > kKeepFrames || (over && e.used < frames_ - 1)) {
            if (e.tex) SDL_DestroyTexture(e.tex);
            sizedBytes_ -= e.bytes;
            it = sized_.erase(it);
        } else {
            ++it;
        }
    }
    if (frames_ % 60 != 0) return;
    for (auto it = textLru_.end(); it != textLru_.begin();) {
        --it;
        auto t = text_.find(*it);
        if (frames_ - t->second.used <= kKeepFrames) break;  // the rest were shown later
        text_.erase(t);
        it = textLru_.erase(it);
    }
}

size_t Renderer::textCacheBytes() const {
    size_t n = 0;
    for (auto& [k, t] : text_) n += t.bytes();
    return n;
}

namespace {
// Opens the font file at `size`. On a page each face reads the file from a copy in memory,
// made once: FreeType reads a face's tables and then every glyph's outline in many small
// reads, each of which would otherwise be a call into the page's file system (a good
// part of the time a start spent in the font). The desktop reads the file itself.
TTF_Font* openFont(const std::string& path, int size) {
#if defined(__EMSCRIPTEN__)
    static std::mutex m;
    static auto* files = new std::map<std::string, std::string>;  // kept: open faces read it
    const std::string* bytes = nullptr;
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = files->find(path);
        if (it == files->end()) {
            std::string read, why;
            if (files::ReadFileBounded(path, 64u << 20, read, why) == files::ReadFault::None)
                it = files->emplace(path, std::move(read)).first;
        }
        if (it != files->end()) bytes = &it->second;
    }
    if (bytes) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        if (rw) return TTF_OpenFontRW(rw, 1, size);
    }
#endif
    return TTF_OpenFont(path.c_str(), size);  // names the fault itself
}
}  // namespace

_TTF_Font* Renderer::font(bool bold) {
    TTF_Font*& f = bold ? fontBold_ : fontRegular_;
    if (!f) {
        f = openFont(bold ? boldPath_ : fontPath_, 48);
        if (!f && !fontWarned_) {
            fontWarned_ = true;
            log::Error(std::string("cannot open font: ") + TTF_GetError());
        }
    }
    return f;
}

TextMetrics Renderer::FontMetrics() {
    static TTF_Font* fonts[2] = {nullptr, nullptr};
    static bool tried = false;
    if (!tried) {
        tried = true;
        // An initialisation of its own, never ended: a renderer's TTF_Quit leaves these open.
        if (TTF_Init() == 0)
            for (int bold = 0; bold < 2; ++bold) fonts[bold] = openFont(FontFile(bold), 100);
    }
    TextMetrics m;
    if (!fonts[0] || !fonts[1]) return m;
    m.width = [](const std::string& line, bool bold) {
        int w = 0, h = 0;
        if (!line.empty()) TTF_SizeUTF8(fonts[bold ? 1 : 0], line.c_str(), &w, &h);
        return static_cast<float>(w);
    };
    m.lineSkip = [](bool bold) { return static_cast<float>(TTF_FontLineSkip(fonts[bold ? 1 : 0])); };
    return m;
}

bool Renderer::LinesKey::operator<(const LinesKey& o) const {
    return std::tie(fontSize, wanted, w, h, maxLines, bold, text) <
           std::tie(o.fontSize, o.wanted, o.w, o.h, o.maxLines, o.bold, o.text);
}

const TextLines& Renderer::textLines(const Text& t, const std::string& s, Vec2 box) {
    LinesKey key{s, t.wantedSize(), box.x, box.y, t.fontSize, t.maxLines, t.bold};
    auto it = lines_.find(key);
    if (it != lines_.end()) return it->second;
    if (lines_.size() > 1024) lines_.clear();
    static const TextMetrics m = FontMetrics();
    if (!m.width) {
        static const TextLines none;
        return none;
    }
    return lines_.emplace(std::move(key), LayOutText(t, s, box, m)).first->second;
}

const Renderer::TextSurface* Renderer::textSurface(const std::string& s, int px, bool bold, int align) {
    TextKey key{s, px, bold, align};
    auto it = text_.find(key);
    if (it != text_.end()) {
        textLru_.splice(textLru_.begin(), textLru_, it->second.lru);
        it->second.used = frames_;
        return &it->second;
    }
    TTF_Font* f = font(bold);
    if (!f) return nullptr;
    TTF_SetFontSize(f, px);
    TTF_SetFontWrappedAlign(f, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                               : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                            : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!rendered) return nullptr;
    SDL_Surface* surf = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surf || surf->w <= 0 || surf->h <= 0) {
        if (surf) SDL_FreeSurface(surf);
        return nullptr;
    }
    TextSurface tt;
    tt.w = surf->w;
    tt.h = surf->h;
    const size_t n = static_cast<size_t>(tt.w) * static_cast<size_t>(tt.h);
    tt.cover.resize(n);
    bool white = true;
    for (int y = 0; y < tt.h && white; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surf->pixels) +
                                                                 static_cast<size_t>(y) * surf->pitch);
        for (int x = 0; x < tt.w; ++x) {
            if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                white = false;
                break;
            }
            tt.cover[static_cast<size_t>(y) * tt.w + x] = static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    if (!white) {
        std::vector<std::uint8_t>().swap(tt.cover);
        tt.full.resize(n);
        for (int y = 0; y < tt.h; ++y)
            std::memcpy(&tt.full[static_cast<size_t>(y) * tt.w],
                        static_cast<const std::uint8_t*>(surf->pixels) + static_cast<size_t>(y) * surf->pitch,
                        static_cast<size_t>(tt.w) * 4);
    }
    SDL_FreeSurface(surf);
    tt.used = frames_;
    Hasher h;
    h.bytes(s.data(), s.size());
    h.add(px);
    h.add(bold);
    h.add(align);
    tt.id = h.done() | (1ull << 63);  // far from sprite uids and the built-in pictures
    textLru_.push_front(key);
    tt.lru = textLru_.begin();
    auto& slot = text_[key] = std::move(tt);
    while (textLru_.size() > std::max<size_t>(1, textCacheCapacity)) {
        auto old = text_.find(textLru_.back());
        text_.erase(old);
        textLru_.pop_back();
    }
    return &slot;
}

// ------------------------------------------------------------------ read back --------

bool Renderer::ReadPixels(std::vector<std::uint32_t>& out, int& w, int& h) {
    if (SDL_GetRendererOutputSize(r_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    out.assign(static_cast<size_t>(w * h), 0);
    if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0) {
        log::Error(std::string("SDL_RenderReadPixels failed: ") + SDL_GetError());
        return false;
    }
    for (auto& p : out) p |= 0xFF000000u;
    return true;
}

namespace {
using SavePngFn = int (*)(SDL_Surface*, SDL_RWops*, int);
// The PNG writer. On the desktop SDL_image, with the image libraries it brings, is opened
// by the first picture saved rather than at start; null, with the reason, without it.
SavePngFn pngWriter(std::string& why) {
#if defined(__EMSCRIPTEN__)
    (void)why;
    return &IMG_SavePNG_RW;
#else
    static SavePngFn fn = nullptr;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* file = "libSDL2_image-2.0.so.0";
        if (void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
            fn = reinterpret_cast<SavePngFn>(dlsym(lib, "IMG_SavePNG_RW"));
            if (!fn) error = std::string("cannot use SDL_image from ") + file + " (it has no IMG_SavePNG_RW)";
        } else {
            const char* e = dlerror();
            error = std::string("cannot load SDL_image (") + (e ? e : file) + ")";
        }
    }
    why = error;
    return fn;
#endif
}
}  // namespace

bool Renderer::SavePNG(const std::string& file) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!ReadPixels(px, w, h)) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    // The PNG is made in memory and written with every failure seen: the image library
    // does not notice a disk that refuses its bytes.
    std::string png, why;
    const SavePngFn savePng = pngWriter(why);
    if (!savePng) {
        log::Error("cannot write " + file + ": " + why);
        SDL_FreeSurface(s);
        return false;
    }
    SDL_RWops* rw = SDL_AllocRW();
    bool ok = rw != nullptr;
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = &png;
        rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
        rw->seek = [](SDL_RWops* c, Sint64, int) -> Sint64 {
            return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
        };
        rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t num) -> size_t {
            static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(p), size * num);
            return num;
        };
        rw->close = [](SDL_RWops* c) -> int {
            SDL_FreeRW(c);
            return 0;
        };
        ok = savePng(s, rw, /*freedst=*/1) == 0;
        if (!ok) log::Error("cannot write " + file + ": " + SDL_GetError());
    }
    SDL_FreeSurface(s);
    std::string err;
    if (ok && !files::WriteOutput(file, png, err)) {
        log::Error(err);
        ok = false;
    }
    return ok;
}

}  // namespace eng::sdl
