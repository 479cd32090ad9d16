/*
 * Moves pictures between PNG files and packed RGBA bytes, shrinks them by averaging blocks, and
 * measures how far two of them differ. A failed load gives nullopt, a failed save false, and an
 * impossible shrink an empty picture. A screenshot can be loaded, brought to another picture's
 * size with Downscaled and handed to Compare, since all of them share one layout: rows without
 * padding, read through At.
 */
#include "engine/render/PixelImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

std::optional<PixelImage> PixelImage::LoadPng(const std::filesystem::path& path) {
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (!loaded) return std::nullopt;
    // Whatever layout the file had, the bytes now lie in R, G, B, A order. The result is a
    // separate surface, so the loaded one can go before the result is checked.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    PixelImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Row by row, because a surface's pitch may be longer than width × 4 while `rgba` has no gaps.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(
            &image.rgba[static_cast<size_t>(y) * rgba->w * 4],
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
            static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

bool PixelImage::SavePng(const std::filesystem::path& path) const {
    if (Empty()) return false;
    // The surface borrows the bytes of `rgba` without copying them, and freeing it leaves them in
    // place.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    const bool ok = IMG_SavePNG(surface, path.string().c_str()) == 0;
    if (!ok) Log::Error("Cannot write " + path.string() + ": " + IMG_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

PixelImage PixelImage::Downscaled(int newWidth, int newHeight) const {
    PixelImage out;
    if (Empty() || newWidth <= 0 || newHeight <= 0) return out;
    out.width = newWidth;
    out.height = newHeight;
    out.rgba.resize(static_cast<size_t>(newWidth) * newHeight * 4);
    for (int y = 0; y < newHeight; ++y) {
        // Shrinking 10 rows to 4 takes rows 0-1, 2-4, 5-6 and 7-9. When enlarging, the max keeps
        // at least one row in the block, so `n` below cannot be zero.
        const int y0 = y * height / newHeight, y1 = std::max(y0 + 1, (y + 1) * height / newHeight);
        for (int x = 0; x < newWidth; ++x) {
            const int x0 = x * width / newWidth, x1 = std::max(x0 + 1, (x + 1) * width / newWidth);
            int sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += At(sx, sy)[c];
            const int n = (x1 - x0) * (y1 - y0);
            // Adding half of `n` rounds to the nearest value: a sum of 10 over 4 pixels gives 3,
            // not 2.
            for (int c = 0; c < 4; ++c)
                out.rgba[(static_cast<size_t>(y) * newWidth + x) * 4 + c] =
                    static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

ImageDifference Compare(const PixelImage& a, const PixelImage& b, int channelThreshold, int slack) {
    // Two empty pictures end here too, so the divisions at the end have pixels to divide by.
    if (a.width != b.width || a.height != b.height || a.Empty()) return {255, 1};
    uint64_t total = 0;
    size_t differing = 0;
    const size_t pixels = static_cast<size_t>(a.width) * a.height;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // The closest pixel of b within the slack: sum of channel differences, and the
            // largest single channel difference of that pixel.
            int bestSum = 1 << 30, bestMax = 255;
            for (int dy = -slack; dy <= slack; ++dy) {
                for (int dx = -slack; dx <= slack; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) continue;
                    int sum = 0, most = 0;
                    for (int c = 0; c < 4; ++c) {
                        const int d = std::abs(a.At(x, y)[c] - b.At(bx, by)[c]);
                        sum += d;
                        most = std::max(most, d);
                    }
                    // `bestMax` belongs to the pixel with the smallest sum, even if another in
                    // reach has a smaller largest difference.
                    if (sum < bestSum) {
                        bestSum = sum;
                        bestMax = most;
                    }
                }
            }
            total += static_cast<uint64_t>(bestSum);
            differing += bestMax > channelThreshold ? 1 : 0;
        }
    }
    return {static_cast<double>(total) / static_cast<double>(pixels * 4),
            static_cast<double>(differing) / static_cast<double>(pixels)};
}

}  // namespace engine
