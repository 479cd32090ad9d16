// The blend loops are written so the compiler turns them into vector code: built with its
// fullest optimisation, and on x86-64 also for AVX2, picked when the processor has it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/render/internal/PixelBlend.h"

#include <SDL_surface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Two 8-bit lanes (bits 0-7 and 16-23) of sums up to 255 × 255, each divided by 255 and rounded.
inline uint32_t DivideLanesBy255(uint32_t x) {
    // Adding 128 and then a 256th of the sum gives a rounded division by 255 without dividing: 100
    // × 50 = 5000 becomes 5128, plus 20 is 5148, and the shift leaves 20. A lane peaks at 65025 +
    // 128 + 254 = 65407, below 65536, so the low lane never carries into the high one.
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LAMPLIT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LAMPLIT_VECTOR_CLONES
#endif

// Lays one colour over a row. addRb and addAg are the colour already multiplied by its alpha, and
// keep is 255 minus that alpha, so a lane's sum stays within 255 × 255. Red 200 at alpha 128 over
// red 100 is 100 × 127 + 200 × 128 = 38300, which divides to 150.
LAMPLIT_VECTOR_CLONES
void BlendRow(uint32_t* __restrict row, int n, uint32_t keep, uint32_t addRb, uint32_t addAg) {
    for (int x = 0; x < n; ++x) {
        const uint32_t d = row[x];
        const uint32_t rb = DivideLanesBy255((d & 0x00FF00FFu) * keep + addRb);
        const uint32_t ag = DivideLanesBy255((d >> 8 & 0x00FF00FFu) * keep + addAg);
        row[x] = ag << 8 | rb;
    }
}

// Lays a row of straight-alpha pixels over another, each with its own alpha scaled by alphaMod. In
// the alpha lane the source counts as 255, so after weighting by a it adds exactly a, and an
// opaque destination stays opaque. The rows must not overlap.
LAMPLIT_VECTOR_CLONES
void CopyRow(uint32_t* __restrict row, const uint32_t* __restrict src, int n, uint32_t alphaMod) {
    for (int x = 0; x < n; ++x) {
        const uint32_t s = src[x], d = row[x];
        const uint32_t a = DivideLanesBy255((s >> 24) * alphaMod) & 0xFFu;
        const uint32_t keep = 255 - a;
        const uint32_t rb = DivideLanesBy255((d & 0x00FF00FFu) * keep + (s & 0x00FF00FFu) * a);
        const uint32_t ag =
            DivideLanesBy255((d >> 8 & 0x00FF00FFu) * keep + ((s >> 8 & 0xFFu) | 0x00FF0000u) * a);
        row[x] = ag << 8 | rb;
    }
}

}  // namespace

// Finds, for each row of a tightly packed picture, the span outside which everything is clear, and
// the longest fully opaque stretch within it (the first one on a tie). Alphas 0, 255, 255, 128,
// 255, 0 give from 1, to 5 and opaque 1 to 3; the lone opaque pixel at 4 is left to blending. Ends
// are exclusive, and a wholly clear row gets an empty span at w.
std::vector<RowRun> RowRunsOf(const uint32_t* argb, int w, int h) {
    std::vector<RowRun> runs(static_cast<size_t>(std::max(h, 0)));
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = argb + static_cast<ptrdiff_t>(y) * w;
        RowRun& r = runs[static_cast<size_t>(y)];
        int from = 0, to = w;
        while (from < w && row[from] >> 24 == 0) ++from;
        while (to > from && row[to - 1] >> 24 == 0) --to;
        r.from = from;
        r.to = to;
        r.opaqueFrom = r.opaqueTo = from;
        for (int x = from; x < to;) {
            if (row[x] >> 24 != 255) {
                ++x;
                continue;
            }
            int end = x;
            while (end < to && row[end] >> 24 == 255) ++end;
            if (end - x > r.opaqueTo - r.opaqueFrom) {
                r.opaqueFrom = x;
                r.opaqueTo = end;
            }
            x = end;
        }
    }
    return runs;
}

namespace {

// Whether a block of ARGB pixels can be copied onto the surface at all, and where it lands
// inside the surface and the clip (an empty area when nowhere).
bool LandingArea(const SDL_Surface* surface, const uint32_t* src, int x, int y, int w, int h,
                 const SDL_Rect& clip, SDL_Rect& area) {
    if (!surface || !surface->format || surface->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        !src || w <= 0 || h <= 0)
        return false;
    const SDL_Rect whole{0, 0, surface->w, surface->h}, rect{x, y, w, h};
    SDL_Rect bounded;
    // An empty landing still returns true: false is kept for blocks that cannot be copied this way
    // at all, so callers can tell the two apart.
    if (!SDL_IntersectRect(&clip, &whole, &bounded) || !SDL_IntersectRect(&rect, &bounded, &area))
        area = {0, 0, 0, 0};
    return true;
}

}  // namespace

// Returns false only when nothing was written, for an unsuitable surface or block or a failed
// lock; a block that falls outside the clip counts as done. srcPitch is in pixels, while the
// surface's own pitch is in bytes. When runs is given, it must describe this same block, one entry
// per row, with columns counted from the block's left edge.
bool BlendCopy(SDL_Surface* surface, int x, int y, const uint32_t* src, int srcPitch, int w, int h,
               const SDL_Rect& clip, uint8_t alphaMod, const RowRun* runs) {
    SDL_Rect area;
    if (!LandingArea(surface, src, x, y, w, h, clip, area)) return false;
    if (area.w <= 0 || area.h <= 0 || alphaMod == 0) return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int row = area.y; row < area.y + area.h; ++row) {
        uint32_t* to =
            reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(row) * surface->pitch);
        const uint32_t* from = src + static_cast<ptrdiff_t>(row - y) * srcPitch;
        // Columns of the block that land inside the area.
        const int c0 = area.x - x, c1 = c0 + area.w;
        if (!runs) {
            CopyRow(to + area.x, from + c0, area.w, alphaMod);
            continue;
        }
        // A clear pixel leaves what lies beneath, and an opaque one at full alpha replaces it:
        // only the pixels between are blended.
        const RowRun& r = runs[row - y];
        const int a0 = std::max(c0, r.from), a1 = std::min(c1, r.to);
        if (a1 <= a0) continue;
        // Clamping in this order gives a0 <= o0 <= o1 <= a1, so the three spans below cover the
        // visible part once without overlap. With a run of 1 to 5, opaque 1 to 3, and visible
        // columns 2 to 6, column 2 is copied and columns 3 and 4 are blended.
        int o0 = std::clamp(r.opaqueFrom, a0, a1), o1 = std::clamp(r.opaqueTo, o0, a1);
        // A plain copy would ignore alphaMod, so below full alpha the opaque span is emptied and
        // the first CopyRow takes everything.
        if (alphaMod != 255) o0 = o1 = a1;
        if (o0 > a0) CopyRow(to + x + a0, from + a0, o0 - a0, alphaMod);
        if (o1 > o0) std::memcpy(to + x + o0, from + o0, static_cast<size_t>(o1 - o0) * 4);
        if (a1 > o1) CopyRow(to + x + o1, from + o1, a1 - o1, alphaMod);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// Copies pixels as they are, alpha included and without looking at it, so it suits blocks known to
// be opaque. Clipping and the return value work as in BlendCopy.
bool CopyOpaque(SDL_Surface* surface, int x, int y, const uint32_t* src, int srcPitch, int w, int h,
                const SDL_Rect& clip) {
    SDL_Rect area;
    if (!LandingArea(surface, src, x, y, w, h, clip, area)) return false;
    if (area.w <= 0 || area.h <= 0) return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int row = area.y; row < area.y + area.h; ++row)
        std::memcpy(
            reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(row) * surface->pitch) +
                area.x,
            src + static_cast<ptrdiff_t>(row - y) * srcPitch + (area.x - x),
            static_cast<size_t>(area.w) * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// Makes the input that BlendTransformed samples: colour multiplied by alpha, with a clear border
// one pixel wide so that edges fade out when interpolated. `out` needs room for (w + 2) × (h + 2)
// pixels and must not overlap argb, because it is cleared first. Source pixel (0, 0) lands at (1,
// 1).
void PremultipliedWithBorder(const uint32_t* argb, int w, int h, uint32_t* out) {
    const int pw = w + 2;
    std::fill(out, out + static_cast<ptrdiff_t>(pw) * (h + 2), 0u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = argb[static_cast<ptrdiff_t>(y) * w + x];
            const uint32_t a = p >> 24;
            const uint32_t rb = DivideLanesBy255((p & 0x00FF00FFu) * a);
            const uint32_t g = DivideLanesBy255((p >> 8 & 0xFFu) * a);
            out[static_cast<ptrdiff_t>(y + 1) * pw + x + 1] = a << 24 | g << 8 | rb;
        }
}

namespace {

// The pixels x of a row (centres x + 0.5) for which 0 <= k·(x + 0.5) + c < limit.
void Within(double k, double c, double limit, double& from, double& to) {
    // With k zero the value is the same along the whole row, so the row is either kept or dropped,
    // and the division below is avoided.
    if (k == 0) {
        if (c < 0 || c >= limit) to = from;  // none
        return;
    }
    // Solves for both ends; a negative k swaps them. With k = 0.5, c = -2 and limit 9 the ends are
    // 3.5 and 21.5, which the caller rounds up to pixels 4 to 21.
    double a = (0 - c) / k - 0.5, b = (limit - c) / k - 0.5;
    if (a > b) std::swap(a, b);
    from = std::max(from, a);
    to = std::min(to, b);
}

// Two lanes of premultiplied pixels mixed by w (0..256) of the second.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
    // The weights add up to 256, so a shift replaces the division: 200 and 100 at w = 64 give (200
    // × 192 + 100 × 64) >> 8 = 175. The second pair of lanes needs no shift, as its results
    // already sit in the high bytes.
    const uint32_t rb = ((p & 0x00FF00FFu) * (256 - w) + (q & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    const uint32_t ag =
        ((p >> 8 & 0x00FF00FFu) * (256 - w) + (q >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return ag | rb;
}

}  // namespace

// Draws a padded, premultiplied picture through an affine map with bilinear sampling. The matrix
// runs backwards, from surface to picture: a pixel centre (x, y) samples at m[0]·x + m[1]·y + m[2]
// across and m[3]·x + m[4]·y + m[5] down. False means that nothing was drawn because the surface
// or picture does not qualify or the lock failed; true includes having nothing to draw.
bool BlendTransformed(SDL_Surface* surface, const SDL_Rect& box, const SDL_Rect& clip,
                      const uint32_t* padded, int pw, int ph, const double m[6], uint8_t alphaMod) {
    if (!surface || !surface->format || surface->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        !padded || pw < 2 || ph < 2 || pw > 16384 || ph > 16384)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i])) return true;
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_Rect bounded, area;
    if (!SDL_IntersectRect(&clip, &whole, &bounded) || !SDL_IntersectRect(&box, &bounded, &area))
        return true;
    if (alphaMod == 0) return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    // Sample points stay where both neighbours exist: [0, pw - 1) x [0, ph - 1).
    const double limitX = pw - 1, limitY = ph - 1;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const double yc = y + 0.5;
        const double cx = m[1] * yc + m[2], cy = m[4] * yc + m[5];
        double from = area.x, to = area.x + area.w;
        // Narrowing the row to the pixels whose samples fall inside the picture spares the inner
        // loop a test per pixel.
        Within(m[0], cx, limitX, from, to);
        Within(m[3], cy, limitY, from, to);
        const int x0 = std::max(area.x, static_cast<int>(std::ceil(from)));
        const int x1 = std::min(area.x + area.w, static_cast<int>(std::ceil(to)));
        if (x1 <= x0) continue;
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * surface->pitch);
        // 16.16 fixed point along the row.
        const double sx0 = m[0] * (x0 + 0.5) + cx, sy0 = m[3] * (x0 + 0.5) + cy;
        int64_t sx = static_cast<int64_t>(sx0 * 65536.0), sy = static_cast<int64_t>(sy0 * 65536.0);
        const int64_t dx = static_cast<int64_t>(m[0] * 65536.0),
                      dy = static_cast<int64_t>(m[3] * 65536.0);
        for (int x = x0; x < x1; ++x, sx += dx, sy += dy) {
            // The fixed-point steps are truncated, so the position can drift slightly past the
            // computed range; the clamp keeps the four texels read below inside the picture.
            const int ix = std::clamp(static_cast<int>(sx >> 16), 0, pw - 2);
            const int iy = std::clamp(static_cast<int>(sy >> 16), 0, ph - 2);
            // The top eight bits of the fraction are the weight of the next texel: position 3.75
            // gives ix = 3 and fx = 192.
            const uint32_t fx = static_cast<uint32_t>(sx >> 8 & 0xFF);
            const uint32_t fy = static_cast<uint32_t>(sy >> 8 & 0xFF);
            const uint32_t* t = padded + static_cast<ptrdiff_t>(iy) * pw + ix;
            // Between four clear texels nothing shows (most of a text's or an emoji's box).
            if ((t[0] | t[1] | t[pw] | t[pw + 1]) == 0) continue;
            uint32_t s = Mix(Mix(t[0], t[1], fx), Mix(t[pw], t[pw + 1], fx), fy);
            if (alphaMod != 255) {
                // Premultiplied pixels fade by scaling all four lanes, not alpha alone.
                s = DivideLanesBy255((s & 0x00FF00FFu) * alphaMod) |
                    DivideLanesBy255((s >> 8 & 0x00FF00FFu) * alphaMod) << 8;
            }
            const uint32_t a = s >> 24;
            if (a == 0) continue;
            const uint32_t keep = 255 - a, d = row[x];
            // The source is already multiplied by its alpha, so only the destination is scaled. No
            // source lane exceeds a in premultiplied input, so each sum stays within 255.
            const uint32_t rb = (s & 0x00FF00FFu) + DivideLanesBy255((d & 0x00FF00FFu) * keep);
            const uint32_t ag =
                (s >> 8 & 0x00FF00FFu) + DivideLanesBy255((d >> 8 & 0x00FF00FFu) * keep);
            row[x] = (ag & 0x00FF00FFu) << 8 | (rb & 0x00FF00FFu);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// Lays one straight-alpha colour over the visible part of a rectangle. Alpha 0 leaves the pixels
// as they were, since d × 255 / 255 gives back d, and alpha 255 replaces them.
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
    const uint32_t addAg = (255u << 16 | colour.g) * a;
    // The lock comes after the early returns, so none of them has to release it.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int y = area.y; y < area.y + area.h; ++y) {
        BlendRow(
            reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * surface->pitch) + area.x,
            area.w, keep, addRb, addAg);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

}  // namespace engine
