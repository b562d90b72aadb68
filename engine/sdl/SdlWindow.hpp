// The desktop backend: a resizable window with a renderer, SDL events turned into one
// frame's input (pointer in canvas pixels, back key), app background/foreground notices,
// and the scene drawn through Renderer. Also OffscreenCanvas, the same drawing into a
// memory surface with a software renderer, for headless screenshots.
// Limits: one pointer (the first finger down, or the left mouse button); vsync off.
// Depends on SDL2 and engine/sdl/Renderer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "engine/sdl/Renderer.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng::sdl {

class SdlWindow {
public:
    explicit SdlWindow(const std::string& title, int width = 540, int height = 960);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False when SDL could not open a window (no display); nothing else works then.
    bool ok() const { return renderer_ != nullptr; }
    // Why there is no window (empty when there is one).
    const std::string& error() const { return error_; }
    bool software() const { return software_; }

    // Drains the pending events into `out` (cleared first). False once the window was
    // asked to close.
    bool Poll(FrameInput& out);
    // Sleeps until an event is pending (left for Poll) or `seconds` have passed; true
    // when it slept (false: an event was already pending, or no window).
    bool WaitEvent(double seconds);
    // The window's icon from straight RGBA bytes, `w` by `h`, rows from the top.
    void SetIcon(const std::vector<std::uint8_t>& rgba, int w, int h);
    // Full screen on the desktop's resolution, or back to the window (F11, Alt+Enter).
    void ToggleFullScreen();
    bool fullScreen() const { return fullScreen_; }
    // +1 came to the foreground, -1 went to the background, 0 no change since last call.
    int appStateChange();

    void Present(Scene& scene);
    // Draws and presents only when the scene changed or the window needs repainting.
    bool PresentIfChanged(Scene& scene);
    // A screenshot of the last presented scene.
    bool SavePNG(const std::string& file);

    // Window coordinates (SDL mouse units) to canvas pixels (1080x1920, y down).
    Vec2 WindowToCanvas(float x, float y) const;

    Renderer& renderer() { return *draw_; }
    SDL_Window* window() const { return window_; }
    // Of the frames presented so far: the draw calls they made, and the sum of the
    // shares of the window each drew again (1 for a whole window).
    std::uint64_t drawCalls() const { return draw_ ? draw_->drawCalls() : 0; }
    double redrawnShare() const { return redrawnShare_; }

private:
    void pushPointer(FrameInput& out, PointerInput::Kind kind, Vec2 canvas);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Renderer> draw_;
    bool software_ = false;
    bool initVideo();
    bool fullScreen_ = false;
    bool videoUp_ = false;
    double redrawnShare_ = 0;
    std::string error_;
    bool foreground_ = true, reportedForeground_ = true;
    bool mouseDown_ = false;
    std::int64_t finger_ = -1;  // the finger that owns the pointer, -1 for none
    const Scene* last_ = nullptr;
    std::uint64_t drawnRevision_ = 0;
    bool needsRepaint_ = true;
};

class OffscreenCanvas {
public:
    // `alpha` false: the surface has no alpha channel, as a window's surface on X.
    explicit OffscreenCanvas(int width = 540, int height = 960, bool alpha = true);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    bool ok() const { return draw_ != nullptr; }
    // Draws what changed since the last drawing (the surface keeps its pixels).
    void Draw(const Scene& scene);
    // Draws everything again.
    void DrawAll(const Scene& scene);
    // The surface's pixels, 0xAARRGGBB rows of `pitch` bytes.
    const SDL_Surface* surface() const { return surface_; }
    bool SavePNG(const std::string& file) { return draw_ && draw_->SavePNG(file); }
    // The pixel at (x, y) of the last drawing, 0xAARRGGBB; 0 outside.
    std::uint32_t pixel(int x, int y) const;
    int width() const { return w_; }
    int height() const { return h_; }
    Renderer& renderer() { return *draw_; }

private:
    int w_, h_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Renderer> draw_;
};

}  // namespace eng::sdl
