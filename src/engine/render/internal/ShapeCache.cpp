/*
 * Turns coverage masks into SDL textures, stores them by key and decides when they are freed.
 * Find, StandIn, MayMake and Make are separate steps that never call one another, so the caller
 * has to go through them; both ways of making a picture end in Keep, which alone adds entries.
 * What ties them together is frame_: a lookup that hits stamps its entry with it, and EndFrame
 * frees by that stamp and then advances it, so EndFrame must run once per frame, after the
 * drawing. Returned pointers point into the entries and hold only until that entry is replaced or
 * freed.
 */
#include "engine/render/internal/ShapeCache.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "engine/render/internal/TextureAtlas.h"

namespace engine {

namespace {
// A stand-in is shown scaled by at most this much either way.
constexpr float kMaxStandInScale = 1.3f;
}  // namespace

// Destroys textures, so the cache has to go before its SDL renderer, which frees its textures when
// it is destroyed.
ShapeCache::~ShapeCache() {
    Clear();
}

void ShapeCache::Clear() {
    for (auto& [key, e] : entries_)
        if (e.picture.texture) SDL_DestroyTexture(e.picture.texture);
    entries_.clear();
    families_.clear();
    bytes_ = 0;
}

const ShapeCache::Picture* ShapeCache::Find(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUsed = frame_;
    return &it->second.picture;
}

const ShapeCache::Picture* ShapeCache::StandIn(const std::string& key, const std::string& family,
                                               int w, int h, uint8_t alpha) {
    // Noted before any return, so a shape still waiting for its exact picture is recognised in the
    // next frame.
    askedThisFrame_.push_back(key);
    if (std::find(askedLastFrame_.begin(), askedLastFrame_.end(), key) != askedLastFrame_.end())
        return nullptr;
    auto fam = families_.find(family);
    if (fam == families_.end()) return nullptr;
    Entry* best = nullptr;
    float bestScale = kMaxStandInScale;
    for (const std::string& k : fam->second) {
        auto it = entries_.find(k);
        // A picture can be faded down when drawn but not made stronger, so fainter ones are passed
        // over.
        if (it == entries_.end() || it->second.picture.alpha < alpha) continue;
        const Picture& p = it->second.picture;
        const float sx = static_cast<float>(w) / static_cast<float>(p.w);
        const float sy = static_cast<float>(h) / static_cast<float>(p.h);
        // The worst stretch or shrink on either axis, always at least 1. A 100 x 100 picture
        // serves squares from 77 (100/77 = 1.299) to 130 (1.3) pixels; 76 gives 1.316 and is
        // refused. The division is sound because no picture is made with a zero side.
        const float scale = std::max({sx, 1 / sx, sy, 1 / sy});
        if (scale <= bestScale) {
            bestScale = scale;
            best = &it->second;
        }
    }
    if (!best) return nullptr;
    best->lastUsed = frame_;
    return &best->picture;
}

// Only answers; Make does not check the budget itself. A picture larger than the whole budget is
// refused even in a fresh frame.
bool ShapeCache::MayMake(int w, int h) const {
    return madePixelsThisFrame_ + static_cast<size_t>(w) * static_cast<size_t>(h) <=
           kMaxPixelsPerFrame;
}

const ShapeCache::Picture* ShapeCache::Make(const std::string& key, const std::string& family,
                                            const std::vector<uint8_t>& coverage, int w, int h,
                                            uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    if (w <= 0 || h <= 0 || coverage.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return nullptr;
    madePixelsThisFrame_ += coverage.size();
    // Every pixel carries the colour, the clear ones too: a turned or scaled copy blends
    // neighbours, and a clear neighbour of another colour would darken the edge.
    // ARGB8888, the layout the software renderer blends without converting.
    std::vector<uint32_t> argb(coverage.size());
    const uint32_t rgb = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    for (size_t i = 0; i < coverage.size(); ++i)
        argb[i] = static_cast<uint32_t>((coverage[i] * alpha + 127) / 255) << 24 | rgb;
    return Keep(key, family, std::move(argb), w, h, alpha, SDL_BLENDMODE_BLEND);
}

const ShapeCache::Picture* ShapeCache::MakeOnGround(const std::string& key,
                                                    const std::vector<uint8_t>& coverage, int w,
                                                    int h, uint8_t r, uint8_t g, uint8_t b,
                                                    uint8_t alpha, uint32_t groundRgb) {
    if (w <= 0 || h <= 0 || coverage.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return nullptr;
    madePixelsThisFrame_ += coverage.size();
    const uint32_t gr = groundRgb >> 16 & 0xFF, gg = groundRgb >> 8 & 0xFF, gb = groundRgb & 0xFF;
    const auto mix = [](uint32_t over, uint32_t ground, uint32_t a) {
        return (over * a + ground * (255 - a) + 127) / 255;
    };
    std::vector<uint32_t> argb(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        const uint32_t a = (coverage[i] * alpha + 127u) / 255u;
        // The blend is done here once: 200 over a ground of 100 at a = 128 gives (25600 + 12700 +
        // 127) / 255 = 150.
        argb[i] = 0xFF000000u | mix(r, gr, a) << 16 | mix(g, gg, a) << 8 | mix(b, gb, a);
    }
    // The empty family keeps it out of families_, where StandIn looks; alpha is 255 because the
    // real one is already mixed in.
    return Keep(key, {}, std::move(argb), w, h, 255, SDL_BLENDMODE_NONE);
}

const ShapeCache::Picture* ShapeCache::Keep(const std::string& key, const std::string& family,
                                            std::vector<uint32_t> argb, int w, int h, uint8_t alpha,
                                            SDL_BlendMode blend) {
    SDL_Texture* texture =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    // Nothing has been touched yet, so a failure leaves an older picture under this key in place.
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, argb.data(), w * 4);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    auto old = entries_.find(key);
    // Without this the old texture would leak, its bytes stay counted and the key be listed twice
    // in its family.
    if (old != entries_.end()) Erase(old);
    Entry& e = entries_[key];
    // Counted before argb is moved from. Erase must subtract the same sum: 100 x 100 is 40000
    // bytes, or 80000 with pixels kept. The row runs are not counted.
    const size_t bytes = argb.size() * 4 * (keepPixels_ ? 2 : 1);
    e.picture = {texture, w, h, alpha, nullptr, nullptr, NewPictureSerial()};
    if (keepPixels_) {
        e.pixels = std::move(argb);
        e.picture.pixels = e.pixels.data();
        e.runs = RowRunsOf(e.pixels.data(), w, h);
        e.picture.runs = e.runs.data();
    }
    e.family = family;
    e.lastUsed = frame_;
    if (!family.empty()) families_[family].push_back(key);
    bytes_ += bytes;
    ++made_;
    return &e.picture;
}

void ShapeCache::Erase(std::unordered_map<std::string, Entry>::iterator it) {
    if (it->second.picture.texture) SDL_DestroyTexture(it->second.picture.texture);
    // Goes by whether this entry holds pixels, not by keepPixels_, which may have changed since it
    // was made.
    bytes_ -= static_cast<size_t>(it->second.picture.w) *
              static_cast<size_t>(it->second.picture.h) * 4 * (it->second.pixels.empty() ? 1 : 2);
    auto fam = families_.find(it->second.family);
    if (fam != families_.end()) {
        auto& keys = fam->second;
        keys.erase(std::remove(keys.begin(), keys.end(), it->first), keys.end());
        if (keys.empty()) families_.erase(fam);
    }
    // Comes last, since the lines above still read the key and family from the entry.
    entries_.erase(it);
}

// Has to be asked before EndFrame, which moves frame_ on and leaves nothing stamped with the
// current frame.
std::vector<std::string> ShapeCache::UsedThisFrame() const {
    std::vector<std::string> keys;
    for (const auto& [key, e] : entries_)
        if (e.lastUsed == frame_) keys.push_back(key);
    return keys;
}

// While a kept underlay is copied, its shapes are not looked up, so without this stamp EndFrame
// would free them after 60 frames. Keys already gone are skipped, not made again.
void ShapeCache::Touch(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        if (auto it = entries_.find(key); it != entries_.end()) it->second.lastUsed = frame_;
}

void ShapeCache::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Taken first because Erase invalidates the iterator it is given.
        auto next = std::next(it);
        // An entry last used in frame 10 survives the end of frame 70 and goes at the end of 71.
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) Erase(it);
        it = next;
    }
    while (bytes_ > kMaxBytes) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.lastUsed < frame_ &&
                (oldest == entries_.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == entries_.end()) break;  // everything over the budget is on screen
        Erase(oldest);
    }
    // This frame's requests become the ones StandIn compares with in the next.
    askedLastFrame_.swap(askedThisFrame_);
    askedThisFrame_.clear();
    madePixelsThisFrame_ = 0;
    ++frame_;
}

}  // namespace engine
