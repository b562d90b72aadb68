#include "engine/sdl/Blend.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::sdl {

namespace {

// x / 255 for 0 <= x <= 65535, as SDL's integer division gives it.
inline unsigned div255(unsigned x) { return (x * 0x8081u) >> 23; }

}  // namespace

void BlendFill(std::uint32_t* pixels, int pitch, int width, int rows, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a, bool withAlpha) {
    if (!pixels || width <= 0 || rows <= 0) return;
    const unsigned inva = 255u - a;
    // The colour's share of every pixel, the same for all of them.
    const unsigned pr = div255(r * unsigned(a)), pg = div255(g * unsigned(a)), pb = div255(b * unsigned(a));
    const unsigned pa = withAlpha ? a : 0;
    const std::uint32_t keep = withAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    auto one = [&](std::uint32_t p) {
        const unsigned nr = div255(((p >> 16) & 255u) * inva) + pr;
        const unsigned ng = div255(((p >> 8) & 255u) * inva) + pg;
        const unsigned nb = div255((p & 255u) * inva) + pb;
        const unsigned na = div255((p >> 24) * inva) + pa;
        return ((na << 24) | (nr << 16) | (ng << 8) | nb) & keep;
    };
#if defined(__SSE2__)
    // Two pixels to a register of eight 16-bit channels (blue, green, red, alpha in memory
    // order); x / 255 as the high half of x * 0x8081, shifted by 7.
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(static_cast<short>(inva));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i add =
        _mm_setr_epi16(short(pb), short(pg), short(pr), short(pa), short(pb), short(pg), short(pr), short(pa));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(keep));
    auto half = [&](__m128i v) {
        return _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(v, mul), magic), 7), add);
    };
#endif
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* row =
            reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) + static_cast<long>(y) * pitch);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i lo = half(_mm_unpacklo_epi8(p, zero)), hi = half(_mm_unpackhi_epi8(p, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(_mm_packus_epi16(lo, hi), mask));
        }
#endif
        for (; x < width; ++x) row[x] = one(row[x]);
    }
}

}  // namespace eng::sdl
