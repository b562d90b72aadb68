// Draws a scene into an SDL_Renderer: the 1080x1920 portrait canvas scaled to fit the
// target, letterboxed when the aspect differs, objects in tree order, hidden ones
// skipped. Images (sprites with tint, fill, aspect, rotation, nine-slices; or plain
// rounded panels), text labels through SDL_ttf with DejaVu Sans found by fontconfig,
// and particle bursts. A parent's alpha does not fade its children.
// Limits: rotation is the object's own (parents' rotations are not combined); rounded
// plain panels ignore rotation; radial fill starts at the top, runs clockwise and
// ignores rotation; text is laid out by engine/textlayout.hpp (broken at spaces where
// its label may wrap) and centred vertically in its rect.
// Works on a window renderer and on a software renderer over an SDL_Surface (no video
// subsystem needed). Depends on SDL2, SDL2_ttf, SDL2_image, fontconfig.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/components.hpp"
#include "engine/scene.hpp"
#include "engine/textlayout.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;
struct SDL_Surface;
struct _TTF_Font;
struct SDL_Vertex;

namespace eng::sdl {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* target);  // not owned; must outlive this object
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The font files the text is drawn with, found by fontconfig ("DejaVu Sans"; the bold
    // face falls back to the regular one); empty when there is none.
    static const std::string& FontFile(bool bold);
    // Starts looking the font files up on a thread of its own, for FontFile to take later.
    static void LookUpFontsAhead();
    // The measures of the game's font (engine/textlayout.hpp), from fonts opened once a
    // process; empty functions when the font cannot be opened.
    static TextMetrics FontMetrics();

    // Draws the scene; the caller presents. On a target that keeps its pixels from one
    // frame to the next (keepsPixels) only the rectangles that changed since the last
    // drawing are drawn again, each one whole, so the result is the same, pixel for
    // pixel, as drawing everything; any other target is drawn whole every time.
    void Draw(const Scene& scene);
    // Clears and draws the whole target, whatever changed.
    void DrawAll(const Scene& scene);
    // The target keeps what was drawn (a memory surface, a window surface): Draw may
    // draw only what changed. Off by default.
    bool keepsPixels = false;
    // The first drawing waits only for the pictures that cover a good part of the canvas
    // (a sixteenth or more: the backdrop, the button plates); the smaller ones not
    // painted yet (icons, badges) are left out of it and drawn by the next drawing,
    // which paints them first. For a page, whose first frame waits for every picture it
    // shows on one thread. Off by default: every drawing shows every picture.
    bool quickFirstDrawing = false;
    // The last drawing left out pictures still to be painted: the next one draws them.
    bool picturesLeft() const { return picturesLeft_; }
    // The pixels the target draws into, when they can be reached (a software renderer's
    // surface, 32 bits a pixel). Then, on a target that keeps its pixels, what lies
    // beneath a changing part (a popup growing over the play screen, say) is kept, once
    // it has stayed the same for two drawings, in one cached layer of the surface's
    // format, and a changed rectangle copies it instead of drawing every layer again; and
    // translucent fills drawn straight onto the surface are blended by our own loop,
    // which gives SDL's pixels for less. Null: no cached layer, SDL blends every fill.
    SDL_Surface* targetPixels = nullptr;
    // How many items (components that draw, in drawing order) the cached layer holds;
    // 0 when there is none.
    size_t layerItems() const { return layer_ ? layerItems_ : 0; }
    // What the last Draw drew again, in target pixels: the rectangles, and whether it
    // was the whole target (then the rectangles hold just that).
    const std::vector<SDL_Rect>& redrawn() const { return redrawn_; }
    bool redrewAll() const { return redrewAll_; }
    // The SDL draw calls made so far (copies, fills, geometry), counted as they are made.
    std::uint64_t drawCalls() const { return drawCalls_; }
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
    // The bytes the cached pictures hold: the lines of text kept to be scaled from, and
    // the pictures at their drawn sizes (sprites, text, panels, particles).
    size_t textCacheBytes() const;
    size_t sizedCacheBytes() const { return sizedBytes_; }
    bool fontAvailable() const { return fontPath_.size() > 0; }

private:
    struct TextKey {
        std::string text;
        int px;
        bool bold;
        int align;
        bool operator<(const TextKey& o) const;
    };
    // A line of text rendered white at one pixel size, kept to be scaled from: as its
    // coverage, a byte a pixel (every pixel the font draws is white, only its alpha
    // varies), or whole when some pixel is not white.
    struct TextSurface {
        int w = 0, h = 0;
        std::vector<std::uint8_t> cover;  // w * h alphas, row-major
        std::vector<std::uint32_t> full;  // or w * h pixels, 0xAARRGGBB
        std::uint64_t id = 0;             // names its pixels: a hash of the key
        long used = 0;                    // the drawing that last showed it
        std::list<TextKey>::iterator lru;
        size_t bytes() const { return cover.size() + full.size() * 4; }
    };
    // A picture at the exact pixel size it is drawn at, so that every drawing is a plain
    // copy: a copy clipped to any rectangle gives the same pixels as the whole copy,
    // which a scaled copy does not (it rounds its source again at the clip).
    struct SizedKey {
        std::uint64_t source;              // sprite uid, text id, or a built-in picture's number
        int w, h, extra;                   // the size; the nine-slice border or the corner radius
        std::uint32_t tint = 0xFFFFFFFFu;  // colour and alpha multiplied in, 0xAARRGGBB
        bool operator==(const SizedKey& o) const {
            return source == o.source && w == o.w && h == o.h && extra == o.extra && tint == o.tint;
        }
    };
    struct SizedHash {
        size_t operator()(const SizedKey& k) const;
    };
    struct Sized {
        SDL_Texture* tex = nullptr;
        std::weak_ptr<const Sprite> sprite;  // when made from a sprite (fromSprite)
        bool fromSprite = false;
        long used = 0;  // the drawing that last needed it
        size_t bytes = 0;
    };
    // One drawing call of the frame, with everything it depends on.
    struct Op {
        enum Kind : std::uint8_t { Fill, Copy, CopyEx, Geometry } kind = Fill;
        std::uint8_t flip = 0;
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        SDL_Texture* tex = nullptr;
        std::uint64_t picture = 0;  // the hash of the texture's key: what its pixels are
        int src[4] = {0, 0, 0, 0}, dst[4] = {0, 0, 0, 0}, bounds[4] = {0, 0, 0, 0};
        double angle = 0;
        int centre[2] = {0, 0};
        std::uint32_t firstVertex = 0, vertices = 0;
    };
    // What one component drew: its calls, where, and a hash of them.
    struct Item {
        std::uint64_t key = 0, hash = 0;
        int bounds[4] = {0, 0, 0, 0};  // x0, y0, x1, y1; empty when x1 <= x0
        std::uint32_t firstOp = 0, ops = 0;
    };
    struct Seen {
        std::uint64_t hash;
        int bounds[4];
        std::uint32_t index;
        std::uint32_t firstOp, ops;  // its calls' rectangles in lastOps_
    };

    void build(const Scene& scene);
    void buildObject(const Object& o, bool atPlace = false);
    void addImage(const Object& o, const Image& img);
    void addText(const Object& o, const Text& txt);
    void addParticles(const Object& o, const ParticleEffect& fx);
    void addCopy(SDL_Texture* tex, std::uint64_t picture, const int src[4], const int dst[4], Color c, float rotation,
                 const int centre[2], int flip);
    void addFill(const int dst[4], Color c);
    void findChanges(std::vector<std::array<int, 4>>& dirty);
    void drawRect(const std::array<int, 4>& rect, size_t first, size_t last);
    bool drawIntoLayer();
    size_t unchangedPrefix() const;
    void updateLayer(size_t unchanged, const std::vector<std::array<int, 4>>& dirty);
    void dropLayer();
    bool layerItemsInPlace() const;
    void patchLayer();
    void tilesToRects(std::vector<std::uint8_t>& tiles, std::vector<std::array<int, 4>>& out) const;
    void runOp(const Op& op);
    bool blendOnTarget(const Op& op);

    SDL_Texture* sized(const SizedKey& key, const SpritePtr& sprite, const std::function<void(SDL_Surface*)>& paint);
    SDL_Texture* spriteAt(const SpritePtr& s, int w, int h, int slice, std::uint32_t tint);
    SDL_Texture* panelAt(int w, int h, int radius, std::uint32_t tint);
    SDL_Texture* particleAt(int size);
    const TextSurface* textSurface(const std::string& s, int px, bool bold, int align);
    // The lines of a label in its box (engine/textlayout.hpp), kept by what they depend on.
    const TextLines& textLines(const Text& t, const std::string& s, Vec2 box);
    _TTF_Font* font(bool bold);
    void purge();

    SDL_Renderer* r_;
    Viewport vp_;
    int canvas_[4] = {0, 0, 0, 0};  // the canvas on the target: x0, y0, x1, y1
    std::unordered_map<std::uint64_t, int> slices_;
    std::map<TextKey, TextSurface> text_;
    struct LinesKey {
        std::string text;
        float wanted, w, h;
        int fontSize, maxLines;
        bool bold;
        bool operator<(const LinesKey& o) const;
    };
    std::map<LinesKey, TextLines> lines_;
    std::list<TextKey> textLru_;  // most recent first
    std::unordered_map<SizedKey, Sized, SizedHash> sized_;
    size_t sizedBytes_ = 0;
    SDL_Surface* circle_ = nullptr;    // white disc for rounded corners
    SDL_Surface* particle_ = nullptr;  // white rounded square
    std::vector<Op> ops_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<Item> items_;
    std::unordered_map<std::uint64_t, Seen> seen_;  // the last drawing's items by key
    std::vector<std::array<int, 4>> lastOps_;       // the last drawing's calls' rectangles
    std::vector<std::uint8_t> tiles_;               // the changed tiles of the canvas
    std::vector<std::uint8_t> layerTiles_;          // those of them changed in the cached layer
    std::vector<SDL_Rect> redrawn_;
    std::uint64_t drawCalls_ = 0;
    bool redrewAll_ = true;
    SDL_Texture* layer_ = nullptr;  // the cached layer: the first layerItems_ items over the clear canvas
    bool noLayer_ = false;          // SDL could not make or draw one: drawn without from now on
    size_t layerItems_ = 0;
    int layerBox_[4] = {0, 0, 0, 0};  // the part of the target it holds: x0, y0, x1, y1
    size_t lastUnchanged_ = 0;        // the unchanged prefix of the drawing before
    bool drawnOnce_ = false;
    bool picturesLeft_ = false;  // the last drawing left out pictures not painted yet
    bool everDrawn_ = false;     // a drawing was made (DrawAll included)
    int lastSize_[2] = {0, 0};
    std::uint32_t lastColours_[2] = {0, 0};  // clear and letterbox colours of the last drawing
    std::string fontPath_, boldPath_;
    _TTF_Font* fontRegular_ = nullptr;
    _TTF_Font* fontBold_ = nullptr;
    bool ttfUp_ = false;
    bool fontWarned_ = false;
    long frames_ = 0;
};

}  // namespace eng::sdl
