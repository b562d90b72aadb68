// The floor the game's presentation is measured against: a plain SDL2 window, made the
// way anyone would make one (default renderer, no hints), presenting at 60 frames a
// second, optionally drawing N textured quads a frame. tools/ratios.sh runs it beside
// the game and prints the ratios of the two; its numbers are never read alone.
//   floor [--quads N] [--frames F] [--size WxH]
// Prints, like the game's --stats: first frame ms (exec to the first present), cpu per
// frame ms (after the first frame), frames drawn, peak memory KiB.
#include <SDL2/SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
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
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--quads" && v) quads = std::atoi(argv[++i]);
        else if (a == "--frames" && v) frames = std::atoi(argv[++i]);
        else if (a == "--size" && v && std::sscanf(argv[++i], "%dx%d", &w, &h) == 2) {}
        else {
            std::fprintf(stderr, "floor: usage: floor [--quads N] [--frames F] [--size WxH]\n");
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
    const int side = w / 9;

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
        SDL_RenderClear(r);
        for (int q = 0; q < quads; ++q) {
            SDL_Rect d{(q * 37 + f) % (w - side), (q * 53) % (h - side), side, side};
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
    return 0;
}
