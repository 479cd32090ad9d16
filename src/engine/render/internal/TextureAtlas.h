#pragma once
// Small pictures (shapes, texts, emoji) packed into a few large textures, for a renderer on a
// graphics card or a CPU rasteriser of one: each draw call and each change of texture costs
// there, so pictures that share a page are drawn together in one call.
//
// A picture is known by its serial (see NewPictureSerial), never by its texture's address,
// which a later texture may take over. The atlas is a cache: its owner keeps the pixels, and a
// picture dropped from the atlas (unused for a while, or its page given to newer pictures) is
// packed again from them when it is drawn again.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// A number no other picture made in this run has.
uint64_t NewPictureSerial();

class TextureAtlas {
  public:
    // Pages are this many pixels a side, or the renderer's largest texture when smaller.
    static constexpr int kPageSide = 2048;
    static constexpr int kMaxPages = 4;
    // Larger pictures keep their own texture: they are one draw call anyway.
    static constexpr int kMaxPictureWidth = 1024;
    static constexpr int kMaxPictureHeight = 512;
    // Pictures not drawn for this many frames leave the atlas; a page with none left is reused.
    static constexpr uint64_t kEvictAfterFrames = 120;

    // Where a picture lies on its page: texels [x, x + w) x [y, y + h).
    struct Place {
        SDL_Texture* page = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
    };

    explicit TextureAtlas(SDL_Renderer* sdl);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // The place of picture `serial` (marked as drawn this frame), packing its ARGB pixels
    // (w x h, `pitch` pixels a row) when it is not in the atlas. Null when it is too large, or
    // no page has room that is not drawn from in this very frame.
    const Place* Find(uint64_t serial, const uint32_t* argb, int w, int h, int pitch);
    // The same, without packing: null when the picture is not in the atlas.
    const Place* Find(uint64_t serial);
    // The texture coordinate (across and down alike) of opaque white on every page, for plain
    // fills drawn among the pictures of a page.
    float WhiteUV() const;
    // A page for plain fills: `preferred` when it is a page of this atlas, else the first
    // (made when there is none). Null when no page can be made.
    SDL_Texture* PageFor(const SDL_Texture* preferred);
    int PageSide() const { return side_; }

    // Called after each frame: lets unused pictures go.
    void EndFrame();
    // Drops every page (their textures were lost with the graphics device).
    void Clear();

    size_t Pages() const { return pages_.size(); }
    size_t Pictures() const { return places_.size(); }
    // Pages given over to newer pictures since the start (their pictures dropped).
    uint64_t PagesReused() const { return reused_; }

  private:
    struct Shelf {
        int y = 0, h = 0, x = 0;
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        std::vector<Shelf> shelves;
        int nextY = 0;
        uint64_t lastUsed = 0;
        size_t pictures = 0;
    };
    struct Entry {
        Place place;
        size_t page = 0;
        uint64_t lastUsed = 0;
    };
    bool NewPage();
    void Reset(size_t page);
    bool Pack(Page& page, int w, int h, int& x, int& y);
    void Upload(const Page& page, int x, int y, const uint32_t* argb, int w, int h, int pitch);

    SDL_Renderer* sdl_;
    int side_ = kPageSide;
    std::vector<Page> pages_;
    std::unordered_map<uint64_t, Entry> places_;
    std::vector<uint32_t> bordered_;  // reused for every upload
    uint64_t frame_ = 1;
    uint64_t reused_ = 0;
};

}  // namespace engine
