#pragma once
// A picture in memory as RGBA bytes, for screenshots and comparing them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

    bool Empty() const { return width <= 0 || height <= 0; }
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
    }

    static std::optional<PixelImage> LoadPng(const std::filesystem::path& path);
    bool SavePng(const std::filesystem::path& path) const;
    // Averages blocks of pixels down to the given size (both sizes divide evenly, or the
    // nearest block is taken).
    PixelImage Downscaled(int newWidth, int newHeight) const;
};

struct ImageDifference {
    double meanAbsolute = 0;    // over every channel of every pixel, 0..255
    double differingShare = 0;  // share of pixels with a channel off by more than the threshold
};

// Sizes must match; a mismatch is reported as everything differing. With `slack` > 0 a pixel of
// `a` also matches any pixel of `b` up to that many pixels away (renderers that place edges
// half a pixel apart); the mean is then taken over the best matches.
ImageDifference Compare(const PixelImage& a, const PixelImage& b, int channelThreshold = 32,
                        int slack = 0);

}  // namespace engine
