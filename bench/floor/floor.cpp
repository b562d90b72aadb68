// The floor the game's presentation is measured against: a plain SDL2 window, made the
// way anyone would make one (SDL's default renderer unless SDL_RENDER_DRIVER names one),
// presenting at 60 frames a second, optionally drawing N textured quads a frame over a
// centred share S of the window (cleared and drawn again each frame; 1, the default: the
// whole window). tools/ratios.sh runs it beside the game and prints the ratios of the
// two; its numbers are never read alone.
//   floor [--quads N] [--frames F] [--size WxH] [--share S]
// Prints, like the game's --stats: first frame ms (exec to the first present), cpu per
// frame ms (after the first frame), cpu per drawn frame from exec ms (start-up included),
// frames drawn, peak memory KiB, and the renderer's name.
#include <SDL2/SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Milliseconds since the process was started (the same reading as the game's).
double msSinceExec() {
    std::ifstream f("/proc/self/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && in >> field; ++i)
        if (i == 22) {
            double start = std::stod(field) / sysconf(_SC_CLK_TCK);
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            return (now.tv_sec + now.tv_nsec / 1e9 - start) * 1e3;
        }
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    int quads = 0, frames = 600, w = 540, h = 960;
    double share = 1;  // of the window drawn again each frame: a centred rectangle
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--quads" && v) quads = std::atoi(argv[++i]);
        else if (a == "--frames" && v) frames = std::atoi(argv[++i]);
        else if (a == "--share" && v) share = std::atof(argv[++i]);
        else if (a == "--size" && v && std::sscanf(argv[++i], "%dx%d", &w, &h) == 2) {
        } else {
            std::fprintf(stderr, "floor: usage: floor [--quads N] [--frames F] [--size WxH] [--share S]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
    if (!r) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    // One small texture, drawn as quads scattered over the window, blended like sprites.
    std::vector<Uint32> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) px[y * 64 + x] = 0xC0000000u | ((x * 4) << 16) | ((y * 4) << 8) | 0x80;
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
    SDL_UpdateTexture(tex, nullptr, px.data(), 64 * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // The rectangle drawn again each frame: `share` of the window, of the window's shape.
    if (!(share > 0) || share > 1) share = 1;
    const double k = std::sqrt(share);
    const int aw = std::max(1, static_cast<int>(w * k)), ah = std::max(1, static_cast<int>(h * k));
    const SDL_Rect area{(w - aw) / 2, (h - ah) / 2, aw, ah};
    const int side = std::max(1, std::min(w / 9, std::min(aw, ah) / 2));
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);

    using clock = std::chrono::steady_clock;
    const auto tick = std::chrono::microseconds(16667);
    auto next = clock::now();
    double firstFrame = -1, cpuAfterFirst = 0;
    int drawn = 0;
    for (int f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) f = frames;
        SDL_SetRenderDrawColor(r, 30, 30, 60, 255);
        if (share >= 1) {
            SDL_RenderClear(r);
        } else {
            SDL_RenderSetClipRect(r, &area);
            SDL_RenderFillRect(r, &area);
        }
        for (int q = 0; q < quads; ++q) {
            SDL_Rect d{area.x + (q * 37 + f) % std::max(1, aw - side), area.y + (q * 53) % std::max(1, ah - side), side,
                       side};
            SDL_RenderCopy(r, tex, nullptr, &d);
        }
        SDL_RenderPresent(r);
        ++drawn;
        if (f == 0) {
            firstFrame = msSinceExec();
            cpuAfterFirst = cpuSeconds();
        }
        next += tick;
        auto now = clock::now();
        if (next > now) std::this_thread::sleep_for(next - now);
        else if (now - next > std::chrono::milliseconds(250)) next = now;
    }
    double perFrame = drawn > 1 ? (cpuSeconds() - cpuAfterFirst) / (drawn - 1) * 1e3 : 0;
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("frames drawn: %d\nfirst frame ms: %.1f\ncpu per frame ms: %.3f\npeak memory: %ld KiB\n", drawn,
                firstFrame, perFrame, static_cast<long>(ru.ru_maxrss));
    // The whole process (start-up included) over its frames, as the game's own figure.
    std::printf("cpu per drawn frame from exec ms: %.3f\n", drawn ? cpuSeconds() / drawn * 1e3 : 0.0);
    std::printf("renderer: %s\n", info.name ? info.name : "?");
    return 0;
}
