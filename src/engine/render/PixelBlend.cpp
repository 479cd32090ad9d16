// The blend loops are written so the compiler turns them into vector code: built with its
// fullest optimisation, and on x86-64 also for AVX2, picked when the processor has it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/render/PixelBlend.h"

#include <SDL_surface.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Two 8-bit lanes (bits 0-7 and 16-23) of sums up to 255 × 255, each divided by 255 and rounded.
inline uint32_t DivideLanesBy255(uint32_t x) {
    // Adding 128 to each lane makes the division round: 25600 becomes 25728, then (25728 + 100) >>
    // 8 = 100, for 100.39. The largest lane, 65025, reaches 65407 on the way, still below 65536,
    // so nothing carries into the upper lane.
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// GCC builds each marked function twice and the right one is chosen at run time; elsewhere the
// macro is empty and the loops are built once.
#define LAMPLIT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LAMPLIT_VECTOR_CLONES
#endif

// Blends one constant colour over a row, two channels per multiplication. The caller passes keep =
// 255 - alpha and addends already multiplied by alpha, so no lane exceeds 255 × 255. With alpha
// 128, a red of 200 over 0 gives 25600 / 255, stored as 100.
LAMPLIT_VECTOR_CLONES
void BlendRow(uint32_t* __restrict row, int n, uint32_t keep, uint32_t addRb, uint32_t addAg) {
    for (int x = 0; x < n; ++x) {
        const uint32_t d = row[x];
        const uint32_t rb = DivideLanesBy255((d & 0x00FF00FFu) * keep + addRb);
        const uint32_t ag = DivideLanesBy255((d >> 8 & 0x00FF00FFu) * keep + addAg);
        row[x] = ag << 8 | rb;
    }
}

// As BlendRow, but colour and alpha come from each source pixel. Source colours are expected
// without alpha multiplied in, as that happens here. A source alpha of 128 with alphaMod 128 gives
// a = 64.
LAMPLIT_VECTOR_CLONES
void CopyRow(uint32_t* __restrict row, const uint32_t* __restrict src, int n, uint32_t alphaMod) {
    for (int x = 0; x < n; ++x) {
        const uint32_t s = src[x], d = row[x];
        const uint32_t a = DivideLanesBy255((s >> 24) * alphaMod) & 0xFFu;
        const uint32_t keep = 255 - a;
        const uint32_t rb = DivideLanesBy255((d & 0x00FF00FFu) * keep + (s & 0x00FF00FFu) * a);
        // The source's alpha lane is replaced by 255, so the result's alpha is a plus what the
        // destination keeps, and an opaque destination stays opaque.
        const uint32_t ag =
            DivideLanesBy255((d >> 8 & 0x00FF00FFu) * keep + ((s >> 8 & 0xFFu) | 0x00FF0000u) * a);
        row[x] = ag << 8 | rb;
    }
}

}  // namespace

// False means nothing was drawn: an unsuitable surface or source, or a failed lock. A picture
// clipped away entirely counts as done. Note the units: srcPitch counts pixels, surface->pitch
// counts bytes.
bool BlendCopy(SDL_Surface* surface, int x, int y, const uint32_t* src, int srcPitch, int w, int h,
               const SDL_Rect& clip, uint8_t alphaMod) {
    if (!surface || !surface->format || surface->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        !src || w <= 0 || h <= 0)
        return false;
    // The clip is cut to the surface first, so no row or column outside the pixels is touched.
    // With x = -10 and w = 50 on a wide enough surface, area starts at 0 with width 40, and
    // reading begins at source column 10.
    const SDL_Rect whole{0, 0, surface->w, surface->h}, rect{x, y, w, h};
    SDL_Rect bounded, area;
    if (!SDL_IntersectRect(&clip, &whole, &bounded) || !SDL_IntersectRect(&rect, &bounded, &area))
        return true;
    // With a zero alpha every pixel would come out unchanged.
    if (alphaMod == 0) return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int row = area.y; row < area.y + area.h; ++row)
        CopyRow(reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(row) * surface->pitch) +
                    area.x,
                src + static_cast<ptrdiff_t>(row - y) * srcPitch + (area.x - x), area.w,
                alphaMod);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// Same clipping and results as BlendCopy, but the pixels replace what was there, alpha included.
// The source must not overlap the surface's pixels, because memcpy does not allow it.
bool CopyOpaque(SDL_Surface* surface, int x, int y, const uint32_t* src, int srcPitch, int w, int h,
                const SDL_Rect& clip) {
    if (!surface || !surface->format || surface->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        !src || w <= 0 || h <= 0)
        return false;
    const SDL_Rect whole{0, 0, surface->w, surface->h}, rect{x, y, w, h};
    SDL_Rect bounded, area;
    if (!SDL_IntersectRect(&clip, &whole, &bounded) || !SDL_IntersectRect(&rect, &bounded, &area))
        return true;
    // Locked only after the early returns, so each successful lock meets its unlock.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int row = area.y; row < area.y + area.h; ++row)
        std::memcpy(reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(row) * surface->pitch) +
                        area.x,
                    src + static_cast<ptrdiff_t>(row - y) * srcPitch + (area.x - x),
                    static_cast<size_t>(area.w) * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// The colour is the same for the whole rectangle, so its products with alpha are worked out once
// and only the destination is multiplied per pixel.
bool BlendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip,
                   SDL_Color colour) {
    if (!surface || !surface->format || surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    SDL_Rect area;
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect bounded;
    if (!SDL_IntersectRect(&clip, &whole, &bounded) || !SDL_IntersectRect(&rect, &bounded, &area))
        return true;
    const uint32_t a = colour.a, keep = 255 - a;
    // The colour's share of each lane: red and blue in one word, alpha (as 255) and green in
    // the other.
    const uint32_t addRb = (static_cast<uint32_t>(colour.r) << 16 | colour.b) * a;
    // Each product is at most 65025 and fits its 16 bits, so one multiplication serves both lanes
    // without the lower spilling into the upper.
    const uint32_t addAg = (255u << 16 | colour.g) * a;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int y = area.y; y < area.y + area.h; ++y) {
        BlendRow(reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * surface->pitch) +
                     area.x,
                 area.w, keep, addRb, addAg);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

}  // namespace engine
