#pragma once
// Blends done on the CPU straight into a 32-bit ARGB surface: a see-through colour laid over a
// rectangle the way SDL's blend mode does it (colour × alpha + beneath × (1 − alpha), the
// surface's own alpha kept as coverage). SDL's software renderer does this one pixel and one
// channel at a time; here two channels go through each multiply, several times faster for the
// full-screen backdrops behind popups.

#include <SDL_pixels.h>
#include <SDL_rect.h>

struct SDL_Surface;

namespace engine {

// Lays `colour` over `rect ∩ clip` of `surface` (ARGB8888; anything else is left alone and
// false returned).
bool BlendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip,
                   SDL_Color colour);

}  // namespace engine
