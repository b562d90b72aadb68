// Draws a scene into an SDL_Renderer: the 1080x1920 portrait canvas scaled to fit the
// target, letterboxed when the aspect differs, objects in tree order, hidden ones
// skipped. Images (sprites with tint, fill, aspect, rotation, nine-slices; or plain
// rounded panels), text labels through SDL_ttf with DejaVu Sans found by fontconfig,
// and particle bursts. A parent's alpha does not fade its children.
// Limits: rotation is the object's own (parents' rotations are not combined); rounded
// plain panels ignore rotation; radial fill starts at the top, runs clockwise and
// ignores rotation; text wraps only at "\n" and is centred vertically in its rect.
// Works on a window renderer and on a software renderer over an SDL_Surface (no video
// subsystem needed). Depends on SDL2, SDL2_ttf, SDL2_image, fontconfig.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/components.hpp"
#include "engine/scene.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;
struct _TTF_Font;

namespace eng::sdl {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* target);  // not owned; must outlive this object
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears and draws the whole scene; the caller presents.
    void Draw(const Scene& scene);
    // Reads back what was drawn and writes it as a PNG. False (with a log line) on failure.
    bool SavePNG(const std::string& file);
    // The drawn pixels as 0xAARRGGBB, row-major, top row first.
    bool ReadPixels(std::vector<std::uint32_t>& out, int& w, int& h);

    Color clearColor{0.043f, 0.07f, 0.22f, 1};  // the canvas behind everything
    Color letterboxColor{0, 0, 0, 1};           // the bars outside the canvas

    // Sprites drawn as nine-slices: corners of `border` sprite pixels stay unstretched
    // (scaled by the smaller of the two stretch factors), edges and middle stretch.
    void SetNineSlice(const std::string& spritePath, int border);
    void SetNineSlice(std::uint64_t spriteUid, int border);
    // The same for every renderer of the process (window and offscreen canvases alike);
    // a renderer's own setting wins.
    static void SetDefaultNineSlice(const std::string& spritePath, int border);

    // Where the canvas lands on the target: top-left corner in pixels and pixels per
    // layout unit.
    struct Viewport {
        float x = 0, y = 0, scale = 1;
        int width = 0, height = 0;  // the target's size
    };
    Viewport viewport() const;
    // Layout point (origin at the canvas centre, y up) to target pixels (y down).
    Vec2 CanvasToPixel(Vec2 layout) const;

    size_t textCacheSize() const { return textLru_.size(); }
    size_t textCacheCapacity = 256;
    bool fontAvailable() const { return fontPath_.size() > 0; }

private:
    struct TextKey {
        std::string text;
        int px;
        bool bold;
        int align;
        bool operator<(const TextKey& o) const;
    };
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        std::list<TextKey>::iterator lru;
    };
    struct SpriteTex {
        std::weak_ptr<const Sprite> sprite;
        SDL_Texture* tex = nullptr;
    };

    void drawObject(const Object& o);
    void drawImage(const Object& o, const Image& img);
    void drawText(const Object& o, const Text& txt);
    void drawParticles(const Object& o, const ParticleEffect& fx);
    void fillRounded(const SDL_FRect& r, float radius, Color c);
    void drawNineSlice(SDL_Texture* tex, const Sprite& s, int border, const SDL_FRect& dst);
    void drawRadial(SDL_Texture* tex, const SDL_FRect& dst, float amount, Color c);
    SDL_Texture* spriteTexture(const SpritePtr& s);
    SDL_Texture* makeTexture(int w, int h, const std::uint32_t* pixels);
    const TextTex* textTexture(const std::string& s, int px, bool bold, int align);
    _TTF_Font* font(bool bold);
    void purgeSprites();

    SDL_Renderer* r_;
    Viewport vp_;
    std::unordered_map<std::uint64_t, SpriteTex> sprites_;
    std::unordered_map<std::uint64_t, int> slices_;
    std::map<TextKey, TextTex> text_;
    std::list<TextKey> textLru_;  // most recent first
    SDL_Texture* circle_ = nullptr;    // white disc for rounded corners
    SDL_Texture* particle_ = nullptr;  // white rounded square
    SDL_Texture* white_ = nullptr;
    std::string fontPath_, boldPath_;
    _TTF_Font* fontRegular_ = nullptr;
    _TTF_Font* fontBold_ = nullptr;
    bool ttfUp_ = false;
    bool fontWarned_ = false;
    long frames_ = 0;
};

}  // namespace eng::sdl
