// Window, events and presentation on SDL2; the offscreen canvas on a software renderer.
#include "engine/sdl/SdlWindow.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/keys.hpp"
#include "engine/log.hpp"
#include "engine/res.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace eng::sdl {

namespace {
// The display libraries behind SDL's video (X11, D-Bus, the GL driver) keep a few small
// blocks they never free; the leak checker is told to look away while they run, and
// only then, so that our own leaks stay visible in sanitised builds.
struct ForeignAllocations {
#if defined(__SANITIZE_ADDRESS__)
    ForeignAllocations() { __lsan_disable(); }
    ~ForeignAllocations() { __lsan_enable(); }
#else
    ForeignAllocations() {}
    ~ForeignAllocations() {}
#endif
};
}  // namespace

// ------------------------------------------------------------------ window -----------

namespace {
// True when the renderer draws through an OpenGL that the processor emulates.
bool onSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const char* n = reinterpret_cast<const char*>(name);
    return std::strstr(n, "llvmpipe") || std::strstr(n, "softpipe") || std::strstr(n, "Software Rasterizer") ||
           std::strstr(n, "swrast");
}
// True when no graphics device is there for OpenGL to run on (no render node, no
// proprietary driver's device): OpenGL would be emulated by the processor, and the
// software renderer is taken at once, without making an OpenGL one to find out.
bool noGraphicsDevice() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return false;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
    return true;
}
}  // namespace

// Video on a real display only: SDL would fall back to its offscreen driver and run a
// window nobody sees. X11 when DISPLAY is set, Wayland when WAYLAND_DISPLAY is (so that
// a failed Wayland try does not speak on stderr without one); a driver named in
// SDL_VIDEODRIVER, and the browser's canvas, are taken as they are.
bool SdlWindow::initVideo() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
#if defined(__EMSCRIPTEN__)
    // In a page the canvas is the display: there is no X or Wayland to look for.
    const bool asked = true;
#else
    const bool asked = set("SDL_VIDEODRIVER");
#endif
    if (asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        error_ = SDL_GetError();
        return false;
    }
    std::vector<const char*> drivers;
    if (set("DISPLAY")) drivers.push_back("x11");
    if (set("WAYLAND_DISPLAY")) drivers.push_back("wayland");
    if (drivers.empty()) {
        error_ = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    std::string why;
    for (const char* d : drivers) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        why += std::string(why.empty() ? "" : "; ") + d + ": " + SDL_GetError();
    }
    const char* display = std::getenv("DISPLAY");
    error_ = "cannot open the display" + (display && *display ? std::string(" ") + display : std::string()) + " (" +
             why + ")";
    return false;
}

SdlWindow::SdlWindow(const std::string& title, int width, int height) {
    // Touches arrive as finger events; the mouse events SDL would synthesise from them
    // are dropped below, and mice do not produce touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    ForeignAllocations quiet;
    if (!initVideo()) return;
    videoUp_ = true;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    // Typed text reaches the game as text events (the name field reads them).
    SDL_StartTextInput();
    const bool chosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;
    if (!chosen && noGraphicsDevice()) {
        // The software renderer draws into the window's surface; without this hint SDL
        // shows that surface through an OpenGL texture, emulated too, which costs more
        // than the drawing and holds a second copy of the window.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        software_ = renderer_ != nullptr;
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ && !software_ && !chosen && onSoftwareGl(renderer_)) {
        // No graphics card (a virtual machine, a virtual X server): OpenGL would run on
        // the processor, and SDL's own 2D drawing does the same work for less.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!renderer_) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        software_ = renderer_ != nullptr;
    }
    if (!renderer_) {
        error_ = std::string("no renderer: ") + SDL_GetError();
        return;
    }
    draw_ = std::make_unique<Renderer>(renderer_);
    draw_->keepsPixels = software_;
}

SdlWindow::~SdlWindow() {
    draw_.reset();  // its textures belong to the renderer
    ForeignAllocations quiet;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last SDL user also releases what SDL keeps process-wide (its D-Bus link).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

Vec2 SdlWindow::WindowToCanvas(float x, float y) const {
    if (!renderer_) return {x, y};
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    Renderer::Viewport v = draw_->viewport();
    float px = x * v.width / std::max(ww, 1), py = y * v.height / std::max(wh, 1);
    return {(px - v.x) / v.scale, (py - v.y) / v.scale};
}

void SdlWindow::pushPointer(FrameInput& out, PointerInput::Kind kind, Vec2 canvas) {
    // Several moves within one frame collapse into the last one.
    if (kind == PointerInput::Move && !out.pointer.empty() && out.pointer.back().kind == PointerInput::Move) {
        out.pointer.back().position = canvas;
        return;
    }
    out.pointer.push_back({kind, canvas});
}

bool SdlWindow::Poll(FrameInput& out) {
    out = FrameInput{};
    if (!videoUp_) return false;
    bool open = true;
    SDL_Event e;
    int ww = 1, wh = 1;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: open = false; break;
                    // Out of sight is the desktop's background. A window that only lost
                    // the keyboard focus (another window clicked) stays in the foreground:
                    // going to the background ends a game on its game-over screen.
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN: foreground_ = false; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        foreground_ = true;
                        needsRepaint_ = true;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
                        needsRepaint_ = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: needsRepaint_ = true; break;
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND: foreground_ = false; break;
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
                foreground_ = true;
                needsRepaint_ = true;
                break;
            case SDL_APP_TERMINATING: open = false; break;
            case SDL_KEYDOWN: {
                const bool enter = e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER;
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 || (enter && alt))) {
                    ToggleFullScreen();
                    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
                    break;
                }
                // By SDL's name: Escape (or a phone's back) is the back key, Return ends a
                // text field's editing; Backspace and the arrows repeat while held.
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                if (name && *name) keys::Press(out, name, (e.key.keysym.mod & KMOD_SHIFT) != 0, e.key.repeat != 0);
                break;
            }
            case SDL_TEXTINPUT: out.text += e.text.text; break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                const float notches =
                    static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                out.wheel += notches;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                out.wheelAt = WindowToCanvas(static_cast<float>(mx), static_cast<float>(my));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_ >= 0) break;
                mouseDown_ = true;
                pushPointer(out, PointerInput::Down,
                            WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || finger_ >= 0) break;
                pushPointer(out, PointerInput::Move,
                            WindowToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
                mouseDown_ = false;
                pushPointer(out, PointerInput::Up,
                            WindowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
                Vec2 p = WindowToCanvas(e.tfinger.x * ww, e.tfinger.y * wh);
                if (e.type == SDL_FINGERDOWN) {
                    if (finger_ >= 0 || mouseDown_) break;
                    finger_ = id;
                    pushPointer(out, PointerInput::Down, p);
                } else if (id == finger_) {
                    if (e.type == SDL_FINGERMOTION) {
                        pushPointer(out, PointerInput::Move, p);
                    } else {
                        finger_ = -1;
                        pushPointer(out, PointerInput::Up, p);
                    }
                }
                break;
            }
            default: break;
        }
    }
    return open;
}

void SdlWindow::SetIcon(const std::vector<std::uint8_t>& rgba, int w, int h) {
    if (!window_ || w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

void SdlWindow::ToggleFullScreen() {
    if (!window_) return;
    const bool want = !fullScreen_;
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::Error(std::string("full screen: ") + SDL_GetError());
        return;
    }
    fullScreen_ = want;
    needsRepaint_ = true;
}

bool SdlWindow::WaitEvent(double seconds) {
    if (!videoUp_ || SDL_PollEvent(nullptr)) return false;
    SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(seconds * 1000)));
    return true;
}

int SdlWindow::appStateChange() {
    if (foreground_ == reportedForeground_) return 0;
    reportedForeground_ = foreground_;
    return foreground_ ? 1 : -1;
}

void SdlWindow::Present(Scene& scene) {
    if (!renderer_) return;
    // The surface the software renderer draws into (a new one after a resize).
    if (software_) draw_->targetPixels = SDL_GetWindowSurface(window_);
    // A window shown again, resized or exposed may have a new surface: drawn whole.
    const bool whole = needsRepaint_;
    if (whole) draw_->DrawAll(scene);
    else draw_->Draw(scene);
    {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (whole || draw_->redrewAll()) {
            redrawnShare_ += 1;
        } else if (w > 0 && h > 0) {
            double area = 0;
            for (const SDL_Rect& r : draw_->redrawn()) area += static_cast<double>(r.w) * r.h;
            redrawnShare_ += std::min(1.0, area / (static_cast<double>(w) * h));
        }
    }
    {
        ForeignAllocations quiet;  // the display driver's own blocks on the first swap
        if (software_) {
            // The window's surface keeps its pixels: only the rectangles drawn again go
            // to the screen, and all of it when the screen lost the window's picture.
            SDL_RenderFlush(renderer_);
            const auto& rects = draw_->redrawn();
            if (needsRepaint_ || draw_->redrewAll()) SDL_UpdateWindowSurface(window_);
            else if (!rects.empty())
                SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        } else {
            SDL_RenderPresent(renderer_);
        }
    }
    last_ = &scene;
    drawnRevision_ = scene.revision();
    needsRepaint_ = false;
    // The first picture is up: the pictures it did not need are painted from now on.
    static bool painting = false;
    if (!painting) {
        painting = true;
        res::PaintRestInBackground();
    }
}

bool SdlWindow::PresentIfChanged(Scene& scene) {
    // A drawing that left out pictures still being painted is followed by one with them.
    const bool left = draw_ && draw_->picturesLeft();
    if (!needsRepaint_ && !left && scene.revision() == drawnRevision_) return false;
    Present(scene);
    return true;
}

bool SdlWindow::SavePNG(const std::string& file) {
    if (!draw_) return false;
    // The software window keeps what it showed; another renderer's buffer may be gone
    // once presented: the last scene is drawn again to read it.
    if (!software_ && last_) {
        draw_->Draw(*last_);
        needsRepaint_ = true;
    }
    return draw_->SavePNG(file);
}

// ------------------------------------------------------------------ offscreen --------

OffscreenCanvas::OffscreenCanvas(int width, int height, bool alpha) : w_(width), h_(height) {
    surface_ =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    if (!surface_) {
        log::Error(std::string("no offscreen surface: ") + SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        log::Error(std::string("no software renderer: ") + SDL_GetError());
        return;
    }
    draw_ = std::make_unique<Renderer>(renderer_);
    draw_->keepsPixels = true;
    draw_->targetPixels = surface_;
}

OffscreenCanvas::~OffscreenCanvas() {
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenCanvas::Draw(const Scene& scene) {
    if (!draw_) return;
    draw_->Draw(scene);
    SDL_RenderFlush(renderer_);
}

void OffscreenCanvas::DrawAll(const Scene& scene) {
    if (!draw_) return;
    draw_->DrawAll(scene);
    SDL_RenderFlush(renderer_);
}

std::uint32_t OffscreenCanvas::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

}  // namespace eng::sdl
