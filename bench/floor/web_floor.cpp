// The floor the web version is measured against (tools/web-figures.sh): a plain SDL2 page,
// built the same way as the game (Debian's emscripten, the same SDL2, shared memory), its
// canvas in device pixels, drawing N textured quads a frame from the browser's frame
// callback. ?quads=N (default 260), ?frames=F (default 600). When done it sets
// window.floorDone with its first frame (ms since the page's start) and frames drawn;
// floor_heap_used() is its C heap in use, for the memory figure.
#include <emscripten.h>
#include <malloc.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
SDL_Window* win = nullptr;
SDL_Renderer* r = nullptr;
SDL_Texture* tex = nullptr;
int quads = 260, frames = 600, w = 540, h = 960, side = 60, f = 0;

// clang-format off
EM_JS(int, floor_param, (const char* name, int fallback), {
    const v = new URLSearchParams(location.search).get(UTF8ToString(name));
    return v === null ? fallback : (parseInt(v, 10) || 0);
});
// clang-format on
// clang-format off
EM_JS(int, floor_width, (), { return Math.round(innerWidth * (devicePixelRatio || 1)); });
// clang-format on
// clang-format off
EM_JS(int, floor_height, (), { return Math.round(innerHeight * (devicePixelRatio || 1)); });
// clang-format on
// clang-format off
EM_JS(void, floor_first, (), { window.floorFirstFrame = performance.now(); });
// clang-format on
// clang-format off
EM_JS(void, floor_count, (int drawn), { window.floorCount = drawn; });
// clang-format on
// clang-format off
EM_JS(void, floor_done, (int drawn), { window.floorDone = {firstFrame : window.floorFirstFrame, drawn : drawn}; });
// clang-format on

void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {}
    SDL_SetRenderDrawColor(r, 30, 30, 60, 255);
    SDL_RenderClear(r);
    for (int q = 0; q < quads; ++q) {
        SDL_Rect d{(q * 37 + f) % (w - side), (q * 53) % (h - side), side, side};
        SDL_RenderCopy(r, tex, nullptr, &d);
    }
    SDL_RenderPresent(r);
    if (f == 0) floor_first();
    floor_count(f + 1);
    if (++f >= frames) {
        floor_done(f);
        emscripten_cancel_main_loop();
    }
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE double floor_heap_used() { return static_cast<double>(mallinfo().uordblks); }

int main() {
    quads = floor_param("quads", 260);
    frames = floor_param("frames", 600);
    w = floor_width();
    h = floor_height();
    side = w / 9;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!r) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<Uint32> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) px[y * 64 + x] = 0xC0000000u | ((x * 4) << 16) | ((y * 4) << 8) | 0x80;
    tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
    SDL_UpdateTexture(tex, nullptr, px.data(), 64 * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
