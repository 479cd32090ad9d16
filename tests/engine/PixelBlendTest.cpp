// Blends done on the CPU give what SDL's own blending gives, to a level or so, and touch only
// their rectangle; a glow drawn first on the ground looks as it does blended over it.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Graphic.h"
#include "engine/render/internal/PixelBlend.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

namespace {

struct Surfaces {
    Surfaces() {
        mine = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        theirs = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    ~Surfaces() {
        SDL_FreeSurface(mine);
        SDL_FreeSurface(theirs);
    }
    Surfaces(const Surfaces&) = delete;
    Surfaces& operator=(const Surfaces&) = delete;
    static uint32_t At(SDL_Surface* s, int x, int y) {
        return static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
    }
    SDL_Surface* mine;
    SDL_Surface* theirs;
};

TEST(PixelBlendTest, AFillMatchesSdlsBlendAndStaysInsideItsRectangleAndClip) {
    struct Case {
        uint32_t beneath;  // ARGB
        SDL_Color colour;
    };
    const Case cases[] = {
        {0xFFFFF4E0u, {0, 0, 0, 140}},       // a popup's backdrop over cream
        {0xFF102030u, {255, 255, 255, 1}},   // all but clear
        {0xFF00FF00u, {255, 0, 128, 254}},   // all but opaque
        {0x80406080u, {200, 100, 50, 128}},  // over a see-through pixel: alpha adds up
        {0x00000000u, {12, 34, 56, 77}},     // over nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.beneath << " alpha " << std::dec << int(c.colour.a));
        Surfaces s;
        SDL_FillRect(s.mine, nullptr, c.beneath);
        SDL_FillRect(s.theirs, nullptr, c.beneath);
        const SDL_Rect rect{1, 1, 6, 6}, clip{0, 0, 5, 8};
        ASSERT_TRUE(engine::BlendFillRect(s.mine, rect, clip, c.colour));
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s.theirs);
        ASSERT_NE(sdl, nullptr);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
        SDL_RenderSetClipRect(sdl, &clip);
        SDL_RenderFillRect(sdl, &rect);
        SDL_RenderFlush(sdl);
        SDL_DestroyRenderer(sdl);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t got = Surfaces::At(s.mine, x, y),
                               want = Surfaces::At(s.theirs, x, y);
                const bool inside = x >= 1 && x < 5 && y >= 1 && y < 7;
                if (!inside) {
                    EXPECT_EQ(got, c.beneath) << x << "," << y;
                    continue;
                }
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_LE(std::abs(static_cast<int>(got >> shift & 0xFF) -
                                       static_cast<int>(want >> shift & 0xFF)),
                              1)
                        << x << "," << y << " channel at bit " << shift;
            }
    }
}

TEST(PixelBlendTest, OtherLayoutsAreLeftToTheRenderer) {
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
    EXPECT_FALSE(engine::BlendFillRect(rgb, {0, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 0, 100}));
    SDL_FreeSurface(rgb);
    EXPECT_FALSE(engine::BlendFillRect(nullptr, {0, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 0, 100}));
}

// A large glow that is the first thing on the ground is copied already laid over it; the same
// glow with something drawn before it is blended. Both look alike.
TEST(PixelBlendTest, AGlowFirstOnTheGroundLooksAsWhenBlendedOverIt) {
    auto draw = [](bool somethingFirst) {
        testing_support::TestWorld tw;
        engine::OffscreenRenderer out{540, 960};
        engine::Node* canvas = testing_support::AddTestCanvas(*tw);
        if (somethingFirst) {
            engine::Node* dot = tw->CreateNode("Dot", canvas);
            dot->Layout().sizeDelta = {4, 4};
            dot->Layout().anchoredPosition = {-530, 950};
            dot->AddComponent<engine::Image>()->color = {0, 0, 0, 0.01f};
        }
        engine::Node* node = tw->CreateNode("Glow", canvas);
        node->Layout().sizeDelta = {1400, 1400};
        auto* glow = node->AddComponent<engine::Image>();
        glow->sprite = "shape:glow";
        glow->color = {1, 0.6f, 0.1f, 0.7f};
        return testing_support::RenderFrame(*tw, out);
    };
    const engine::PixelImage first = draw(false), blended = draw(true);
    ASSERT_EQ(first.rgba.size(), blended.rgba.size());
    int worst = 0;
    for (size_t i = 0; i < first.rgba.size(); ++i)
        worst = std::max(worst, std::abs(first.rgba[i] - blended.rgba[i]));
    EXPECT_LE(worst, 3);
    // And it is there: orange in the middle, cream at the corner.
    EXPECT_GT(testing_support::PixelAt(first, {0, 0}).r, 250);
    EXPECT_LT(testing_support::PixelAt(first, {0, 0}).b, 120);
    EXPECT_EQ(testing_support::PixelAt(first, {-530, -950}), testing_support::kCream);
}

// Everything a screen draws, drawn with the blends done on the CPU and with SDL's own: turned,
// mirrored and see-through pictures, shapes, fills and texts land on the same pixels.
TEST(PixelBlendTest, FramesLookAsTheRenderersOwnBlendsDrawThem) {
    auto draw = [](bool blendOnCpu) {
        testing_support::TestWorld tw;
        tw->GetResources().SetRoot(LAMPLIT_ASSET_DIR);
        engine::OffscreenRenderer out{540, 960, blendOnCpu};
        engine::Node* canvas = testing_support::AddTestCanvas(*tw);
        struct Piece {
            const char* sprite;
            engine::Vec2 at, size;
            float turn, alpha;
            engine::Vec2 scale;
        };
        const Piece pieces[] = {
            {"pictures/sun.png", {-250, 600}, {300, 300}, 30, 1, {1, 1}},
            {"pictures/sun.png", {250, 600}, {300, 200}, -75, 0.6f, {-1, 1}},  // mirrored
            {"emoji:💡", {-250, 100}, {260, 260}, 12, 1, {1, 1}},
            {"emoji:💡", {250, 100}, {260, 260}, 0, 0.5f, {1, 1}},
            {"shape:roundrect", {-250, -400}, {360, 200}, 0, 0.7f, {1, 1}},
            {"shape:circle", {250, -400}, {240, 240}, 0, 1, {1, 1}},
            {"shape:sector", {0, -750}, {400, 400}, 20, 1, {1, 1}},
            {"", {0, 0}, {1080, 1920}, 0, 0.3f, {1, 1}},  // a backdrop over it all
        };
        for (const Piece& p : pieces) {
            engine::Node* node = tw->CreateNode("Piece", canvas);
            node->Layout().sizeDelta = p.size;
            node->Layout().anchoredPosition = p.at;
            node->SetLocalEuler({0, 0, p.turn});
            node->SetLocalScale({p.scale.x, p.scale.y, 1});
            auto* image = node->AddComponent<engine::Image>();
            image->sprite = p.sprite;
            image->cornerRadius = 60;
            image->sectorSweep = 100;
            image->color = {0.2f, 0.5f, 0.9f, p.alpha};
            if (std::string_view(p.sprite).find("shape:") != 0 && p.sprite[0] != '\0')
                image->color = {1, 1, 1, p.alpha};
        }
        testing_support::RenderFrame(*tw, out);
        return testing_support::RenderFrame(*tw, out);  // pictures that hold their size
    };
    const engine::PixelImage cpu = draw(true), sdl = draw(false);
    ASSERT_EQ(cpu.rgba.size(), sdl.rgba.size());
    int off = 0;
    for (size_t i = 0; i < cpu.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            if (std::abs(cpu.rgba[i + k] - sdl.rgba[i + k]) > 24) {
                ++off;
                break;
            }
    // Turned pictures are sampled a little differently at their edges; nothing more.
    EXPECT_LT(off, 1500) << off << " pixels differ";
}

}  // namespace

namespace {

// A copy told where its rows are clear and opaque gives the very pixels of one that is not, cut
// by the clip or the surface's edge anywhere, at any alpha.
TEST(PixelBlendTest, ACopyThatKnowsItsRowsLooksAsOneThatDoesNot) {
    constexpr int kW = 7, kH = 4;
    // Clear corners, see-through edges, opaque insides; the last row has two opaque runs.
    const uint32_t picture[kW * kH] = {
        0x00000000, 0x40FF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0x40FF0000, 0x00000000,
        0x80102030, 0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030, 0x80102030,
        0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
        0xFF00FF00, 0xFF00FF00, 0x10FFFFFF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xC0000000,
    };
    const std::vector<engine::RowRun> runs = engine::RowRunsOf(picture, kW, kH);
    struct Case {
        int x, y;
        SDL_Rect clip;
        uint8_t alphaMod;
    };
    const Case cases[] = {
        {2, 3, {0, 0, 12, 10}, 255},    // whole
        {2, 3, {4, 0, 3, 10}, 255},     // cut on both sides, through the opaque runs
        {-3, -1, {0, 0, 12, 10}, 255},  // past the surface's top-left corner
        {8, 7, {0, 0, 12, 10}, 255},    // past its bottom-right corner
        {2, 3, {0, 4, 12, 2}, 255},     // cut above and below
        {2, 3, {0, 0, 12, 10}, 128},    // faded: the opaque runs blend too
        {1, 1, {3, 0, 4, 10}, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " alpha " +
                     std::to_string(c.alphaMod));
        SDL_Surface* plain =
            SDL_CreateRGBSurfaceWithFormat(0, 12, 10, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* knowing =
            SDL_CreateRGBSurfaceWithFormat(0, 12, 10, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(plain && knowing);
        for (SDL_Surface* s : {plain, knowing})
            for (int i = 0; i < 12 * 10; ++i)
                static_cast<uint32_t*>(s->pixels)[i] =
                    0xFF000000u | static_cast<uint32_t>(i * 2113);
        ASSERT_TRUE(engine::BlendCopy(plain, c.x, c.y, picture, kW, kW, kH, c.clip, c.alphaMod));
        ASSERT_TRUE(engine::BlendCopy(knowing, c.x, c.y, picture, kW, kW, kH, c.clip, c.alphaMod,
                                      runs.data()));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(Surfaces::At(knowing, x, y), Surfaces::At(plain, x, y))
                    << "at " << x << "," << y;
        SDL_FreeSurface(plain);
        SDL_FreeSurface(knowing);
    }
}

}  // namespace
