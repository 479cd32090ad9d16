#pragma once
// Pictures of shapes made once and copied every frame after (glows, cards, the wheel's sectors):
// each entry is an SDL texture of the shape's coverage in its colour, at the size it is shown.
// An entry is made again when its shape's size or colour changes, and freed when it has not been
// drawn for a while or the cache grows past its budget.
//
// While a shape is animating (growing in, fading out) its exact picture changes every frame; a
// similar picture already made (same shape and hue, about the same size, at least as opaque) is
// shown scaled and faded instead, and the exact one is made once the shape holds still.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_blendmode.h>

#include "engine/render/internal/PixelBlend.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class ShapeCache {
  public:
    // Entries not drawn for this many frames are freed.
    static constexpr uint64_t kEvictAfterFrames = 60;
    // At most this many bytes of pictures are kept; the least recently drawn go first.
    static constexpr size_t kMaxBytes = 96u << 20;
    // At most this many pixels are rasterised in one frame; past it the caller draws the shape
    // its slower way, so a screen full of new shapes never stalls a frame.
    static constexpr size_t kMaxPixelsPerFrame = 3u << 20;

    struct Picture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint8_t alpha = 255;               // the colour's alpha baked into the picture
        const uint32_t* pixels = nullptr;  // ARGB, w x h, when pixels are kept
        const RowRun* runs = nullptr;      // where each row of `pixels` is clear and opaque
        uint64_t serial = 0;               // its name in a texture atlas
    };

    explicit ShapeCache(SDL_Renderer* sdl) : sdl_(sdl) {}
    // Pictures made from now on keep their pixels beside the texture (for drawing on the CPU).
    void KeepPixels(bool keep) { keepPixels_ = keep; }
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // The picture for `key`, marked as drawn this frame; null when it is not made.
    const Picture* Find(const std::string& key);
    // A picture of `family` (shapes alike but for size and alpha) that can stand in for a
    // w x h one of `alpha`: null when none does, or when the shape was asked for at this very
    // key in the frame before (it holds still: make the exact picture).
    const Picture* StandIn(const std::string& key, const std::string& family, int w, int h,
                           uint8_t alpha);
    // Whether a picture of w x h may still be made this frame.
    bool MayMake(int w, int h) const;
    // Makes the picture from per-pixel coverage (w x h, rows from the top) in colour r, g, b
    // with the alpha `alpha` times the coverage; null when the texture cannot be made.
    const Picture* Make(const std::string& key, const std::string& family,
                        const std::vector<uint8_t>& coverage, int w, int h, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t alpha);
    // The same picture laid over a plain ground of colour `ground` and made opaque, so it is
    // copied without blending: for a shape drawn first on the ground (the large glow behind a
    // screen). It never stands in for another.
    const Picture* MakeOnGround(const std::string& key, const std::vector<uint8_t>& coverage, int w,
                                int h, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha,
                                uint32_t groundRgb);
    // The keys of the pictures drawn so far this frame.
    std::vector<std::string> UsedThisFrame() const;
    // Counts the pictures of `keys` as drawn this frame: shown from a copy that holds them,
    // they are kept for when they are drawn again.
    void Touch(const std::vector<std::string>& keys);
    // Called after each frame: frees what went unused.
    void EndFrame();
    // Frees every picture (their textures were lost with the graphics device).
    void Clear();

    size_t Count() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }
    uint64_t Made() const { return made_; }

  private:
    struct Entry {
        Picture picture;
        std::vector<uint32_t> pixels;
        std::vector<RowRun> runs;
        std::string family;
        uint64_t lastUsed = 0;
    };
    void Erase(std::unordered_map<std::string, Entry>::iterator it);
    const Picture* Keep(const std::string& key, const std::string& family,
                        std::vector<uint32_t> argb, int w, int h, uint8_t alpha,
                        SDL_BlendMode blend);

    SDL_Renderer* sdl_;
    bool keepPixels_ = false;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, std::vector<std::string>> families_;
    std::vector<std::string> askedLastFrame_, askedThisFrame_;
    uint64_t frame_ = 1;
    size_t bytes_ = 0;
    size_t madePixelsThisFrame_ = 0;
    uint64_t made_ = 0;
};

}  // namespace engine
