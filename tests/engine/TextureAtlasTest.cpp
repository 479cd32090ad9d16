// Small pictures packed into a few atlas pages for the window's renderer: each keeps its own
// pixels on a page, a full atlas gives its page drawn from longest ago to new pictures (and
// forgets what lay there), a lost device drops every page, and a screen's pieces drawn from one
// page go to SDL as one draw call, in the order they were drawn. SDL's software renderer on a
// surface stands in for the graphics card: it is the same path through the renderer.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/render/internal/TextureAtlas.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::TextureAtlas;
using testing_support::Rgb;

namespace {

// An SDL software renderer drawing into a surface of its own, and the page texels read back.
class AtlasRig {
  public:
    AtlasRig() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(
            0, TextureAtlas::kPageSide, TextureAtlas::kPageSide, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
        if (sdl_) atlas_ = std::make_unique<TextureAtlas>(sdl_);
    }
    ~AtlasRig() {
        atlas_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    AtlasRig(const AtlasRig&) = delete;
    AtlasRig& operator=(const AtlasRig&) = delete;
    bool Ok() const { return atlas_ != nullptr; }
    TextureAtlas& Atlas() { return *atlas_; }

    // The texel at (x, y) of `place` as the page holds it, ARGB.
    uint32_t Texel(const TextureAtlas::Place& place, int x, int y) {
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        SDL_SetTextureBlendMode(place.page, SDL_BLENDMODE_NONE);
        const SDL_Rect from{place.x + x, place.y + y, 1, 1}, to{0, 0, 1, 1};
        SDL_RenderCopy(sdl_, place.page, &from, &to);
        SDL_SetTextureBlendMode(place.page, SDL_BLENDMODE_BLEND);
        SDL_RenderFlush(sdl_);
        return static_cast<const uint32_t*>(surface_->pixels)[0];
    }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<TextureAtlas> atlas_;
};

// A picture of one colour but for its top-left texel, which is `corner`.
struct Picture {
    uint64_t serial;
    int w, h;
    std::vector<uint32_t> argb;
};
Picture Solid(int w, int h, uint32_t colour, uint32_t corner) {
    Picture p{engine::NewPictureSerial(), w, h,
              std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), colour)};
    p.argb[0] = corner;
    return p;
}
const TextureAtlas::Place* Pack(TextureAtlas& atlas, const Picture& p) {
    return atlas.Find(p.serial, p.argb.data(), p.w, p.h, p.w);
}

TEST(TextureAtlasTest, PicturesShareAPageAndEachKeepsItsOwnTexels) {
    AtlasRig rig;
    ASSERT_TRUE(rig.Ok());
    TextureAtlas& atlas = rig.Atlas();
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 40; ++i)
        pictures.push_back(Solid(30 + static_cast<int>(i) * 7, 20 + static_cast<int>(i % 5) * 9,
                                 0xFF000000u | i * 0x030507u, 0x80FFFFFFu - i));
    std::vector<TextureAtlas::Place> places;
    for (const Picture& p : pictures) {
        const TextureAtlas::Place* place = Pack(atlas, p);
        ASSERT_TRUE(place);
        places.push_back(*place);
    }
    EXPECT_EQ(atlas.Pages(), 1u);
    EXPECT_EQ(atlas.Pictures(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        SCOPED_TRACE("picture " + std::to_string(i));
        EXPECT_EQ(places[i].page, places[0].page);
        EXPECT_EQ(rig.Texel(places[i], 0, 0), p.argb[0]);
        EXPECT_EQ(rig.Texel(places[i], p.w - 1, p.h - 1), p.argb[1]);
        EXPECT_EQ(rig.Texel(places[i], p.w / 2, p.h / 2), p.argb[1]);
        // Asked again, it is where it was: not packed a second time.
        EXPECT_EQ(Pack(atlas, p)->x, places[i].x);
    }
    EXPECT_EQ(atlas.Pictures(), pictures.size());
    // Too large for a page's shelves: drawn from a texture of its own.
    const Picture huge = Solid(TextureAtlas::kMaxPictureWidth + 1, 8, 0xFF00FF00u, 0xFF00FF00u);
    EXPECT_FALSE(Pack(atlas, huge));
}

TEST(TextureAtlasTest, AFullAtlasGivesItsLeastRecentlyDrawnPageToNewPictures) {
    AtlasRig rig;
    ASSERT_TRUE(rig.Ok());
    TextureAtlas& atlas = rig.Atlas();
    // Eight of these fill a page (two a shelf, four shelves).
    const auto big = [](uint32_t i) { return Solid(1000, 500, 0xFF000000u | i, 0xFF112233u + i); };
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 8 * TextureAtlas::kMaxPages; ++i) pictures.push_back(big(i));
    for (const Picture& p : pictures) ASSERT_TRUE(Pack(atlas, p));
    EXPECT_EQ(atlas.Pages(), static_cast<size_t>(TextureAtlas::kMaxPages));
    // Every page is drawn from in this frame: the newcomer keeps a texture of its own.
    const Picture late = big(1000);
    EXPECT_FALSE(Pack(atlas, late));
    EXPECT_EQ(atlas.PagesReused(), 0u);
    atlas.EndFrame();

    // The next frame draws all but the first page's pictures: that page goes to the newcomer.
    const TextureAtlas::Place* first = atlas.Find(pictures[0].serial);
    ASSERT_TRUE(first);
    SDL_Texture* firstPage = first->page;
    atlas.EndFrame();
    for (size_t i = 8; i < pictures.size(); ++i) ASSERT_TRUE(Pack(atlas, pictures[i]));
    const TextureAtlas::Place* place = Pack(atlas, late);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->page, firstPage);
    EXPECT_EQ(atlas.PagesReused(), 1u);
    EXPECT_EQ(rig.Texel(*place, 0, 0), late.argb[0]);
    EXPECT_EQ(rig.Texel(*place, 999, 499), late.argb[1]);
    // What lay there is forgotten, so it is packed again from its pixels (not drawn from the
    // newcomer's texels), and the pictures of the other pages are untouched.
    EXPECT_FALSE(atlas.Find(pictures[0].serial));
    const TextureAtlas::Place* again = Pack(atlas, pictures[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(rig.Texel(*again, 0, 0), pictures[0].argb[0]);
    EXPECT_EQ(rig.Texel(*again, 10, 10), pictures[0].argb[1]);
    const TextureAtlas::Place* kept = atlas.Find(pictures[9].serial);
    ASSERT_TRUE(kept);
    EXPECT_EQ(rig.Texel(*kept, 0, 0), pictures[9].argb[0]);
}

TEST(TextureAtlasTest, PicturesNoLongerDrawnLeaveAndTheirPageIsPackedAfresh) {
    AtlasRig rig;
    ASSERT_TRUE(rig.Ok());
    TextureAtlas& atlas = rig.Atlas();
    const Picture a = Solid(600, 400, 0xFFFF0000u, 0xFFFF0000u);
    const Picture b = Solid(600, 400, 0xFF0000FFu, 0xFF0000FFu);
    ASSERT_TRUE(Pack(atlas, a));
    ASSERT_TRUE(Pack(atlas, b));
    // Drawn in the first frame, then never again; the other in every frame.
    for (uint64_t f = 0; f <= TextureAtlas::kEvictAfterFrames + 1; ++f) {
        ASSERT_TRUE(atlas.Find(b.serial)) << "frame " << f;
        atlas.EndFrame();
    }
    EXPECT_FALSE(atlas.Find(a.serial));
    EXPECT_EQ(atlas.Pictures(), 1u);
    for (uint64_t f = 0; f <= TextureAtlas::kEvictAfterFrames + 1; ++f) atlas.EndFrame();
    EXPECT_EQ(atlas.Pictures(), 0u);
    // An empty page starts again from its top.
    const TextureAtlas::Place* place = Pack(atlas, a);
    ASSERT_TRUE(place);
    EXPECT_LE(place->y, 8);
    EXPECT_EQ(atlas.Pages(), 1u);
}

// --- the renderer drawing through the atlas ---------------------------------------------------

// Cards, circles, texts and emoji, as a screen has them.
void AddScreenPieces(engine::World& world, int count) {
    engine::Node* canvas = testing_support::AddTestCanvas(world);
    for (int i = 0; i < count; ++i) {
        engine::Node* node = world.CreateNode("Piece", canvas);
        const float x = -400.0f + static_cast<float>(i % 5) * 200;
        const float y = 800.0f - static_cast<float>(i / 5) * 180;
        node->Layout().sizeDelta = {170, 150};
        node->Layout().anchoredPosition = {x, y};
        switch (i % 4) {
            case 0: {
                auto* card = node->AddComponent<engine::Image>();
                card->sprite = "shape:roundrect";
                card->cornerRadius = 30;
                card->color = {0.9f, 0.5f, 0.2f, 1};
                break;
            }
            case 1: {
                auto* dot = node->AddComponent<engine::Image>();
                dot->sprite = "shape:circle";
                dot->color = {0.2f, 0.6f, 0.9f, 0.8f};
                break;
            }
            case 2: {
                auto* text = node->AddComponent<engine::Text>();
                text->text = "Go " + std::to_string(i);
                text->fontSize = 48;
                text->color = {0.1f, 0.1f, 0.3f, 1};
                break;
            }
            default: {
                auto* emoji = node->AddComponent<engine::Image>();
                emoji->sprite = "emoji:💡";
                break;
            }
        }
    }
}

engine::PixelImage Frame(engine::World& world, engine::OffscreenRenderer& out) {
    return testing_support::RenderFrame(world, out);
}

// Pixels (of 0-255 channels) further apart than `tolerance` in any channel.
int Differing(const engine::PixelImage& a, const engine::PixelImage& b, int tolerance) {
    if (a.rgba.size() != b.rgba.size()) return -1;
    int off = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            if (std::abs(a.rgba[i + k] - b.rgba[i + k]) > tolerance) {
                ++off;
                break;
            }
    return off;
}

TEST(AtlasRenderTest, AScreensPiecesGoAsOneDrawCallAndLookAsBlendedOnTheCpu) {
    const auto draw = [](bool blendOnCpu, size_t& calls, size_t& pictures) {
        testing_support::TestWorld tw;
        engine::OffscreenRenderer out{540, 960, blendOnCpu};
        AddScreenPieces(*tw, 40);
        Frame(*tw, out);
        engine::PixelImage image = Frame(*tw, out);
        calls = out.GetRenderer()->DrawCallsLastFrame();
        pictures = out.GetRenderer()->AtlasPictures();
        return image;
    };
    size_t calls = 0, pictures = 0, cpuCalls = 0, cpuPictures = 0;
    const engine::PixelImage sdl = draw(false, calls, pictures);
    const engine::PixelImage cpu = draw(true, cpuCalls, cpuPictures);
    // The ground, then the forty pieces from one page.
    EXPECT_LE(calls, 2u);
    EXPECT_GE(pictures, 3u);  // the card's corners, the circle, the texts and the emoji
    EXPECT_EQ(cpuPictures, 0u) << "blended on the CPU, nothing goes to the atlas";
    EXPECT_EQ(Differing(sdl, cpu, 24), 0);
}

TEST(AtlasRenderTest, APictureOfItsOwnBetweenAtlasPiecesKeepsTheOrderOfDrawing) {
    testing_support::TestWorld tw;
    engine::OffscreenRenderer out{540, 960, false};
    engine::Node* canvas = testing_support::AddTestCanvas(*tw);
    const auto add = [&](const char* name, engine::Vec2 at, float side, engine::Color colour) {
        engine::Node* node = tw->CreateNode(name, canvas);
        node->Layout().sizeDelta = {side, side};
        node->Layout().anchoredPosition = at;
        auto* image = node->AddComponent<engine::Image>();
        image->sprite = "shape:circle";
        image->color = colour;
    };
    add("Under", {-200, 0}, 200, {1, 0, 0, 1});
    // 1200 pixels across: too large for the atlas, a texture of its own.
    add("Between", {0, 0}, 2400, {0, 0.8f, 0, 1});
    add("Over", {200, 0}, 200, {0, 0, 1, 1});
    Frame(*tw, out);
    const engine::PixelImage image = Frame(*tw, out);
    EXPECT_EQ(testing_support::PixelAt(image, {-200, 0}), (Rgb{0, 204, 0}));
    EXPECT_EQ(testing_support::PixelAt(image, {200, 0}), (Rgb{0, 0, 255}));
    EXPECT_GE(out.GetRenderer()->DrawCallsLastFrame(), 3u);
}

// The ground waits for the frame's first piece, and is left out only where that piece hides it
// (the glow behind a screen, laid opaque over the ground): never under a piece that shows it
// through, nor cut to the first piece's clip.
TEST(AtlasRenderTest, TheGroundIsLeftOutOnlyWhereTheFirstPieceHidesIt) {
    struct Case {
        const char* name;
        const char* first;  // the first piece's sprite, or "" for a text
        bool masked;        // inside a mask smaller than the canvas
    };
    const Case cases[] = {
        {"a glow larger than the atlas takes", "shape:glow", false},
        {"a see-through text", "", false},
        {"a glow inside a mask", "shape:glow", true},
        {"a circle inside a mask", "shape:circle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&c](bool blendOnCpu) {
            testing_support::TestWorld tw;
            engine::OffscreenRenderer out{540, 960, blendOnCpu};
            engine::Node* canvas = testing_support::AddTestCanvas(*tw);
            engine::Node* parent = canvas;
            if (c.masked) {
                parent = tw->CreateNode("Mask", canvas);
                parent->Layout().sizeDelta = {600, 900};
                parent->AddComponent<engine::RectMask2D>();
            }
            engine::Node* first = tw->CreateNode("First", parent);
            first->Layout().sizeDelta = {1400, 1400};
            if (*c.first) {
                auto* image = first->AddComponent<engine::Image>();
                image->sprite = c.first;
                image->color = {0.9f, 0.6f, 0.2f, 0.8f};
            } else {
                auto* text = first->AddComponent<engine::Text>();
                text->text = "Hello";
                text->fontSize = 120;
            }
            engine::Node* next = tw->CreateNode("Next", canvas);
            next->Layout().sizeDelta = {200, 200};
            next->Layout().anchoredPosition = {300, 700};
            auto* dot = next->AddComponent<engine::Image>();
            dot->sprite = "shape:circle";
            dot->color = {0.2f, 0.4f, 0.9f, 1};
            Frame(*tw, out);
            return Frame(*tw, out);
        };
        EXPECT_EQ(Differing(draw(false), draw(true), 24), 0);
    }
}

TEST(AtlasRenderTest, ALostDeviceDropsEveryPageAndTheScreenIsPackedAgain) {
    testing_support::TestWorld tw;
    engine::OffscreenRenderer out{540, 960, false};
    AddScreenPieces(*tw, 20);
    Frame(*tw, out);
    const engine::PixelImage before = Frame(*tw, out);
    const size_t packed = out.GetRenderer()->AtlasPictures();
    ASSERT_GT(packed, 0u);
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&reset);
    const engine::PixelImage after = Frame(*tw, out);
    SDL_FlushEvent(SDL_RENDER_DEVICE_RESET);
    // Every picture is made again with the textures it lost; none is left on a lost page.
    EXPECT_EQ(out.GetRenderer()->AtlasPictures(), packed);
    EXPECT_EQ(out.GetRenderer()->AtlasPages(), 1u);
    EXPECT_EQ(Differing(before, after, 0), 0);
}

}  // namespace
