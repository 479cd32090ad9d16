/*
 * Keeps pictures in memory with a log of what changed in each, and sends only the changed
 * rectangles to their textures. Fill and WriteRegion write pixels and then call MarkChanged, as
 * code writing through Pixels() must; that raises the version, logs the rectangle and grows the
 * painted area. UploadChanges asks ChangedSince what the caller's last version lacks, and
 * RenderTargets owns the targets by name.
 */
#include "engine/render/RenderTargets.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine {
namespace {
uint64_t NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace

PixelRect PixelRect::Union(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    // Rectangles that only touch share nothing: one ending at x = 10 and one starting there give
    // an empty result.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

RenderTarget::RenderTarget(int width, int height)
    : width_(std::clamp(width, 1, 4096)),
      height_(std::clamp(height, 1, 4096)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0),
      serial_(NextSerial()),
      clearWord_(0) {
    // The version becomes 1 here, so a reader still at 0 is behind. The painted area is emptied
    // afterwards, because MarkChanged has just grown it to the full size.
    MarkChanged({0, 0, width_, height_});
    painted_ = {};  // made clear
}

void RenderTarget::Fill(Color color) {
    auto channel = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const uint8_t px[4] = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
    uint32_t word;
    std::memcpy(&word, px, 4);
    // Made clear in the colour it was made clear in before: only what was painted since needs
    // it again (a stroke's region, not the whole picture).
    PixelRect region{0, 0, width_, height_};
    if (px[3] == 0 && clearWord_ && *clearWord_ == word) region = painted_;
    // A second identical clear finds nothing painted, writes nothing and leaves the version alone,
    // so no upload follows.
    if (!region.Empty()) {
        for (int row = region.y; row < region.y + region.h; ++row) {
            uint32_t* at =
                pixels_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_) + region.x;
            std::fill(at, at + region.w, word);
        }
        MarkChanged(region);
    }
    // Has to follow MarkChanged, which adds the region to `painted_`. Any fill that is not fully
    // clear drops the remembered word, so the next clear one writes the whole target.
    if (px[3] == 0) {
        painted_ = {};
        clearWord_ = word;
    } else {
        clearWord_.reset();
    }
}

void RenderTarget::WriteRegion(int x, int y, int w, int h, const uint8_t* rgba, int pitch) {
    if (!rgba) return;
    const PixelRect area = PixelRect{x, y, w, h}.Intersect({0, 0, width_, height_});
    if (area.Empty()) return;
    for (int row = 0; row < area.h; ++row) {
        // Skips the part of the block cut off at the top and left: with x = -5, copying starts 5
        // pixels, or 20 bytes, into each source row.
        const uint8_t* src = rgba + static_cast<ptrdiff_t>(area.y - y + row) * pitch +
                             static_cast<ptrdiff_t>(area.x - x) * 4;
        uint8_t* dst = Pixels() + (static_cast<size_t>(area.y + row) * width_ + area.x) * 4;
        std::memcpy(dst, src, static_cast<size_t>(area.w) * 4);
    }
    MarkChanged(area);
}

void RenderTarget::MarkChanged(PixelRect region) {
    region = region.Intersect({0, 0, width_, height_});
    if (region.Empty()) return;
    painted_ = painted_.Union(region);
    changes_.push_back({++version_, region});
    // Enough for several strokes a frame; a reader further behind uploads everything.
    if (changes_.size() > 64) changes_.erase(changes_.begin());
}

PixelRect RenderTarget::ChangedSince(uint64_t version) const {
    if (version >= version_) return {};
    // Logged versions follow one another without gaps. If the oldest is 10, a reader at 9 can
    // catch up, but one at 8 has missed change 9 and gets everything.
    if (changes_.empty() || changes_.front().version > version + 1) return {0, 0, width_, height_};
    PixelRect region;
    for (const Change& c : changes_)
        if (c.version > version) region = region.Union(c.region);
    return region;
}

PixelRect UploadChanges(const RenderTarget& target, SDL_Texture* texture,
                        uint64_t& uploadedVersion) {
    const PixelRect changed = uploadedVersion == 0
                                  ? PixelRect{0, 0, target.Width(), target.Height()}
                                  : target.ChangedSince(uploadedVersion);
    if (texture && !changed.Empty()) {
        const SDL_Rect r{changed.x, changed.y, changed.w, changed.h};
        const uint8_t* start =
            target.Pixels() + (static_cast<size_t>(changed.y) * target.Width() + changed.x) * 4;
        // The pitch is a full row of the target, since the region's rows lie that far apart in
        // memory.
        SDL_UpdateTexture(texture, &r, start, target.Width() * 4);
    }
    uploadedVersion = target.Version();
    return changed;
}

RenderTarget& RenderTargets::Create(std::string_view name, int width, int height) {
    auto it = targets_.find(name);
    // Compared with clamped sizes, so asking for 5000 again finds the 4096 target, its pixels
    // kept.
    if (it != targets_.end() && it->second->Width() == std::clamp(width, 1, 4096) &&
        it->second->Height() == std::clamp(height, 1, 4096))
        return *it->second;
    auto target = std::make_unique<RenderTarget>(width, height);
    RenderTarget& ref = *target;
    // Replacing a target of another size destroys it, so references and pointers to the old one
    // must not be used after this.
    targets_[std::string(name)] = std::move(target);
    return ref;
}

RenderTarget* RenderTargets::Find(std::string_view name) const {
    auto it = targets_.find(name);
    return it == targets_.end() ? nullptr : it->second.get();
}

void RenderTargets::Remove(std::string_view name) {
    auto it = targets_.find(name);
    if (it != targets_.end()) targets_.erase(it);
}

}  // namespace engine
