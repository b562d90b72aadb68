// The browser build's stand-in for the one part of SDL_image the renderer uses: writing a
// surface as PNG (engine/web/PngWrite.cpp, stored without compression).
#pragma once
#include <SDL2/SDL.h>

extern "C" {
int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst);
}
#define IMG_GetError SDL_GetError
