// A shade over the whole 1080x1920 canvas on the window's pixel format: our blend against
// SDL's software renderer drawing the same fill. The counter is our time over SDL's.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>

#include "engine/sdl/Blend.hpp"

namespace {

void BM_ShadeOverTheCanvasToSdl(benchmark::State& state) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        state.SkipWithError(SDL_GetError());
        if (s) SDL_FreeSurface(s);
        return;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_FillRect(s, nullptr, 0x00336699u);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (auto _ : state) {
        eng::sdl::BlendFill(static_cast<std::uint32_t*>(s->pixels), s->pitch, s->w, s->h, 0, 0, 0, 120, false);
        benchmark::ClobberMemory();
    }
    const double ours =
        std::chrono::duration<double>(clock::now() - start).count() / static_cast<double>(state.iterations());
    double sdl = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = clock::now();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 120);
        SDL_RenderFillRect(r, nullptr);
        SDL_RenderFlush(r);
        sdl = std::min(sdl, std::chrono::duration<double>(clock::now() - t0).count());
    }
    state.counters["ours_to_sdl"] = ours / sdl;
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
}
BENCHMARK(BM_ShadeOverTheCanvasToSdl)->Unit(benchmark::kMillisecond);

}  // namespace
