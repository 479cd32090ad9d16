// The renderer through SDL's software renderer: what a tree of widgets puts on the screen.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/AssetReader.h"
#include "engine/platform/Platform.h"

#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Offscreen.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/Renderer.h"
#include "engine/render/UIParticleEffect.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Color;
using engine::Node;
using engine::PixelImage;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

using testing_support::kCream;
using testing_support::Rgb;
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// Half size keeps the tests quick; one pixel is two canvas units.
constexpr int kWidth = 540;
// With 540 by 960 the canvas of 1080 by 1920 fits at scale 0.5 without bars, so each point probed
// inside the canvas has a pixel.
constexpr int kHeight = 960;

// Each test gets its own world, canvas and offscreen renderer. A test builds nodes with Box and
// Fill, draws them with Frame, and judges single points with At and Near.
class RenderTest : public ::testing::Test {
  public:  // the case tables build through these
    void SetUp() override { canvas = testing_support::AddTestCanvas(*tw); }
    // Without a parent the node goes under the test canvas. Positions are canvas units from the
    // centre with y up, so a box at {0, 0} of size {200, 200} spans -100 to 100 both ways.
    Node* Box(const std::string& name, Vec2 at, Vec2 size, Node* parent = nullptr) {
        Node* n = tw->CreateNode(name, parent ? parent : canvas);
        n->Layout().anchoredPosition = at;
        n->Layout().sizeDelta = size;
        return n;
    }
    // Returns the new component so that a case can go on to set its fill, ring width or enabled
    // state. The node still owns it.
    engine::Image* Fill(Node* node, Color color, std::string sprite = "") {
        auto* image = node->AddComponent<engine::Image>();
        image->color = color;
        image->sprite = std::move(sprite);
        return image;
    }
    PixelImage Frame() { return testing_support::RenderFrame(*tw, out); }
    static Rgb At(const PixelImage& image, Vec2 canvasPoint) {
        return testing_support::PixelAt(image, canvasPoint);
    }
    // Compares channel by channel, so a difference of 6 in each of the three still passes.
    // Returning an AssertionResult lets a failed EXPECT_TRUE print both colours.
    static ::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 6) {
        if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
            std::abs(got.b - want.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
               << want.g << "," << want.b << ")";
    }

    // Members are destroyed in reverse order, so the renderer goes before the world it has drawn.
    // The canvas pointer only refers into that world.
    TestWorld tw;
    Node* canvas = nullptr;
    engine::OffscreenRenderer out{kWidth, kHeight};
};

// Each case builds a small tree, draws one frame and looks at one pixel. The probe is placed where
// a wrong result would show a different colour, not just a slightly different shape.
TEST_F(RenderTest, DrawsWhatTheTreeShows) {
    struct Case {
        const char* name;
        std::function<void(RenderTest&)> build;
        Vec2 probe;
        Rgb expected;
    };
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const Case cases[] = {
        {"tinted rectangle",
         [&](RenderTest& t) {
             t.Fill(t.Box("A", {0, 0}, {200, 200}), red);
         },
         {0, 0},
         kRed},
        {"inactive node",
         [&](RenderTest& t) {
             Node* n = t.Box("A", {0, 0}, {200, 200});
             t.Fill(n, red);
             n->SetActive(false);
         },
         {0, 0},
         kCream},
        {"disabled image",
         [&](RenderTest& t) {
             t.Fill(t.Box("A", {0, 0}, {200, 200}), red)->SetEnabled(false);
         },
         {0, 0},
         kCream},
        {"inactive parent",
         [&](RenderTest& t) {
             Node* parent = t.Box("P", {0, 0}, {400, 400});
             t.Fill(t.Box("A", {0, 0}, {200, 200}, parent), red);
             parent->SetActive(false);
         },
         {0, 0},
         kCream},
        {"half alpha over the background",
         [&](RenderTest& t) {
             // Half of the background's green and blue remains, which gives 122 and 112, while red
             // stays at 255.
             t.Fill(t.Box("A", {0, 0}, {200, 200}), {1, 0, 0, 0.5f});
         },
         {0, 0},
         {255, 122, 112}},
        {"canvas group fades its subtree",
         [&](RenderTest& t) {
             Node* parent = t.Box("P", {0, 0}, {400, 400});
             // The child is fully opaque, so the fade can only come from the parent's group. The
             // expected colour is the same as for an image with alpha 0.5.
             parent->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
             t.Fill(t.Box("A", {0, 0}, {200, 200}, parent), red);
         },
         {0, 0},
         {255, 122, 112}},
        {"later sibling on top",
         [&](RenderTest& t) {
             t.Fill(t.Box("A", {0, 0}, {200, 200}), red);
             t.Fill(t.Box("B", {0, 0}, {200, 200}), blue);
         },
         {0, 0},
         kBlue},
        {"sorting canvas above a later sibling",
         [&](RenderTest& t) {
             Node* a = t.Box("A", {0, 0}, {200, 200});
             auto* c = a->AddComponent<engine::Canvas>();
             // Both boxes cover the same area and B is the later sibling, so B would win by tree
             // order. Red at the centre shows that order 1 lifts A above it.
             c->overrideSorting = true;
             c->sortingOrder = 1;
             t.Fill(a, red);
             t.Fill(t.Box("B", {0, 0}, {200, 200}), blue);
         },
         {0, 0},
         kRed},
        {"sorting canvas below the tree",
         [&](RenderTest& t) {
             t.Fill(t.Box("A", {0, 0}, {200, 200}), red);
             Node* b = t.Box("B", {0, 0}, {200, 200});
             auto* c = b->AddComponent<engine::Canvas>();
             c->overrideSorting = true;
             // The mirror case: B comes later and would cover A, but order -1 sends it beneath the
             // rest of the tree.
             c->sortingOrder = -1;
             t.Fill(b, blue);
         },
         {0, 0},
         kRed},
        {"mask hides what lies outside it",
         [&](RenderTest& t) {
             Node* mask = t.Box("Mask", {0, 0}, {200, 200});
             mask->AddComponent<engine::RectMask2D>();
             // The child spans x from -300 to 300 and the mask only -100 to 100. The probe at x =
             // 200 is inside the child but outside the mask, so the background must show.
             t.Fill(t.Box("Wide", {0, 0}, {600, 100}, mask), red);
         },
         {200, 0},
         kCream},
        {"mask keeps what lies inside it",
         [&](RenderTest& t) {
             Node* mask = t.Box("Mask", {0, 0}, {200, 200});
             mask->AddComponent<engine::RectMask2D>();
             // Same tree as the case before, probed at x = 60, inside both. Without this one, a
             // mask that hid everything would pass.
             t.Fill(t.Box("Wide", {0, 0}, {600, 100}, mask), red);
         },
         {60, 0},
         kRed},
        {"horizontal fill shows its left part",
         [&](RenderTest& t) {
             auto* image = t.Fill(t.Box("A", {0, 0}, {200, 100}), red, "shape:roundrect");
             image->cornerRadius = 0;
             image->type = engine::ImageType::Filled;
             // The box spans x from -100 to 100, so 0.3 of its 200 units ends at x = -40. The
             // probe at -60 is in the filled part, and the one at -20 in the next case is just
             // past it.
             image->SetFillAmount(0.3f);
         },
         {-60, 0},
         kRed},
        {"horizontal fill hides the rest",
         [&](RenderTest& t) {
             auto* image = t.Fill(t.Box("A", {0, 0}, {200, 100}), red);
             image->type = engine::ImageType::Filled;
             image->SetFillAmount(0.3f);
         },
         {-20, 0},
         kCream},
        {"ring is hollow",
         [&](RenderTest& t) {
             // The outer radius is 100 and the ring is 20 wide, which leaves a hole of radius 80
             // around the probed centre.
             t.Fill(t.Box("A", {0, 0}, {200, 200}), red, "shape:ring")->ringWidth = 20;
         },
         {0, 0},
         kCream},
        {"rotated node turns its picture",
         [&](RenderTest& t) {
             Node* n = t.Box("A", {0, 0}, {400, 40});
             // After a quarter turn the 400 by 40 bar is 400 tall, reaching y = 200. Unturned it
             // would end at y = 20, far below the probe at y = 150.
             n->SetLocalEuler({0, 0, 90});
             t.Fill(n, red);
         },
         {0, 150},
         kRed},
        {"line in world units",
         [&](RenderTest& t) {
             // Created without a parent, so the line is a root of the world and not a child of the
             // canvas. The cleanup loop below finds it by the name "Line", so the two must agree.
             auto* line = t.tw->CreateNode("Line")->AddComponent<engine::LineRenderer>();
             line->points = {{-1, 0}, {1, 0}};  // 192 canvas units either side
             // One world unit is 192 canvas units, so the line is about 38 units thick and runs
             // from x = -192 to 192, past the probe at 150.
             line->width = 0.2f;
             line->color = blue;
         },
         {150, 0},
         kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Walks from the last child down, so the indices still to be visited stay valid even if a
        // child leaves the list at once. Testing i before it is decremented ends the loop at 0
        // without wrapping the unsigned counter.
        for (size_t i = canvas->ChildCount(); i-- > 0;) canvas->Child(i)->Destroy();
        for (const auto& root : tw->Roots())
            if (root->Name() == "Line") root->Destroy();
        // Gives the world a step between removing the old nodes and building new ones, so that
        // nothing of the previous case is under the probe.
        tw.Step();
        c.build(*this);
        EXPECT_TRUE(Near(At(Frame(), c.probe), c.expected));
    }
}

// The target is 100 pixels wide and shown 400 units wide, so one of its pixels covers 4 canvas
// units. The first frame is drawn before the write, which makes the second one prove that a later
// change reaches the screen too.
TEST_F(RenderTest, RawImageShowsItsTargetAndItsChanges) {
    auto& target = tw->Service<engine::RenderTargets>().Create("Paint", 100, 100);
    target.Fill({0, 0, 1, 1});
    Node* n = Box("Raw", {0, 0}, {400, 400});
    n->AddComponent<engine::RawImage>()->texture = "Paint";
    EXPECT_TRUE(Near(At(Frame(), {100, 100}), kBlue));

    // A green block in the top-right quarter of the target (rows run from the top).
    std::vector<uint8_t> green(50 * 50 * 4);
    // Sets green and alpha of each four-byte pixel. Red and blue keep the zero that the vector was
    // filled with.
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    // Columns 50 to 99 and rows 0 to 49 land on x and y from 0 to 200 on the canvas. The last
    // argument is the length of a source row, 200 bytes.
    target.WriteRegion(50, 0, 50, 50, green.data(), 50 * 4);
    const PixelImage after = Frame();
    EXPECT_TRUE(Near(At(after, {100, 100}), kGreen));
    EXPECT_TRUE(Near(At(after, {-100, 100}), kBlue));
    // A picture drawn upside down would put the green block here instead of at the top right.
    EXPECT_TRUE(Near(At(after, {100, -100}), kBlue));
}

TEST_F(RenderTest, MissingPicturesAndTargetsAreReportedOnce) {
    engine::LogCapture log;
    Fill(Box("A", {0, 0}, {100, 100}), {1, 0, 0, 1}, "pictures/none.png");
    Fill(Box("B", {0, 0}, {100, 100}), {1, 0, 0, 1}, "../../etc/passwd");
    Box("C", {0, 0}, {100, 100})->AddComponent<engine::RawImage>()->texture = "Nowhere";
    // Two frames are drawn because a report made per frame would then be counted twice.
    Frame();
    const PixelImage second = Frame();
    EXPECT_TRUE(Near(At(second, {0, 0}), kCream));
    EXPECT_EQ(log.CountContaining("Picture not found"), 1) << log.Text();
    // A path that climbs out of the asset folder gets a message of its own, distinct from that of
    // a picture that does not exist.
    EXPECT_EQ(log.CountContaining("Picture path refused"), 1) << log.Text();
    EXPECT_EQ(log.CountContaining("no render target named \"Nowhere\""), 1) << log.Text();
}

// Mean x of the pixels that differ from the background, in canvas units.
float InkCentreX(const PixelImage& image) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            // The three channel differences are added, and a sum of 60 or less counts as
            // background. This leaves out the faintest pixels at the edges of the letters.
            if (std::abs(p[0] - kCream.r) + std::abs(p[1] - kCream.g) + std::abs(p[2] - kCream.b) >
                60) {
                sum += x;
                ++n;
            }
        }
    // Without any ink there is no centre. Comparisons with NaN are false, so both the EXPECT_GT
    // and the EXPECT_LT of the caller fail instead of passing by accident.
    if (n == 0) return NAN;
    // Only x is wanted, so the y passed in does not matter. In a 540 pixel wide frame a mean of
    // 270 becomes canvas x = 0.
    return engine::Letterbox(image.width, image.height)
        .ToCanvas({static_cast<float>(sum / n), 0})
        .x;
}

TEST_F(RenderTest, TextIsAlignedInItsRectangle) {
    struct Case {
        engine::TextAnchor anchor;
        float minX, maxX;  // where the ink's centre must lie
    };
    // The label spans x from -400 to 400, and the ranges for left and right lie near its two ends.
    // Only the horizontal part of an anchor is checked here, for LowerRight as well.
    const Case cases[] = {
        {engine::TextAnchor::MiddleLeft, -400, -250},
        {engine::TextAnchor::MiddleCenter, -60, 60},
        {engine::TextAnchor::LowerRight, 250, 400},
    };
    auto* text = Box("Label", {0, 0}, {800, 200})->AddComponent<engine::Text>();
    text->text = "Lamp";
    text->fontSize = 64;
    text->color = {0.176f, 0.165f, 0.290f, 1};
    for (const Case& c : cases) {
        text->alignment = c.anchor;
        const float x = InkCentreX(Frame());
        EXPECT_GT(x, c.minX) << static_cast<int>(c.anchor);
        EXPECT_LT(x, c.maxX) << static_cast<int>(c.anchor);
    }
    // Wrapped into a narrow box the text grows downwards and stays inside horizontally.
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->text = "Find the hidden key in the picture";
    // The box now ends at x = -150 and 150, so the probes at -300 and 300 are well clear of it and
    // must show plain background.
    text->GetNode().SetSizeDelta({300, 600});
    const PixelImage wrapped = Frame();
    EXPECT_TRUE(Near(At(wrapped, {-300, 0}), kCream));
    EXPECT_TRUE(Near(At(wrapped, {300, 0}), kCream));
}

TEST_F(RenderTest, EmojiAreDrawnInColour) {
    // White as the tint leaves the picture's own colours alone. A glyph drawn in one flat colour
    // would come out white here and give no orange pixels.
    Fill(Box("Cat", {0, 0}, {400, 400}), Color::White(), "emoji:🐱");
    const PixelImage image = Frame();
    int coloured = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            // Saturated orange of the cat, far from cream, ink and white.
            coloured += (p[0] > 200 && p[1] > 100 && p[1] < 190 && p[2] < 90) ? 1 : 0;
        }
    // The box takes up 200 by 200 pixels of the half-size frame, or 40000, so one in twenty has to
    // be orange. That leaves room for a different drawing of the same emoji.
    EXPECT_GT(coloured, 2000);
}

// The game's own fonts come from its assets; only when those lack one does the desktop look in
// $LAMPLIT_FONT_DIR and then the system's folders (a phone never does). A bad font is one error.
TEST_F(RenderTest, FontsComeFromTheAssetsAndTheSystemOnlyWhenTheyLackOne) {
    testing_support::TempDir dir;
    { std::ofstream(dir.path / "DejaVuSans.ttf") << "not a font"; }
    // The variable belongs to the whole process, so it has to be unset again further down.
    ASSERT_EQ(setenv("LAMPLIT_FONT_DIR", dir.path.c_str(), 1), 0);
    // The file found here holds no font at all, so the lookup goes by name alone. The bad contents
    // matter only once a renderer tries to open it.
    EXPECT_EQ(engine::FindFontFile("DejaVuSans.ttf"), dir.path / "DejaVuSans.ttf");
    // Files the folder lacks still come from the system.
    EXPECT_TRUE(engine::FindFontFile("DejaVuSans-Bold.ttf"));
    auto* text = Box("Label", {0, 0}, {800, 200})->AddComponent<engine::Text>();
    text->text = "Lamp";
    // Draws two frames with the given assets and returns how many errors were logged. The
    // LogCapture has to exist before the call, so each block creates its own and counts only its
    // own lines.
    const auto drawnWith = [&](std::shared_ptr<engine::PackedAssets> assets,
                               engine::LogCapture& log) {
        tw->GetResources().SetReader(std::move(assets), "packed");
        engine::OffscreenRenderer fresh(kWidth, kHeight);  // opens its fonts anew
        tw.Step();
        fresh.Render(*tw);
        // Changes the size so that the second frame needs the font again at another size. Once the
        // label is at 80, one call draws 80 then 90 and the next 90 then 80. A missing font must
        // still give a single error over both.
        text->fontSize = text->fontSize == 80 ? 90 : 80;
        fresh.Render(*tw);
        return log.CountAt(engine::LogLevel::Error);
    };
    // Reads the whole font in binary mode, since the bytes are handed to the packed assets
    // unchanged.
    const std::string own = [] {
        std::ifstream in(std::filesystem::path(LAMPLIT_ASSET_DIR) / "fonts/DejaVuSans.ttf",
                         std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }();
    {
        // The assets' font is taken, the bad one of the setting never read.
        engine::LogCapture log;
        auto assets = std::make_shared<engine::PackedAssets>();
        assets->Add("fonts/DejaVuSans.ttf", own);
        EXPECT_EQ(drawnWith(assets, log), 0) << log.Text();
        // Stronger than the error count: no message at any level mentions a font, although the
        // folder named by the variable still offers a broken one.
        EXPECT_FALSE(log.HasContaining("Font")) << log.Text();
    }
    {
        // Without it, the setting's folder is next: a bad font there is one error line.
        engine::LogCapture log;
        // The empty package makes the renderer look outside the assets. One error is expected for
        // the two sizes together.
        EXPECT_EQ(drawnWith(std::make_shared<engine::PackedAssets>(), log), 1) << log.Text();
        EXPECT_TRUE(log.HasContaining("cannot be opened")) << log.Text();
        EXPECT_TRUE(log.HasContaining("is not among the assets")) << log.Text();
    }
    // Unset before the phone case and before other tests run in this process. The checks above are
    // EXPECTs, so a failure among them still reaches this line.
    unsetenv("LAMPLIT_FONT_DIR");
    EXPECT_FALSE(engine::FindFontFile("NoSuchFont.ttf"));
    {
        // A phone has no system fonts: a missing font is said once, and nothing else is tried.
        engine::platform::Use(engine::platform::Seams::Phone);
        engine::LogCapture log;
        EXPECT_EQ(drawnWith(std::make_shared<engine::PackedAssets>(), log), 1) << log.Text();
        EXPECT_TRUE(log.HasContaining("Font fonts/DejaVuSans.ttf cannot be read")) << log.Text();
        EXPECT_FALSE(log.HasContaining("/usr/share/fonts")) << log.Text();
        // The choice outlives this block, so the desktop seams are put back by hand for the tests
        // that follow.
        engine::platform::Use(engine::platform::Seams::Desktop);
    }
}

TEST(RenderViewportTest, CanvasIsLetterboxedAndMapsBothWays) {
    struct Case {
        int w, h;
        Vec2 topLeft;  // pixel of the canvas corner (-540, 960)
        float scale;
    };
    // The smaller ratio sets the scale and the rest is split into two bars. For 1000 by 960 the
    // ratios are 0.93 and 0.5, so the canvas is 540 pixels wide and (1000 - 540) / 2 = 230 are
    // left on each side.
    const Case cases[] = {
        {540, 960, {0, 0}, 0.5f},
        {1080, 1920, {0, 0}, 1},
        {1000, 960, {230, 0}, 0.5f},  // bars left and right
        {540, 1200, {0, 120}, 0.5f},  // bars above and below
    };
    for (const Case& c : cases) {
        const auto v = engine::Letterbox(c.w, c.h);
        EXPECT_FLOAT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
        // Canvas y grows upwards and pixel y downwards, so the corner with the largest y is the
        // top-left pixel.
        const Vec2 corner = v.ToPixel({-540, 960});
        EXPECT_NEAR(corner.x, c.topLeft.x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(corner.y, c.topLeft.y, 1e-3) << c.w << "x" << c.h;
        // The point has different values and signs on its two axes, so a swapped axis or a lost
        // offset in one direction would show.
        const Vec2 back = v.ToCanvas(v.ToPixel({123, -456}));
        EXPECT_NEAR(back.x, 123, 1e-2);
        EXPECT_NEAR(back.y, -456, 1e-2);
    }
}

TEST(RenderTargetTest, PaintedBoundsWhatMayHoldColour) {
    engine::RenderTarget target(64, 32);
    EXPECT_TRUE(target.Painted().Empty()) << "a new target is clear";
    target.MarkChanged({4, 4, 8, 8});
    target.MarkChanged({30, 20, 10, 40});  // reaches past the bottom
    // The second rectangle is cut at the bottom edge, from rows 20 to 60 down to 20 to 32. Joined
    // with the first, this spans x from 4 to 40 and y from 4 to 32, hence 36 by 28.
    EXPECT_EQ(target.Painted(), (engine::PixelRect{4, 4, 36, 28}));
    // Alpha decides what counts as painted: white with alpha 0 empties the region, while the fill
    // with alpha 0.5 below makes it the whole target.
    target.Fill({1, 1, 1, 0});
    EXPECT_TRUE(target.Painted().Empty()) << "cleared";
    target.Fill({1, 1, 1, 0.5f});
    EXPECT_EQ(target.Painted(), (engine::PixelRect{0, 0, 64, 32}));
}

TEST(RenderTargetTest, ChangesAreTrackedByVersion) {
    engine::RenderTarget target(64, 32);
    const uint64_t start = target.Version();
    // A reader that starts from version 0 has seen nothing yet, so it is given the full picture
    // even before the first write.
    EXPECT_EQ(target.ChangedSince(0), (engine::PixelRect{0, 0, 64, 32}));
    EXPECT_TRUE(target.ChangedSince(start).Empty());
    const uint8_t px[4] = {1, 2, 3, 4};
    target.WriteRegion(10, 5, 1, 1, px, 4);
    target.WriteRegion(20, 8, 1, 1, px, 4);
    // One rectangle bounds both writes: columns 10 to 20 are 11 wide and rows 5 to 8 are 4 high.
    // The pixels in between are included though nobody wrote them.
    EXPECT_EQ(target.ChangedSince(start), (engine::PixelRect{10, 5, 11, 4}));
    target.WriteRegion(60, 30, 10, 10, nullptr, 0);  // nothing to copy
    target.WriteRegion(100, 100, 1, 1, px, 4);       // outside
    // Neither the null source nor the region outside the target may widen the change.
    EXPECT_EQ(target.ChangedSince(start), (engine::PixelRect{10, 5, 11, 4}));
    EXPECT_EQ(target.Pixels()[(5 * 64 + 10) * 4 + 2], 3);
    // A reader that fell far behind gets the whole picture.
    for (int i = 0; i < 100; ++i) target.WriteRegion(0, 0, 1, 1, px, 4);
    // The writes themselves would only span {0, 0, 21, 9}. Getting the whole target shows that
    // single changes are remembered for a limited number of versions, after which the answer is
    // widened and never too small.
    EXPECT_EQ(target.ChangedSince(start), (engine::PixelRect{0, 0, 64, 32}));
    // Sizes from outside are kept sane.
    EXPECT_EQ(engine::RenderTarget(-5, 100000).Width(), 1);
    // Each side is clamped by itself to between 1 and 4096, so -5 becomes 1 and 100000 becomes
    // 4096.
    EXPECT_EQ(engine::RenderTarget(-5, 100000).Height(), 4096);
}

class ParticleTest : public ::testing::Test {
  protected:
    // A single burst of 10 particles that live one second. A repeat interval of 0 means no further
    // burst, and tests that want more set it before Play.
    engine::UIParticleEffect* Make(TestWorld& w) {
        auto* e = w->CreateNode("Burst")->AddComponent<engine::UIParticleEffect>();
        e->count = 10;
        e->lifetime = 1;
        e->repeatInterval = 0;
        return e;
    }
    TestWorld a, b;
};

// The two worlds are built and stepped alike but share nothing, so equal particles can only come
// from equal seeds. Positions are compared exactly, without a tolerance.
TEST_F(ParticleTest, SameSeedSameBurst) {
    auto* ea = Make(a);
    auto* eb = Make(b);
    ea->Play();
    eb->Play();
    a.Step(10);
    b.Step(10);
    ASSERT_EQ(ea->Particles().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(ea->Particles()[i].position, eb->Particles()[i].position);
        EXPECT_EQ(ea->Particles()[i].sprite, eb->Particles()[i].sprite);
    }
}

// Jitter and spread are 0, so all particles fly straight up at 500. After 0.25 s gravity has
// brought that down to about 250, which is still upwards.
TEST_F(ParticleTest, GravitySpreadFadeAndLifetime) {
    auto* e = Make(a);
    e->speed = 500;
    e->speedJitter = 0;
    e->direction = 90;
    e->spread = 0;
    e->gravity = -1000;
    e->Play();
    a.Run(0.25);
    for (const auto& p : e->Particles()) {
        EXPECT_NEAR(p.position.x, 0, 1e-3);
        EXPECT_GT(p.position.y, 0);
        EXPECT_LT(p.velocity.y, 500);  // pulled down
        EXPECT_FLOAT_EQ(e->ParticleAlpha(p), 1);
    }
    a.Run(0.5);  // past half their lives: fading
    ASSERT_FALSE(e->Particles().empty());
    EXPECT_LT(e->ParticleAlpha(e->Particles()[0]), 1);
    // Now 1.25 s have passed and the lifetime is 1, so the burst is gone, and with no repeat the
    // effect has ended by itself.
    a.Run(0.5);
    EXPECT_TRUE(e->Particles().empty());
    EXPECT_FALSE(e->IsPlaying());
}

TEST_F(ParticleTest, StopLetsParticlesFinishAndClearRemovesThem) {
    auto* e = Make(a);
    e->repeatInterval = 0.5f;
    e->Play();
    a.Run(0.55);
    // Bursts come at 0 and 0.5 s, and at 0.55 s both are alive.
    EXPECT_EQ(e->Particles().size(), 20u);  // a second burst came
    e->Stop();
    a.Run(0.55);
    EXPECT_FALSE(e->IsPlaying());
    // At 1.1 s the first burst has died and the second lives until 1.5 s. Without Stop a third
    // would have come at 1.0 s and made it 20 again.
    EXPECT_LE(e->Particles().size(), 10u);  // no third burst; the second still flies
    EXPECT_FALSE(e->Particles().empty());
    e->Clear();
    EXPECT_TRUE(e->Particles().empty());
    e->count = 1000000;  // a runaway template
    e->Play();
    EXPECT_LE(e->Particles().size(), 2000u);
}

TEST_F(ParticleTest, TheCapOnParticlesIsSaidOnce) {
    engine::LogCapture log;
    auto* e = Make(a);
    e->count = 1500;
    e->repeatInterval = 0.1f;
    e->Play();
    a.Run(0.5);  // bursts beyond the cap every tenth of a second
    // The first burst of 1500 leaves room for 500 of the second. With a lifetime of 1 s none has
    // died after 0.5 s, so the effect stays exactly at its cap while later bursts are turned away.
    EXPECT_EQ(e->Particles().size(), 2000u);
    EXPECT_EQ(log.CountContaining("at most 2000 particles"), 1) << log.Text();
}

// The gallery, drawn the way `lamplit --headless --scene Gallery --screenshot` draws it.
class GalleryTest : public ::testing::Test {
  protected:
    static constexpr int kFrames = 30;
    void SetUp() override {
        // Comes before the scene is loaded, so that the game's component types are known by then.
        // A failed ASSERT in SetUp keeps the test body from running without a scene.
        RegisterGameComponents();
        auto scene = tw->GetResources().LoadTemplate("Scenes/Gallery");
        ASSERT_TRUE(scene);
        tw->LoadScene(*scene);
    }
    TestWorld tw;
};

TEST_F(GalleryTest, MatchesItsReference) {
    tw.Step(kFrames);
    engine::OffscreenRenderer out(1080, 1920);
    out.Render(*tw);
    const PixelImage actual = out.Capture();
    const std::string reference = LAMPLIT_TEST_FIXTURES "/render/gallery.png";
    // With the variable set the fixture is overwritten and the test is skipped, so such a run
    // compares nothing.
    if (std::getenv("LAMPLIT_UPDATE_REFERENCES")) {
        ASSERT_TRUE(actual.SavePng(reference));
        GTEST_SKIP() << "reference rewritten: " << reference;
    }
    const auto expected = PixelImage::LoadPng(reference);
    ASSERT_TRUE(expected) << "no reference at " << reference
                          << "; run with LAMPLIT_UPDATE_REFERENCES=1 to make it";
    const auto diff = engine::Compare(actual, *expected);
    // Room for a different FreeType or SDL build; a missing or moved widget costs far more.
    const bool same = diff.meanAbsolute < 1.5 && diff.differingShare < 0.005;
    // Written only on a mismatch and to a relative path, so it lands in the working directory of
    // the run.
    if (!same) actual.SavePng("gallery.actual.png");
    EXPECT_TRUE(same) << "mean " << diff.meanAbsolute << ", differing " << diff.differingShare
                      << "; the frame is in gallery.actual.png beside the test binary's folder";
}

TEST_F(GalleryTest, ButtonHearsAClick) {
    engine::LogCapture log;
    tw.Step();
    auto& input = tw->Service<engine::Input>();
    // Press and release are given at the same point with a step after each, so the button sees
    // them in separate frames.
    input.PointerDown(0, {250, -450});
    tw.Step();
    input.PointerUp(0, {250, -450});
    tw.Step();
    EXPECT_EQ(log.Count("Gallery button clicked"), 1) << log.Text();
    // The locked button is not interactable: nothing is heard from it, nothing breaks.
    input.PointerDown(0, {328, -800});
    tw.Step();
    input.PointerUp(0, {328, -800});
    tw.Step();
    // The log still holds the first click, so a count of 1 means that the locked button added
    // none.
    EXPECT_EQ(log.Count("Gallery button clicked"), 1);
}

}  // namespace
