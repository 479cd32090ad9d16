// Solid triangles drawn as rows of plain fills cover the pixels the software renderer's own
// triangle filler covers, each once.

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/internal/TriangleSpans.h"

namespace {

constexpr int kSide = 64;

// Which pixels of a kSide square the renderer's geometry covers.
std::vector<int> ByRenderer(const std::vector<SDL_Vertex>& tris) {
    // Four bytes a pixel, cleared to zero and drawn on in opaque white without blending, so any
    // pixel that is not zero was covered.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(sdl, nullptr, tris.data(), static_cast<int>(tris.size()), nullptr, 0);
    // SDL queues draw commands. Without the flush the pixels could be read before the triangles
    // reach the surface.
    SDL_RenderFlush(sdl);
    std::vector<int> covered(kSide * kSide);
    // The pitch is in bytes and may include padding, hence the division by four to step through
    // 32-bit pixels.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            covered[y * kSide + x] =
                static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x] != 0 ? 1 : 0;
    // The renderer draws into the surface, so it goes first.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(s);
    return covered;
}

// Counts how often each pixel is filled instead of just marking it, so overlapping rows show up as
// 2. The counts are indexed unchecked, so the clip must lie within the kSide square.
std::vector<int> BySpans(const std::vector<SDL_Vertex>& tris, const SDL_Rect& clip) {
    std::vector<SDL_Rect> rows;
    engine::TriangleSpans(tris.data(), tris.size(), clip, rows);
    std::vector<int> covered(kSide * kSide);
    for (const SDL_Rect& r : rows) {
        EXPECT_EQ(r.h, 1);
        for (int x = r.x; x < r.x + r.w; ++x) ++covered[r.y * kSide + x];
    }
    return covered;
}

SDL_Vertex V(float x, float y) {
    return {{x, y}, {255, 255, 255, 255}, {0, 0}};
}

TEST(TriangleSpansTest, CoversWhatTheRenderersFillerCoversEachPixelOnce) {
    struct Case {
        const char* name;
        std::vector<SDL_Vertex> tris;
    };
    std::vector<SDL_Vertex> fan;  // a turned disc of thin slices, as a wheel's sectors are
    for (int k = 0; k < 24; ++k) {
        // Each slice spans 15 degrees, and its closing angle is worked out just as the next one's
        // opening angle is. Neighbours therefore share an edge exactly, which is where a pixel
        // could be filled twice or missed.
        const float a0 = 0.3f + static_cast<float>(k) * 6.2831853f / 24;
        const float a1 = 0.3f + static_cast<float>(k + 1) * 6.2831853f / 24;
        fan.push_back(V(31.7f, 32.2f));
        fan.push_back(V(31.7f + 27.3f * std::cos(a0), 32.2f + 27.3f * std::sin(a0)));
        fan.push_back(V(31.7f + 27.3f * std::cos(a1), 32.2f + 27.3f * std::sin(a1)));
    }
    const Case cases[] = {
        {"square of two triangles", {V(8, 8), V(40, 8), V(40, 40), V(8, 8), V(40, 40), V(8, 40)}},
        {"turned thin sliver", {V(3.3f, 10.8f), V(60.1f, 20.4f), V(58.7f, 23.9f)}},
        {"fan", fan},
    };
    const SDL_Rect whole{0, 0, kSide, kSide};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> want = ByRenderer(c.tris), got = BySpans(c.tris, whole);
        int differ = 0, twice = 0, count = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            // Only covered or not is compared here; double fills are counted apart, so one kind of
            // error cannot hide the other.
            differ += (got[i] > 0) != (want[i] > 0);
            twice += got[i] > 1;
            count += want[i];
        }
        // Two empty pictures would agree perfectly, so the reference must have drawn something.
        EXPECT_GT(count, 20);
        // The filler's own rule at an edge's very end may differ by a pixel or so.
        EXPECT_LE(differ, count / 100 + 2);
        EXPECT_EQ(twice, 0);
    }
}

TEST(TriangleSpansTest, StaysInsideTheClipAndSkipsNonsense) {
    // The triangle surrounds the clip and its unclipped rows would be around a billion pixels
    // long, so every bound below depends on the clipping.
    const std::vector<SDL_Vertex> big{V(-1e9f, -1e9f), V(1e9f, 0), V(0, 1e9f)};
    const SDL_Rect clip{10, 12, 20, 8};
    std::vector<SDL_Rect> rows;
    engine::TriangleSpans(big.data(), big.size(), clip, rows);
    for (const SDL_Rect& r : rows) {
        EXPECT_GE(r.x, clip.x);
        EXPECT_LE(r.x + r.w, clip.x + clip.w);
        EXPECT_GE(r.y, clip.y);
        EXPECT_LT(r.y, clip.y + clip.h);
    }
    // Rows of the first triangle would make the final emptiness check fail.
    rows.clear();
    // A single coordinate that is not a number is enough to drop the whole triangle.
    const std::vector<SDL_Vertex> nan{V(NAN, 0), V(10, 10), V(0, 10)};
    engine::TriangleSpans(nan.data(), nan.size(), {0, 0, 64, 64}, rows);
    EXPECT_TRUE(rows.empty());
}

}  // namespace
