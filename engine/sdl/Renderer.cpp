// Scene drawing on SDL_Renderer. Sprite textures are cached by sprite uid and dropped
// once their sprite is gone; text textures are rendered white and tinted at draw time,
// cached by (string, pixel size, weight, alignment) with a least-recently-used cap.
#include "engine/sdl/Renderer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/res.hpp"

namespace eng::sdl {

namespace {

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

// A private fontconfig configuration, released after the look-up, so that nothing of
// fontconfig stays behind and the process-wide configuration is left alone.
std::string matchFont(const char* pattern) {
    std::string path;
    FcConfig* cfg = FcInitLoadConfigAndFonts();
    if (!cfg) return path;
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
        FcConfigSubstitute(cfg, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        if (FcPattern* m = FcFontMatch(cfg, pat, &res)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) path = reinterpret_cast<char*>(file);
            FcPatternDestroy(m);
        }
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(cfg);
    return path;
}

// Text is rendered at a few pixel sizes only (about 6% apart) and stretched to the exact
// size, so that a label growing in a tween does not render a new texture every frame.
std::unordered_map<std::uint64_t, int>& defaultSlices() {
    static std::unordered_map<std::uint64_t, int> m;
    return m;
}

int quantizeTextSize(float px) {
    if (px <= 24) return std::max(1, static_cast<int>(std::lround(px)));
    const float step = std::log(1.06f);
    return static_cast<int>(std::lround(std::exp(std::round(std::log(px) / step) * step)));
}

// A white antialiased picture made from a coverage function, for the built-in textures.
template <class F>
std::vector<std::uint32_t> whiteMask(int w, int h, F coverage) {
    std::vector<std::uint32_t> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.f, 1.f);
            px[static_cast<size_t>(y * w + x)] = (static_cast<std::uint32_t>(std::lround(c * 255)) << 24) | 0xFFFFFFu;
        }
    return px;
}

}  // namespace

bool Renderer::TextKey::operator<(const TextKey& o) const {
    if (px != o.px) return px < o.px;
    if (bold != o.bold) return bold < o.bold;
    if (align != o.align) return align < o.align;
    return text < o.text;
}

Renderer::Renderer(SDL_Renderer* target) : r_(target) {
    if (TTF_Init() == 0) ttfUp_ = true;
    else log::Error(std::string("text disabled: TTF_Init failed: ") + TTF_GetError());
    static const std::string regular = matchFont("DejaVu Sans");
    static const std::string bold = matchFont("DejaVu Sans:bold");
    fontPath_ = regular;
    boldPath_ = bold.empty() ? regular : bold;
    if (fontPath_.empty()) log::Error("text disabled: fontconfig found no \"DejaVu Sans\"");

    const int R = 64;
    auto disc = whiteMask(2 * R, 2 * R, [&](float x, float y) { return R - std::hypot(x - R, y - R) + 0.5f; });
    circle_ = makeTexture(2 * R, 2 * R, disc.data());
    const int P = 32;
    auto sq = whiteMask(P, P, [&](float x, float y) {
        float qx = std::fabs(x - P / 2.f) - (P / 2.f - 1 - 7), qy = std::fabs(y - P / 2.f) - (P / 2.f - 1 - 7);
        float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - 7;
        return 0.5f - d;
    });
    particle_ = makeTexture(P, P, sq.data());
    std::vector<std::uint32_t> white(16, 0xFFFFFFFFu);
    white_ = makeTexture(4, 4, white.data());
}

Renderer::~Renderer() {
    for (auto& [uid, t] : sprites_) SDL_DestroyTexture(t.tex);
    for (auto& [k, t] : text_) SDL_DestroyTexture(t.tex);
    if (circle_) SDL_DestroyTexture(circle_);
    if (particle_) SDL_DestroyTexture(particle_);
    if (white_) SDL_DestroyTexture(white_);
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
    auto uid = res::LoadSprite(path)->uid;
    if (border > 0) defaultSlices()[uid] = border;
    else defaultSlices().erase(uid);
}
void Renderer::SetNineSlice(std::uint64_t uid, int border) {
    if (border > 0) slices_[uid] = border;
    else slices_.erase(uid);
}

// ------------------------------------------------------------------ frame ------------

void Renderer::Draw(const Scene& scene) {
    vp_ = viewport();
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, byte(letterboxColor.r), byte(letterboxColor.g), byte(letterboxColor.b), 255);
    SDL_RenderClear(r_);
    SDL_Rect canvas{static_cast<int>(std::lround(vp_.x)), static_cast<int>(std::lround(vp_.y)),
                    static_cast<int>(std::lround(kCanvasWidth * vp_.scale)),
                    static_cast<int>(std::lround(kCanvasHeight * vp_.scale))};
    SDL_SetRenderDrawColor(r_, byte(clearColor.r), byte(clearColor.g), byte(clearColor.b), 255);
    SDL_RenderFillRect(r_, &canvas);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(r_, &canvas);
    for (auto& root : scene.roots()) drawObject(*root);
    SDL_RenderSetClipRect(r_, nullptr);
    if (++frames_ % 300 == 0) purgeSprites();
}

void Renderer::drawObject(const Object& o) {
    if (!o.activeSelf() || o.destroyed()) return;
    for (auto& c : o.components()) {
        if (auto* img = dynamic_cast<const Image*>(c.get())) drawImage(o, *img);
        else if (auto* txt = dynamic_cast<const Text*>(c.get())) drawText(o, *txt);
        else if (auto* fx = dynamic_cast<const ParticleEffect*>(c.get())) drawParticles(o, *fx);
    }
    for (auto& ch : o.children()) drawObject(*ch);
}

void Renderer::drawImage(const Object& o, const Image& img) {
    const Color c = img.color();
    if (c.a <= 0.002f) return;
    const Vec2 ws = o.worldScale();
    float w = o.size().x * ws.x * vp_.scale, h = o.size().y * ws.y * vp_.scale;
    int flip = SDL_FLIP_NONE;
    if (w < 0) { w = -w; flip |= SDL_FLIP_HORIZONTAL; }
    if (h < 0) { h = -h; flip |= SDL_FLIP_VERTICAL; }
    if (w < 0.01f || h < 0.01f) return;
    const Vec2 centre = CanvasToPixel(o.worldPosition());

    const SpritePtr sp = img.sprite();
    if (!sp) {
        SDL_FRect r{centre.x - w / 2, centre.y - h / 2, w, h};
        float radius = img.cornerRadius * vp_.scale * std::min(std::fabs(ws.x), std::fabs(ws.y));
        if (o.rotation != 0 && radius < 0.5f) {
            SDL_SetTextureColorMod(white_, byte(c.r), byte(c.g), byte(c.b));
            SDL_SetTextureAlphaMod(white_, byte(c.a));
            SDL_RenderCopyExF(r_, white_, nullptr, &r, -o.rotation, nullptr, SDL_FLIP_NONE);
        } else {
            fillRounded(r, radius, c);
        }
        return;
    }
    SDL_Texture* tex = spriteTexture(sp);
    if (!tex) return;
    if (img.preserveAspect && sp->width > 0 && sp->height > 0) {
        float ar = static_cast<float>(sp->width) / sp->height;
        if (w / h > ar) w = h * ar;
        else h = w / ar;
    }
    SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    float f = img.fillMethod == Image::Fill::None ? 1.f : std::clamp(img.fillAmount(), 0.f, 1.f);
    if (f <= 0) return;
    if (img.fillMethod == Image::Fill::Radial && f < 1) {
        drawRadial(tex, dst, f, c);
        return;
    }
    SDL_SetTextureColorMod(tex, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(tex, byte(c.a));
    if (f >= 1 && o.rotation == 0 && flip == SDL_FLIP_NONE) {
        auto it = slices_.find(sp->uid);
        if (it != slices_.end() || (it = defaultSlices().find(sp->uid)) != defaultSlices().end()) {
            drawNineSlice(tex, *sp, it->second, dst);
            return;
        }
    }
    SDL_Rect src{0, 0, sp->width, sp->height};
    if (img.fillMethod == Image::Fill::Horizontal && f < 1) {
        src.w = std::max(1, static_cast<int>(std::lround(sp->width * f)));
        dst.w = w * f;
    } else if (img.fillMethod == Image::Fill::Vertical && f < 1) {
        src.h = std::max(1, static_cast<int>(std::lround(sp->height * f)));
        src.y = sp->height - src.h;
        dst.y += h * (1 - f);
        dst.h = h * f;
    }
    SDL_FPoint pivot{centre.x - dst.x, centre.y - dst.y};
    SDL_RenderCopyExF(r_, tex, &src, &dst, -o.rotation, &pivot, static_cast<SDL_RendererFlip>(flip));
}

// Edges are snapped to whole pixels so that the pieces meet without seams.
void Renderer::fillRounded(const SDL_FRect& r, float radius, Color c) {
    SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    const int x0 = static_cast<int>(std::lround(r.x)), x1 = static_cast<int>(std::lround(r.x + r.w));
    const int y0 = static_cast<int>(std::lround(r.y)), y1 = static_cast<int>(std::lround(r.y + r.h));
    const int k = static_cast<int>(std::lround(std::min({radius, r.w / 2, r.h / 2})));
    if (x1 <= x0 || y1 <= y0) return;
    if (k < 1) {
        SDL_Rect whole{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderFillRect(r_, &whole);
        return;
    }
    SDL_Rect mid{x0 + k, y0, x1 - x0 - 2 * k, y1 - y0};
    SDL_Rect left{x0, y0 + k, k, y1 - y0 - 2 * k};
    SDL_Rect right{x1 - k, y0 + k, k, y1 - y0 - 2 * k};
    if (mid.w > 0) SDL_RenderFillRect(r_, &mid);
    if (left.h > 0) {
        SDL_RenderFillRect(r_, &left);
        SDL_RenderFillRect(r_, &right);
    }
    SDL_SetTextureColorMod(circle_, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(circle_, byte(c.a));
    const int R = 64;
    const SDL_Rect q[4] = {{0, 0, R, R}, {R, 0, R, R}, {0, R, R, R}, {R, R, R, R}};
    const SDL_Rect d[4] = {{x0, y0, k, k}, {x1 - k, y0, k, k}, {x0, y1 - k, k, k}, {x1 - k, y1 - k, k, k}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopy(r_, circle_, &q[i], &d[i]);
}

void Renderer::drawNineSlice(SDL_Texture* tex, const Sprite& s, int border, const SDL_FRect& dst) {
    const int bs = std::min({border, (s.width - 1) / 2, (s.height - 1) / 2});
    float k = std::min(dst.w / s.width, dst.h / s.height);
    float b = std::min({bs * k, dst.w / 2, dst.h / 2});
    const int sx[4] = {0, bs, s.width - bs, s.width};
    const int sy[4] = {0, bs, s.height - bs, s.height};
    auto snap = [](float v) { return static_cast<int>(std::lround(v)); };
    const int dx[4] = {snap(dst.x), snap(dst.x + b), snap(dst.x + dst.w - b), snap(dst.x + dst.w)};
    const int dy[4] = {snap(dst.y), snap(dst.y + b), snap(dst.y + dst.h - b), snap(dst.y + dst.h)};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SDL_Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            SDL_Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            SDL_RenderCopy(r_, tex, &src, &d);
        }
}

// Radial fill: a fan from the centre, starting at the top and going clockwise.
void Renderer::drawRadial(SDL_Texture* tex, const SDL_FRect& dst, float amount, Color c) {
    const float hw = dst.w / 2, hh = dst.h / 2, cx = dst.x + hw, cy = dst.y + hh;
    const float end = amount * 2 * static_cast<float>(M_PI);
    const float a = std::atan2(hw, hh), pi = static_cast<float>(M_PI);
    std::vector<float> angles{0};
    for (float corner : {a, pi - a, pi + a, 2 * pi - a})
        if (corner < end) angles.push_back(corner);
    angles.push_back(end);
    const SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    auto vertex = [&](float x, float y) {
        return SDL_Vertex{{x, y}, col, {(x - dst.x) / dst.w, (y - dst.y) / dst.h}};
    };
    std::vector<SDL_Vertex> v;
    for (size_t i = 1; i < angles.size(); ++i) {
        v.push_back(vertex(cx, cy));
        for (float t : {angles[i - 1], angles[i]}) {
            float dx = std::sin(t), dy = -std::cos(t);
            float s = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
            v.push_back(vertex(cx + dx * s, cy + dy * s));
        }
    }
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(r_, tex, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

void Renderer::drawText(const Object& o, const Text& txt) {
    const Color c = txt.color();
    if (txt.text().empty() || c.a <= 0.002f || fontPath_.empty() || !ttfUp_) return;
    const Vec2 ws = o.worldScale();
    const float sy = std::fabs(ws.y), sx = std::fabs(ws.x);
    const float target = txt.fontSize * vp_.scale * sy;
    if (target < 1 || sx < 1e-4f) return;
    const int px = quantizeTextSize(target);
    const TextTex* t = textTexture(txt.text(), px, txt.bold, static_cast<int>(txt.align));
    if (!t) return;
    const float k = target / px;
    float tw = t->w * k * (sx / sy), th = t->h * k;
    const Vec2 centre = CanvasToPixel(o.worldPosition());
    const float rw = std::fabs(o.size().x * ws.x) * vp_.scale;
    // A text wider than its label (a longer translation) is drawn smaller to fit.
    if (rw > 0 && tw > rw) {
        th *= rw / tw;
        tw = rw;
    }
    float x = centre.x - tw / 2;
    if (txt.align == Text::Align::Left) x = centre.x - rw / 2;
    else if (txt.align == Text::Align::Right) x = centre.x + rw / 2 - tw;
    const float y = centre.y - th / 2;
    auto blit = [&](float ox, float oy, Color col, float a) {
        SDL_FRect d{x + ox, y + oy, tw, th};
        SDL_FPoint pivot{centre.x - d.x, centre.y - d.y};
        SDL_SetTextureColorMod(t->tex, byte(col.r), byte(col.g), byte(col.b));
        SDL_SetTextureAlphaMod(t->tex, byte(a));
        SDL_RenderCopyExF(r_, t->tex, nullptr, &d, -o.rotation, &pivot, SDL_FLIP_NONE);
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

void Renderer::drawParticles(const Object& o, const ParticleEffect& fx) {
    if (fx.particles().empty()) return;
    const Vec2 wp = o.worldPosition();
    for (auto& p : fx.particles()) {
        float life = p.maxLife > 0 ? std::clamp(p.life / p.maxLife, 0.f, 1.f) : 0.f;
        float a = p.color.a * life;
        if (a <= 0.002f) continue;
        Vec2 q = CanvasToPixel(wp + p.pos);
        float s = p.size * vp_.scale;
        SDL_FRect d{q.x - s / 2, q.y - s / 2, s, s};
        SDL_SetTextureColorMod(particle_, byte(p.color.r), byte(p.color.g), byte(p.color.b));
        SDL_SetTextureAlphaMod(particle_, byte(a));
        SDL_RenderCopyF(r_, particle_, nullptr, &d);
    }
}

// ------------------------------------------------------------------ caches -----------

SDL_Texture* Renderer::makeTexture(int w, int h, const std::uint32_t* pixels) {
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        log::Error(std::string("SDL_CreateTexture failed: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SDL_Texture* Renderer::spriteTexture(const SpritePtr& s) {
    auto it = sprites_.find(s->uid);
    if (it != sprites_.end()) return it->second.tex;
    if (s->width <= 0 || s->height <= 0 || s->pixels.size() < static_cast<size_t>(s->width * s->height)) {
        log::Error("sprite \"" + s->name + "\" has no pixels");
        sprites_[s->uid] = {s, nullptr};
        return nullptr;
    }
    SDL_Texture* t = makeTexture(s->width, s->height, s->pixels.data());
    sprites_[s->uid] = {s, t};
    return t;
}

void Renderer::purgeSprites() {
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (it->second.sprite.expired()) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            slices_.erase(it->first);
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
}

_TTF_Font* Renderer::font(bool bold) {
    TTF_Font*& f = bold ? fontBold_ : fontRegular_;
    if (!f) {
        f = TTF_OpenFont((bold ? boldPath_ : fontPath_).c_str(), 48);
        if (!f && !fontWarned_) {
            fontWarned_ = true;
            log::Error(std::string("cannot open font: ") + TTF_GetError());
        }
    }
    return f;
}

const Renderer::TextTex* Renderer::textTexture(const std::string& s, int px, bool bold, int align) {
    TextKey key{s, px, bold, align};
    auto it = text_.find(key);
    if (it != text_.end()) {
        textLru_.splice(textLru_.begin(), textLru_, it->second.lru);
        return &it->second;
    }
    TTF_Font* f = font(bold);
    if (!f) return nullptr;
    TTF_SetFontSize(f, px);
    TTF_SetFontWrappedAlign(f, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!surf) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r_, surf);
    TextTex tt;
    tt.w = surf->w;
    tt.h = surf->h;
    SDL_FreeSurface(surf);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    tt.tex = tex;
    textLru_.push_front(key);
    tt.lru = textLru_.begin();
    auto& slot = text_[key] = tt;
    while (textLru_.size() > std::max<size_t>(1, textCacheCapacity)) {
        auto old = text_.find(textLru_.back());
        SDL_DestroyTexture(old->second.tex);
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

bool Renderer::SavePNG(const std::string& file) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!ReadPixels(px, w, h)) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    // The PNG is made in memory and written with every failure seen: the image library
    // does not notice a disk that refuses its bytes.
    std::string png;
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
        ok = IMG_SavePNG_RW(s, rw, /*freedst=*/1) == 0;
        if (!ok) log::Error("cannot write " + file + ": " + IMG_GetError());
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
