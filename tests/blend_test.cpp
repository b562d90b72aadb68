// Our translucent fill against SDL's software renderer drawing the same fill: the same
// pixels to the bit, for every colour, alpha and pixel value, in both 32-bit formats the
// game draws into, and only inside the rectangle asked for.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sdl/Blend.hpp"

namespace {

struct Surface {
    SDL_Surface* s = nullptr;
    SDL_Renderer* r = nullptr;
    Surface(int w, int h, std::uint32_t format) {
        s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        if (s) r = SDL_CreateSoftwareRenderer(s);
        if (r) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }
    ~Surface() {
        if (r) SDL_DestroyRenderer(r);
        if (s) SDL_FreeSurface(s);
    }
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) +
                                                static_cast<long>(y) * s->pitch);
    }
};

// Pixel x of a row: every value in every channel, the channels told apart.
std::uint32_t pattern(int x, int y) {
    const unsigned v = static_cast<unsigned>(x + y) & 255u;
    return (v << 24) | (v << 16) | ((255u - v) << 8) | ((v * 7u) & 255u);
}

class BlendFillFormats : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BlendFillFormats, EveryColourAlphaAndPixelAsSdlBlendsThem) {
    const std::uint32_t format = GetParam();
    const bool withAlpha = format == SDL_PIXELFORMAT_ARGB8888;
    Surface sdl(256, 256, format);
    ASSERT_TRUE(sdl.r) << SDL_GetError();
    std::vector<std::uint32_t> ours(256 * 256);
    long differ = 0;
    for (int c = 0; c < 256 && differ == 0; ++c) {
        const auto r = static_cast<std::uint8_t>(c), g = static_cast<std::uint8_t>(255 - c),
                   b = static_cast<std::uint8_t>((c * 11) & 255);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) sdl.row(y)[x] = ours[y * 256 + x] = pattern(x, 0);
        // Row y is blended at alpha y.
        for (int y = 0; y < 256; ++y) {
            SDL_SetRenderDrawColor(sdl.r, r, g, b, static_cast<std::uint8_t>(y));
            const SDL_Rect line{0, y, 256, 1};
            SDL_RenderFillRect(sdl.r, &line);
            // Odd colours go three pixels at a time, through the one-pixel path that also
            // serves processors without the four-pixel one.
            for (int x = 0; x < 256; x += c % 2 ? 3 : 256)
                eng::sdl::BlendFill(&ours[y * 256 + x], 256 * 4, std::min(c % 2 ? 3 : 256, 256 - x), 1, r, g, b,
                                    static_cast<std::uint8_t>(y), withAlpha);
        }
        SDL_RenderFlush(sdl.r);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (sdl.row(y)[x] != ours[y * 256 + x] && ++differ <= 3)
                    ADD_FAILURE() << "colour " << c << " alpha " << y << " pixel " << std::hex << pattern(x, 0)
                                  << ": SDL " << sdl.row(y)[x] << ", ours " << ours[y * 256 + x];
    }
    EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlendFillFormats,
                         ::testing::Values(SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888));

// Rectangles of every width from 1 to 9 (the fast path takes four pixels at a time),
// at odd places, on rows with padding past their end.
TEST(BlendFill, OnlyTheRectangleChangesWhateverItsWidthAndPlace) {
    const SDL_Rect rects[] = {{0, 0, 1, 1}, {1, 2, 2, 3}, {3, 1, 3, 4}, {2, 0, 4, 5}, {5, 3, 5, 2},
                              {1, 1, 6, 6}, {4, 2, 7, 1}, {0, 4, 8, 3}, {7, 0, 9, 7}, {0, 0, 17, 7}};
    for (std::uint32_t format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888})
        for (const SDL_Rect& q : rects) {
            SCOPED_TRACE(testing::Message() << "format " << std::hex << format << std::dec << " rect " << q.x << ","
                                            << q.y << " " << q.w << "x" << q.h);
            Surface sdl(17, 7, format), ours(17, 7, format);
            ASSERT_TRUE(sdl.r && ours.s);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 17; ++x) sdl.row(y)[x] = ours.row(y)[x] = pattern(x * 29, y * 53);
            SDL_SetRenderDrawColor(sdl.r, 200, 30, 90, 97);
            SDL_RenderFillRect(sdl.r, &q);
            SDL_RenderFlush(sdl.r);
            eng::sdl::BlendFill(ours.row(q.y) + q.x, ours.s->pitch, q.w, q.h, 200, 30, 90, 97,
                                format == SDL_PIXELFORMAT_ARGB8888);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 17; ++x) ASSERT_EQ(ours.row(y)[x], sdl.row(y)[x]) << "at " << x << "," << y;
        }
}

}  // namespace
