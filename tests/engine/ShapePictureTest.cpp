// Shapes drawn from pictures made once: smooth edges of the right area, neighbours that meet
// without seams, and pictures that follow their shape's colour and size and go when unused.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/render/internal/ShapeRaster.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Image;
using engine::LocalRect;
using engine::ShapeKind;
using engine::Vec2;
using testing_support::Rgb;

namespace {

constexpr float kPi = 3.14159265358979f;

// Adds up coverage as fractions of a pixel: 255 counts as 1, 128 as about a half. The result
// equals the shape's area only where one unit maps to one pixel.
double CoveredArea(const std::vector<uint8_t>& coverage) {
    double sum = 0;
    for (const uint8_t c : coverage) sum += c / 255.0;
    return sum;
}

// One pixel strictly between 20 and 235 is enough. The margins keep values that are almost empty
// or almost full from passing as a soft edge.
bool HasSoftEdge(const std::vector<uint8_t>& coverage) {
    for (const uint8_t c : coverage)
        if (c > 20 && c < 235) return true;
    return false;
}

TEST(ShapeRasterTest, EachShapeCoversItsAreaWithSoftEdges) {
    // 200 x 200 units onto 200 x 200 pixels: areas in pixels.
    const LocalRect rect{{-100, -100}, {200, 200}};
    struct Case {
        const char* name;
        ShapeKind kind;
        // A plain function pointer, so the lambdas in the table cannot capture. Each sets only the
        // fields its shape needs and leaves the rest of a fresh Image at their defaults.
        void (*set)(Image&);
        double area;
    };
    const Case cases[] = {
        {"rounded square", ShapeKind::RoundRect, [](Image& i) { i.cornerRadius = 40; },
         200.0 * 200 - (4 - kPi) * 40 * 40},
        {"circle", ShapeKind::Circle, [](Image&) {}, kPi * 100 * 100},
        {"ring", ShapeKind::Ring, [](Image& i) { i.ringWidth = 20; },
         kPi * (100.0 * 100 - 80 * 80)},
        {"quarter sector", ShapeKind::Sector,
         [](Image& i) {
             i.sectorStart = 30;
             i.sectorSweep = 90;
         },
         kPi * 100 * 100 / 4},
        {"sector swept backwards", ShapeKind::Sector,
         [](Image& i) {
             i.sectorStart = 0;
             // A negative sweep still covers a positive area: 240 of 360 degrees is two thirds of
             // the disc.
             i.sectorSweep = -240;
         },
         kPi * 100 * 100 * 2 / 3},
        {"triangle", ShapeKind::Polygon,
         [](Image& i) {
             i.points = {{-100, -100}, {100, -100}, {0, 100}};
         },
         200.0 * 200 / 2},
        // It fades linearly from the centre: a cone over the disc holds a third of its volume.
        {"glow", ShapeKind::Glow, [](Image&) {}, kPi * 100 * 100 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image params;
        c.set(params);
        const auto coverage = engine::ShapeCoverage(c.kind, rect, params, rect, 200, 200);
        ASSERT_EQ(coverage.size(), 200u * 200u);
        // The tolerance is relative: 1% of the triangle's 20000 pixels allows an error of 200.
        EXPECT_NEAR(CoveredArea(coverage), c.area, c.area * 0.01);
        EXPECT_TRUE(HasSoftEdge(coverage));
    }
}

TEST(ShapeRasterTest, SectorsAroundACircleShareEveryPixelExactlyOnce) {
    const LocalRect rect{{-150, -150}, {300, 300}};
    // Sums are kept as int because overlapping sectors can add up to more than a byte holds.
    std::vector<int> total(300 * 300, 0);
    for (int k = 0; k < 6; ++k) {
        Image params;
        // Starts run 15, 75, ... 315, and the last sector ends at 375, which is 15 again, so the
        // six close the circle.
        params.sectorStart = 15.0f + 60.0f * static_cast<float>(k);
        params.sectorSweep = 60;
        const auto coverage =
            engine::ShapeCoverage(ShapeKind::Sector, rect, params, rect, 300, 300);
        ASSERT_EQ(coverage.size(), total.size());
        for (size_t i = 0; i < coverage.size(); ++i) total[i] += coverage[i];
    }
    int seams = 0, overlaps = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            // Offset of the pixel's centre from the circle's centre: column 0 gives 0.5 - 150 =
            // -149.5.
            const float dx = static_cast<float>(x) + 0.5f - 150,
                        dy = static_cast<float>(y) + 0.5f - 150;
            const int t = total[static_cast<size_t>(y) * 300 + x];
            // The radius is 150. Stopping at 148 leaves out the rim, where the soft outer edge
            // rightly brings the total below 255.
            if (std::hypot(dx, dy) < 148 && t < 255) ++seams;
            // Checked over the whole picture, rim included. A total of 256 is let through for
            // rounding, as when two sectors halve a pixel and give 128 each.
            if (t > 256) ++overlaps;
        }
    EXPECT_EQ(seams, 0);
    EXPECT_EQ(overlaps, 0);
}

TEST(ShapeRasterTest, NonsenseSizesGiveNoPicture) {
    const LocalRect rect{{0, 0}, {100, 100}};
    const Image params;
    EXPECT_TRUE(engine::ShapeCoverage(ShapeKind::Circle, rect, params, rect, 0, 10).empty());
    // 100000 x 100000 would be ten billion pixels, so this request has to be refused rather than
    // allocated.
    EXPECT_TRUE(
        engine::ShapeCoverage(ShapeKind::Circle, rect, params, rect, 100000, 100000).empty());
    const LocalRect endless{{0, 0}, {std::numeric_limits<float>::infinity(), 1}};
    EXPECT_TRUE(engine::ShapeCoverage(ShapeKind::Circle, endless, params, endless, 10, 10).empty());
    // The sizes here are valid. It is the Rect kind that has no coverage picture, so an empty
    // result does not by itself mean a bad size.
    EXPECT_TRUE(engine::ShapeCoverage(ShapeKind::Rect, rect, params, rect, 10, 10).empty());
}

class ShapePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // working renderer.
        ASSERT_TRUE(out.Ok());
        canvas = testing_support::AddTestCanvas(*tw);
        node = tw->CreateNode("Card", canvas);
        node->Layout().sizeDelta = {600, 600};
        card = node->AddComponent<Image>();
        card->sprite = "shape:roundrect";
        card->cornerRadius = 200;
        card->color = {1, 0, 0, 1};
    }
    // Each call renders one more frame, so tests also call it just to let frames pass and ignore
    // the image.
    engine::PixelImage Frame() { return testing_support::RenderFrame(*tw, out); }
    Rgb At(const engine::PixelImage& image, Vec2 p) { return testing_support::PixelAt(image, p); }

    testing_support::TestWorld tw;
    engine::OffscreenRenderer out{540, 960};
    engine::Node* canvas = nullptr;
    engine::Node* node = nullptr;
    Image* card = nullptr;
};

TEST_F(ShapePictureTest, RoundedCornersBlendIntoWhatLiesBeneath) {
    const engine::PixelImage image = Frame();
    // Along the corner's curve some pixels are part red, part cream: no stair steps.
    int blended = 0;
    for (int i = 0; i < 200; ++i) {
        const float a = static_cast<float>(i) / 200 * kPi / 2;
        // The card reaches 300 from its centre and the radius is 200, so the corner's arc is
        // centred on (100, 100). Halfway along, at 45 degrees, the point is about (241, 241).
        const Vec2 onCurve{100 + 200 * std::cos(a), 100 + 200 * std::sin(a)};
        const Rgb c = At(image, onCurve);
        // Green tells the two colours apart: it is 0 in the card's red and high in cream, so a
        // value in between means a mixed pixel.
        if (c.r >= 250 && c.g > 20 && c.g < 220) ++blended;
    }
    EXPECT_GT(blended, 20);
    EXPECT_EQ(At(image, {0, 0}), (Rgb{255, 0, 0}));
    // (290, 290) lies about 269 from the arc's centre, well beyond the radius of 200.
    EXPECT_EQ(At(image, {290, 290}), testing_support::kCream);  // the corner cut away
}

TEST_F(ShapePictureTest, APictureFollowsItsShapesColourAndSize) {
    card->sprite = "shape:circle";
    // Draws the circle in red first, so that the next frame has to show a colour change and not a
    // first drawing.
    Frame();
    card->color = {0, 0, 1, 1};
    EXPECT_EQ(At(Frame(), {0, 0}), (Rgb{0, 0, 255}));
    // Grown: within a few frames of holding still the picture has the new size exactly.
    node->Layout().sizeDelta = {700, 700};
    Frame();
    Frame();
    const engine::PixelImage grown = Frame();
    // The circle's radius is now 350, so 340 above the centre is just inside and 360 just outside.
    EXPECT_EQ(At(grown, {0, 340}), (Rgb{0, 0, 255}));
    EXPECT_EQ(At(grown, {0, 360}), testing_support::kCream);
    // Half as opaque: the cream shows through.
    card->color = {0, 0, 1, 0.5f};
    Frame();
    Frame();
    const Rgb half = At(Frame(), {0, 0});
    // Half of blue's 255 plus half of cream's own blue gives 240. Red comes from the cream alone,
    // at half strength.
    EXPECT_NEAR(half.b, 240, 3);
    EXPECT_NEAR(half.r, 128, 3);
}

TEST_F(ShapePictureTest, PicturesNoLongerDrawnAreFreed) {
    Frame();
    const engine::Renderer& renderer = *out.GetRenderer();
    // Both counts must be above zero first, or the zeros at the end would prove nothing.
    EXPECT_GT(renderer.CachedShapePictures(), 0u);
    EXPECT_GT(renderer.CachedShapeBytes(), 0u);
    node->SetActive(false);
    // Frames must keep being rendered while the node is inactive. The test asks only that the
    // pictures are gone after 90 of them, not at which frame they go.
    for (int frame = 0; frame < 90; ++frame) Frame();
    EXPECT_EQ(renderer.CachedShapePictures(), 0u);
    EXPECT_EQ(renderer.CachedShapeBytes(), 0u);
}

}  // namespace
