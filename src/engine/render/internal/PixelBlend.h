#pragma once
// Blends done on the CPU straight into a 32-bit ARGB surface: a see-through colour laid over a
// rectangle the way SDL's blend mode does it (colour × alpha + beneath × (1 − alpha), the
// surface's own alpha kept as coverage). SDL's software renderer does this one pixel and one
// channel at a time; here two channels go through each multiply, several times faster for the
// full-screen backdrops behind popups and the pictures of shapes, texts and emoji.

#include <SDL_pixels.h>

#include <SDL_rect.h>
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine {

// Lays `colour` over `rect ∩ clip` of `surface` (ARGB8888; anything else is left alone and
// false returned).
bool BlendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip,
                   SDL_Color colour);

// Where a row of a picture holds anything: columns [from, to) are not wholly clear, and
// [opaqueFrom, opaqueTo) is its longest run of wholly opaque pixels (empty when it has none).
// A shape's picture is mostly clear corners and an opaque inside; knowing where they lie, a copy
// skips the one and moves the other as it is, blending only the edges between.
struct RowRun {
    int from = 0, to = 0;
    int opaqueFrom = 0, opaqueTo = 0;
};
std::vector<RowRun> RowRunsOf(const uint32_t* argb, int w, int h);

// Lays a w x h block of ARGB pixels (`srcPitch` pixels a row) over `surface` at (x, y), inside
// `clip`, each pixel's alpha times `alphaMod`, as SDL's blended copy does. `runs`, when given,
// are the block's rows as RowRunsOf finds them; the result is the same, only quicker.
bool BlendCopy(SDL_Surface* surface, int x, int y, const uint32_t* src, int srcPitch, int w, int h,
               const SDL_Rect& clip, uint8_t alphaMod, const RowRun* runs = nullptr);

// Copies such a block over `surface` as it is, without blending (opaque pictures).
bool CopyOpaque(SDL_Surface* surface, int x, int y, const uint32_t* src, int srcPitch, int w, int h,
                const SDL_Rect& clip);

// A picture turned, mirrored or scaled onto `surface`, smoothly sampled. `padded` is the picture
// with alpha multiplied in and a clear border of one pixel all round (pw x ph, pw and ph at least
// 2 and at most 16384); `toSource` takes an output pixel's centre (x + 0.5, y + 0.5) to a point
// of `padded` in pixels: sx = m[0]·x + m[1]·y + m[2], sy = m[3]·x + m[4]·y + m[5]. Only pixels
// in `box ∩ clip` are drawn.
bool BlendTransformed(SDL_Surface* surface, const SDL_Rect& box, const SDL_Rect& clip,
                      const uint32_t* padded, int pw, int ph, const double toSource[6],
                      uint8_t alphaMod);

// `argb` (w x h, alpha not multiplied in) as BlendTransformed wants it: alpha multiplied in,
// a clear border all round.
void PremultipliedWithBorder(const uint32_t* argb, int w, int h, uint32_t* out);

}  // namespace engine
