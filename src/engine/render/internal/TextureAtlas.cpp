#include "engine/render/internal/TextureAtlas.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// The top-left corner of every page is opaque white, this many texels a side: plain fills
// sample its centre, which filtering cannot mix with a neighbour.
constexpr int kWhiteSide = 4;
// A picture goes on a shelf at most this much taller than itself (in quarters and texels),
// so small pictures do not waste the height of a tall one's shelf.
constexpr int kShelfSlack = 2;
}  // namespace

uint64_t NewPictureSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

TextureAtlas::TextureAtlas(SDL_Renderer* sdl) : sdl_(sdl) {
    SDL_RendererInfo info{};
    if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0) {
        if (info.max_texture_width > 0) side_ = std::min(side_, info.max_texture_width);
        if (info.max_texture_height > 0) side_ = std::min(side_, info.max_texture_height);
    }
}

TextureAtlas::~TextureAtlas() {
    Clear();
}

void TextureAtlas::Clear() {
    for (Page& p : pages_)
        if (p.texture) SDL_DestroyTexture(p.texture);
    pages_.clear();
    places_.clear();
}

bool TextureAtlas::NewPage() {
    if (pages_.size() >= kMaxPages || side_ < 64) return false;
    SDL_Texture* texture =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side_, side_);
    if (!texture) return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const std::vector<uint32_t> white(kWhiteSide * kWhiteSide, 0xFFFFFFFFu);
    const SDL_Rect corner{0, 0, kWhiteSide, kWhiteSide};
    SDL_UpdateTexture(texture, &corner, white.data(), kWhiteSide * 4);
    Page page;
    page.texture = texture;
    page.nextY = kWhiteSide;
    pages_.push_back(page);
    return true;
}

float TextureAtlas::WhiteUV() const {
    return static_cast<float>(kWhiteSide) / 2 / static_cast<float>(side_);
}

SDL_Texture* TextureAtlas::PageFor(const SDL_Texture* preferred) {
    for (const Page& p : pages_)
        if (preferred && p.texture == preferred) return p.texture;
    if (pages_.empty() && !NewPage()) return nullptr;
    return pages_.front().texture;
}

// Its shelves emptied and its pictures dropped: the page is packed afresh.
void TextureAtlas::Reset(size_t page) {
    for (auto it = places_.begin(); it != places_.end();)
        it = it->second.page == page ? places_.erase(it) : std::next(it);
    Page& p = pages_[page];
    p.shelves.clear();
    p.nextY = kWhiteSide;
    p.pictures = 0;
}

// Room for w x h texels on `page` (a shelf that fits, else a new shelf): its corner.
bool TextureAtlas::Pack(Page& page, int w, int h, int& x, int& y) {
    for (Shelf& s : page.shelves) {
        if (s.h < h || s.h > h + h / 4 + kShelfSlack || s.x + w > side_) continue;
        x = s.x;
        y = s.y;
        s.x += w;
        return true;
    }
    if (page.nextY + h > side_ || w > side_) return false;
    page.shelves.push_back({page.nextY, h, w});
    x = 0;
    y = page.nextY;
    page.nextY += h;
    return true;
}

// The picture with a border of its own edge texels around it, so that smooth scaling reads at
// its edges what it would read from a texture of its own.
void TextureAtlas::Upload(const Page& page, int x, int y, const uint32_t* argb, int w, int h,
                          int pitch) {
    const int bw = w + 2, bh = h + 2;
    bordered_.resize(static_cast<size_t>(bw) * static_cast<size_t>(bh));
    for (int row = 0; row < bh; ++row) {
        const int from = std::clamp(row - 1, 0, h - 1);
        const uint32_t* src = argb + static_cast<ptrdiff_t>(from) * pitch;
        uint32_t* dst = bordered_.data() + static_cast<ptrdiff_t>(row) * bw;
        dst[0] = src[0];
        std::copy(src, src + w, dst + 1);
        dst[bw - 1] = src[w - 1];
    }
    const SDL_Rect rect{x, y, bw, bh};
    SDL_UpdateTexture(page.texture, &rect, bordered_.data(), bw * 4);
}

const TextureAtlas::Place* TextureAtlas::Find(uint64_t serial) {
    auto it = places_.find(serial);
    if (it == places_.end()) return nullptr;
    it->second.lastUsed = frame_;
    pages_[it->second.page].lastUsed = frame_;
    return &it->second.place;
}

const TextureAtlas::Place* TextureAtlas::Find(uint64_t serial, const uint32_t* argb, int w, int h,
                                              int pitch) {
    if (const Place* known = Find(serial)) return known;
    if (!argb || w <= 0 || h <= 0 || pitch < w || w > kMaxPictureWidth || h > kMaxPictureHeight)
        return nullptr;
    const int bw = w + 2, bh = h + 2;
    int x = 0, y = 0;
    size_t page = pages_.size();
    for (size_t i = 0; i < pages_.size(); ++i)
        if (Pack(pages_[i], bw, bh, x, y)) {
            page = i;
            break;
        }
    if (page == pages_.size() && NewPage() && Pack(pages_.back(), bw, bh, x, y))
        page = pages_.size() - 1;
    if (page == pages_.size()) {
        // Every page is full: the one drawn from longest ago is given to the new picture,
        // unless it is drawn from in this frame (what is on the screen stays).
        size_t oldest = pages_.size();
        for (size_t i = 0; i < pages_.size(); ++i)
            if (pages_[i].lastUsed < frame_ &&
                (oldest == pages_.size() || pages_[i].lastUsed < pages_[oldest].lastUsed))
                oldest = i;
        if (oldest == pages_.size()) return nullptr;
        Reset(oldest);
        ++reused_;
        if (!Pack(pages_[oldest], bw, bh, x, y)) return nullptr;
        page = oldest;
    }
    Page& p = pages_[page];
    Upload(p, x, y, argb, w, h, pitch);
    ++p.pictures;
    p.lastUsed = frame_;
    Entry& e = places_[serial];
    e.place = {p.texture, x + 1, y + 1, w, h};
    e.page = page;
    e.lastUsed = frame_;
    return &e.place;
}

void TextureAtlas::EndFrame() {
    for (auto it = places_.begin(); it != places_.end();) {
        if (frame_ - it->second.lastUsed <= kEvictAfterFrames) {
            ++it;
            continue;
        }
        --pages_[it->second.page].pictures;
        it = places_.erase(it);
    }
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].pictures == 0 && !pages_[i].shelves.empty()) Reset(i);
    ++frame_;
}

}  // namespace engine
