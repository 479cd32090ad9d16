#pragma once
// Named pictures that code draws into and RawImage components show (the erase picture, say).
// A target keeps its pixels in memory, so effects that need a blend the renderer cannot do
// compose on the CPU and mark the region they changed; the renderer uploads only that region.
// A world service: world.Service<engine::RenderTargets>().

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Texture;

namespace engine {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    // The smallest rectangle holding both (an empty one holds nothing).
    PixelRect Union(const PixelRect& o) const;
    PixelRect Intersect(const PixelRect& o) const;
    constexpr bool operator==(const PixelRect&) const = default;
};

class RenderTarget {
  public:
    RenderTarget(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Four bytes a pixel, R G B A, rows from the top, `Width() * 4` bytes a row.
    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
    const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }

    void Fill(Color color);
    // Copies a block of RGBA pixels (`pitch` bytes a row) to (x, y); parts outside are dropped.
    void WriteRegion(int x, int y, int w, int h, const uint8_t* rgba, int pitch);
    // Tells the renderer that pixels in this rectangle were changed through Pixels().
    void MarkChanged(PixelRect region);
    // Grows every time pixels change; the renderer compares it with what it uploaded.
    uint64_t Version() const { return version_; }
    // Unique to this target for the whole run, so a replaced target is never taken for the old.
    uint64_t Serial() const { return serial_; }
    // The region changed after `version` (the whole target when that is too long ago).
    PixelRect ChangedSince(uint64_t version) const;
    // Every pixel outside this rectangle is fully transparent (it bounds what was drawn since the
    // target was last made clear), so an erase mask need not look outside it.
    PixelRect Painted() const { return painted_; }

  private:
    int width_;
    int height_;
    // Four bytes a pixel, kept as whole words so a fill writes 32 bits at a time.
    std::vector<uint32_t> pixels_;
    struct Change {
        uint64_t version;
        PixelRect region;
    };
    uint64_t version_ = 0;
    uint64_t serial_;
    std::vector<Change> changes_;  // the latest few, oldest first
    PixelRect painted_;
    // The pixel every pixel outside `painted_` holds, when the target was last made clear.
    std::optional<uint32_t> clearWord_;
};

// Sends what changed in `target` since `uploadedVersion` (0: everything) to `texture`, an RGBA32
// texture of the target's size, and moves `uploadedVersion` on. Returns the region sent; the
// renderer shows targets through this, so a stroke costs its own region, not the screen.
PixelRect UploadChanges(const RenderTarget& target, SDL_Texture* texture,
                        uint64_t& uploadedVersion);

class RenderTargets {
  public:
    // A new target, or the existing one when it already has this size; sizes are clamped to
    // 1..4096 so bad input cannot ask for gigabytes.
    RenderTarget& Create(std::string_view name, int width, int height);
    RenderTarget* Find(std::string_view name) const;
    void Remove(std::string_view name);

  private:
    std::map<std::string, std::unique_ptr<RenderTarget>, std::less<>> targets_;
};

}  // namespace engine
