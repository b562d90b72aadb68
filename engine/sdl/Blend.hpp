// A translucent colour laid over 32-bit pixels with the same arithmetic as SDL's software
// renderer, so that its pixels are SDL's to the bit, several times faster: SDL blends a
// filled rectangle one channel at a time, and a shade dimming the whole 1080x1920 canvas
// is two million pixels.
#pragma once
#include <cstdint>

namespace eng::sdl {

// Every pixel of `rows` rows of `width` pixels, `pitch` bytes apart, becomes
//   channel * (255 - a) / 255 + colour channel * a / 255   (integer divisions)
// for red, green and blue; the top byte becomes alpha * (255 - a) / 255 + a when
// `withAlpha` (ARGB8888), and 0 otherwise (RGB888, whose top byte SDL leaves at 0).
void BlendFill(std::uint32_t* pixels, int pitch, int width, int rows, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a, bool withAlpha);

}  // namespace eng::sdl
