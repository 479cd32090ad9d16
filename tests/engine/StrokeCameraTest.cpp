// The eraser's camera: which pixels of its target a line stamps, how little it touches per
// frame, and what it does with restarted lines and nonsense values.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/StrokeCamera.h"
#include "support/TestWorld.h"

using engine::LineRenderer;
using engine::PixelRect;
using engine::RenderTarget;
using engine::StrokeCamera;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

// A target of 1080 x 1920 pixels: one pixel per canvas unit, 192 pixels per world unit, and
// world (0, 0) at the top-left corner of pixel column 540, row 960.
constexpr int kW = 1080, kH = 1920;
// Through the centres of row 960: the band's rims then halve a row of pixels.
constexpr float kMidRow = -0.5f / 192;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class StrokeCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Node* node = tw->CreateNode("EraseCam");
        line = node->AddComponent<LineRenderer>();
        line->width = 0.5f;  // radius 48 pixels
        line->drawOnScreen = false;
        camera = node->AddComponent<StrokeCamera>();
        camera->line = line;
        camera->CreateTarget("Erase", kW, kH);
        tw.Step();
    }
    RenderTarget& Target() { return *tw->Service<engine::RenderTargets>().Find("Erase"); }
    // Alpha at a pixel given by its offset from world (0, 0), x right and y down.
    int Alpha(float dx, float dy) {
        const int x = static_cast<int>(std::floor(540 + dx)), y = static_cast<int>(960 + dy);
        return Target().Pixels()[(static_cast<size_t>(y) * kW + x) * 4 + 3];
    }
    int CountStamped() {
        int n = 0;
        const RenderTarget& target = Target();
        const uint8_t* p = target.Pixels();
        const size_t bytes = static_cast<size_t>(target.Width()) * target.Height() * 4;
        for (size_t i = 3; i < bytes; i += 4) n += p[i] > 0;
        return n;
    }

    TestWorld tw;
    LineRenderer* line = nullptr;
    StrokeCamera* camera = nullptr;
};

TEST_F(StrokeCameraTest, StampsARoundCappedBandWithASoftEdge) {
    line->points = {{-1, kMidRow}, {1, kMidRow}};  // pixels -192 .. 192 along row 960
    tw.Step();                                     // captured after the frame, by the engine
    struct Case {
        float dx, dy;
        int alpha, tolerance;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 255, 0},          // on the line
        {0.5f, -46.5f, 255, 0},        // inside the band, above
        {0.5f, 47.5f, 255, 0},         // inside, below
        {0.5f, 48, 128, 2},            // on the rim: half covered
        {0.5f, -48, 128, 2},           // the other rim
        {0.5f, 50.5f, 0, 0},           // outside
        {0.5f, -50.5f, 0, 0},          // outside, above
        {192 + 46.5f, 0.5f, 255, 0},   // round cap past the end point
        {192 + 50.5f, 0.5f, 0, 0},     // past the cap
        {192 + 40, 40, 0, 0},          // outside the cap's corner (a square cap would cover it)
        {-192 - 46.5f, 0.5f, 255, 0},  // the other cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel offset " << c.dx << ", " << c.dy);
        EXPECT_NEAR(Alpha(c.dx, c.dy), c.alpha, c.tolerance);
    }
    // Colour is white: the mask reads alpha only, and white keeps what it multiplies.
    const uint8_t* centre = Target().Pixels() + (static_cast<size_t>(960) * kW + 540) * 4;
    EXPECT_EQ(centre[0] + centre[1] + centre[2], 3 * 255);
}

TEST_F(StrokeCameraTest, EachFrameTouchesOnlyTheNewSegment) {
    line->points = {{-1, 0}, {-0.95f, 0}};
    tw.Step();
    const std::vector<uint8_t> before(Target().Pixels(), Target().Pixels() + kW * kH * 4);
    const uint64_t version = Target().Version();

    line->AddPosition({-0.9f, 0.02f});  // about 10 pixels on
    camera->Capture();
    const PixelRect changed = Target().ChangedSince(version);
    // The new segment's box grown by the radius and the soft edge, nothing more.
    const float x0 = 540 - 0.95f * 192, x1 = 540 - 0.9f * 192;
    EXPECT_GE(changed.x, static_cast<int>(x0 - 51));
    EXPECT_LE(changed.x + changed.w, static_cast<int>(x1 + 51));
    EXPECT_GE(changed.y, 960 - static_cast<int>(0.02f * 192) - 51);
    EXPECT_LE(changed.y + changed.h, 960 + 51);
    EXPECT_LT(changed.w * changed.h, 120 * 120);
    // And no pixel outside that region moved.
    const uint8_t* now = Target().Pixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (x >= changed.x && x < changed.x + changed.w && y >= changed.y &&
                y < changed.y + changed.h)
                continue;
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4 + 3;
            ASSERT_EQ(now[i], before[i]) << "pixel " << x << "," << y;
        }
    // Nothing new, nothing marked.
    const uint64_t after = Target().Version();
    camera->Capture();
    EXPECT_TRUE(Target().ChangedSince(after).Empty());
}

TEST_F(StrokeCameraTest, OverlappingStampsKeepTheStrongestCoverage) {
    // Back and forth over the same place: the rim pixel keeps its partial value, not a sum.
    line->points = {{0, kMidRow}, {0.5f, kMidRow}};
    tw.Step();
    const int rim = Alpha(100, 48);
    ASSERT_GT(rim, 0);
    ASSERT_LT(rim, 255);
    line->AddPosition({0, kMidRow});
    line->AddPosition({0.5f, kMidRow});
    tw.Step();
    EXPECT_EQ(Alpha(100, 48), rim);
}

TEST_F(StrokeCameraTest, ARestartedLineIsANewStroke) {
    struct Case {
        const char* name;
        std::vector<Vec2> second;  // the line's points at the next capture
    };
    // The first stroke ends at world (-1, 2); each second stroke is far away at y = -2. Joined
    // to the first, it would paint the pixels between (around world (-1, 0)).
    const Case cases[] = {
        {"emptied, then begun again in the same frame (shorter)", {{1, -2}, {1, -2}}},
        {"rewritten with a new first point (as long)", {{1, -2}, {1.1f, -2}, {1.2f, -2}}},
        {"rewritten with a new first point (longer)",
         {{1, -2}, {1.1f, -2}, {1.2f, -2}, {1.3f, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->Clear();
        line->points = {{-1, 2.2f}, {-1, 2.1f}, {-1, 2}};
        tw.Step();
        line->points = c.second;
        tw.Step();
        EXPECT_EQ(Alpha(-192, -2 * 192), 255);  // the first stroke stays
        EXPECT_EQ(Alpha(192, 2 * 192), 255);    // the second is drawn in full
        EXPECT_EQ(Alpha(-192, 0), 0);           // and the two are not joined
        EXPECT_EQ(Alpha(0, 0), 0);
    }
}

TEST_F(StrokeCameraTest, ALineEditedBeforeItsEndIsDrawnAsItIsNow) {
    // The first stroke runs along y = 2 from x = -1 to x = 1. Each edit moves its middle point
    // down to (0, -2), where nothing was drawn; whatever the line shows must land there.
    struct Case {
        const char* name;
        void (*edit)(LineRenderer&);
    };
    const Case cases[] = {
        {"a middle point moved, same count",
         [](LineRenderer& l) {
             l.SetPosition(1, {0, -2});
         }},
        {"a middle point moved, then a point added",
         [](LineRenderer& l) {
             l.SetPosition(1, {0, -2});
             l.AddPosition({1.2f, 2});
         }},
        {"replaced wholesale, same count and same ends",
         [](LineRenderer& l) {
             l.points = {{-1, 2}, {0, -2}, {1, 2}};
         }},
        {"a middle point removed and another put in its place",
         [](LineRenderer& l) {
             l.points.erase(l.points.begin() + 1);
             l.points.insert(l.points.begin() + 1, Vec2{0, -2});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->Clear();
        line->points = {{-1, 2}, {0, 2}, {1, 2}};
        tw.Step();
        ASSERT_EQ(Alpha(0, -2 * 192), 255);
        ASSERT_EQ(Alpha(0, 2 * 192), 0);
        c.edit(*line);
        tw.Step();
        EXPECT_EQ(Alpha(0, 2 * 192), 255);      // the edited line's new middle
        EXPECT_EQ(Alpha(-192, -2 * 192), 255);  // and what was drawn before stays
    }
}

TEST_F(StrokeCameraTest, ATargetMadeAgainGetsTheCurrentStroke) {
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {{"the same size", kW, kH}, {"another size", kW / 2, kH / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->CreateTarget("Erase", kW, kH);
        line->points = {{0, 0}, {0.5f, 0}};
        tw.Step();
        camera->CreateTarget("Erase", c.w, c.h);
        tw.Step();
        EXPECT_GT(CountStamped(), 0);  // the finger is still down: its stroke shows
        line->Clear();
        tw.Step();
    }
}

TEST_F(StrokeCameraTest, ATapStampsADot) {
    line->points = {{0.5f, 0.5f}, {0.5f, 0.5f}};
    tw.Step();
    EXPECT_EQ(Alpha(96, -96), 255);
    EXPECT_EQ(Alpha(96 + 46, -96), 255);
    EXPECT_EQ(Alpha(96, -96 - 46), 255);
    EXPECT_EQ(Alpha(96 + 51, -96), 0);
    EXPECT_EQ(Alpha(96 + 36, -96 - 36), 0);  // 51 pixels away diagonally: round, not square
    EXPECT_LT(CountStamped(), 100 * 100);
}

TEST_F(StrokeCameraTest, ClearEmptiesTheTargetAndKeepsTheLineAsDrawn) {
    line->points = {{0, 0}, {0.5f, 0}};
    tw.Step();
    camera->Clear();
    tw.Step();
    EXPECT_EQ(CountStamped(), 0);
    line->AddPosition({1, 0});
    tw.Step();
    EXPECT_EQ(Alpha(30, 0), 0);  // the segment from before the clear is not drawn again
    EXPECT_EQ(Alpha(150, 0), 255);
}

TEST_F(StrokeCameraTest, OnlyAShownCameraCapturesAfterEachFrame) {
    camera->SetEnabled(false);
    line->points = {{0, 0}, {0.5f, 0}};
    tw.Step();
    EXPECT_EQ(CountStamped(), 0);
    camera->SetEnabled(true);
    tw.Step();
    EXPECT_EQ(Alpha(50, 0), 255);
}

TEST_F(StrokeCameraTest, BadValuesStampNothingOrOnlyWhatIsOnTheTarget) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        float width;
        bool stamps;  // something lands on the target
    };
    const Case cases[] = {
        {"NaN point", {{kNaN, 0}, {0, 0}}, 0.5f, false},
        {"NaN tap", {{kNaN, kNaN}, {kNaN, kNaN}}, 0.5f, false},
        {"zero width", {{0, 0}, {1, 0}}, 0, false},
        {"negative width", {{0, 0}, {1, 0}}, -3, false},
        {"NaN width", {{0, 0}, {1, 0}}, kNaN, false},
        {"infinite width", {{0, 0}, {1, 0}}, std::numeric_limits<float>::infinity(), false},
        {"far off the target", {{1e30f, 1e30f}, {2e30f, 1e30f}}, 0.5f, false},
        {"huge coordinates across the target", {{-1e30f, 0}, {1e30f, 0}}, 0.5f, true},
        {"huge width", {{0, 0}, {0, 0}}, 1e30f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->Clear();
        line->width = c.width;
        line->points = c.points;
        tw.Step();
        EXPECT_EQ(CountStamped() > 0, c.stamps);
        line->Clear();
        tw.Step();
    }
}

TEST_F(StrokeCameraTest, MissingLineOrTargetDoesNothing) {
    engine::Node* node = tw->CreateNode("Lonely");
    auto* lonely = node->AddComponent<StrokeCamera>();
    lonely->Capture();  // no line, no target
    lonely->Clear();
    lonely->targetTexture = "Nowhere";
    lonely->line = line;
    line->points = {{0, 0}, {1, 0}};
    tw.Step();
    lonely->Capture();
    // A line destroyed under the camera is noticed rather than read.
    engine::Node* other = tw->CreateNode("OtherLine");
    lonely->line = other->AddComponent<LineRenderer>();
    lonely->targetTexture = "Erase";
    lonely->line->points = {{0, -2}, {0, -2}};
    tw.Step();
    EXPECT_EQ(Alpha(0, 384), 255);
    camera->Clear();
    other->Destroy();
    tw.Step();
    lonely->Capture();
    EXPECT_EQ(CountStamped(), 0);
}

TEST_F(StrokeCameraTest, ANonsenseTargetSizeFallsBackToTheScreen) {
    engine::LogCapture log;
    camera->CreateTarget("Erase2", 0, -4);
    EXPECT_EQ(log.CountContaining("StrokeCamera"), 1) << log.Text();
    auto* made = tw->Service<engine::RenderTargets>().Find("Erase2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), engine::Device::ScreenWidth());
    EXPECT_EQ(made->Height(), engine::Device::ScreenHeight());
    EXPECT_EQ(camera->targetTexture, "Erase2");
}

}  // namespace
