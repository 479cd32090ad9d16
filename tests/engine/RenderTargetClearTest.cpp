// Making a drawn-on target clear again rewrites only what was painted since it was last clear,
// yet leaves every pixel clear; other fills still cover the whole target.

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RenderTargets.h"

namespace {

using engine::PixelRect;
using engine::RenderTarget;

uint32_t PixelWord(const RenderTarget& t, int x, int y) {
    uint32_t w;
    std::memcpy(&w, t.Pixels() + (static_cast<size_t>(y) * t.Width() + x) * 4, 4);
    return w;
}

bool AllAre(const RenderTarget& t, const uint8_t rgba[4]) {
    uint32_t want;
    std::memcpy(&want, rgba, 4);
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            if (PixelWord(t, x, y) != want) return false;
    return true;
}

TEST(RenderTargetClearTest, ClearingAgainTouchesOnlyThePaintedRegion) {
    RenderTarget target(64, 48);
    const uint8_t clearWhite[4] = {255, 255, 255, 0};
    target.Fill({1, 1, 1, 0});  // the first clear in a new colour covers everything
    EXPECT_TRUE(AllAre(target, clearWhite));
    const std::vector<uint8_t> stamp(10 * 6 * 4, 200);
    target.WriteRegion(20, 30, 10, 6, stamp.data(), 10 * 4);
    target.WriteRegion(5, 4, 10, 6, stamp.data(), 10 * 4);
    EXPECT_EQ(target.Painted(), (PixelRect{5, 4, 25, 32}));

    const uint64_t before = target.Version();
    target.Fill({1, 1, 1, 0});
    EXPECT_TRUE(AllAre(target, clearWhite));
    EXPECT_EQ(target.ChangedSince(before), (PixelRect{5, 4, 25, 32}));
    EXPECT_TRUE(target.Painted().Empty());

    // Clear again with nothing painted: nothing to send.
    const uint64_t still = target.Version();
    target.Fill({1, 1, 1, 0});
    EXPECT_TRUE(target.ChangedSince(still).Empty());
}

TEST(RenderTargetClearTest, OtherFillsCoverTheWholeTarget) {
    struct Case {
        const char* name;
        engine::Color first, then;
        uint8_t want[4];
    };
    const Case cases[] = {
        {"clear in another colour", {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"an opaque fill", {1, 1, 1, 0}, {1, 0, 0, 1}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTarget target(32, 16);
        target.Fill(c.first);
        const uint64_t before = target.Version();
        target.Fill(c.then);
        EXPECT_TRUE(AllAre(target, c.want));
        EXPECT_EQ(target.ChangedSince(before), (PixelRect{0, 0, 32, 16}));
    }
    // After an opaque fill, a clear is whole again.
    RenderTarget target(32, 16);
    target.Fill({1, 0, 0, 1});
    target.Fill({1, 1, 1, 0});
    const uint8_t clearWhite[4] = {255, 255, 255, 0};
    EXPECT_TRUE(AllAre(target, clearWhite));
}

}  // namespace
