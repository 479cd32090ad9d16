/*
 * Packs mixed values into engine::Args and reads them back by index and kind, first with matching
 * reads, then with wrong kinds and indexes past the end, which give the fallback.
 */
#include <gtest/gtest.h>

#include "engine/core/Args.h"
#include "engine/scene/Component.h"

namespace {

struct Marker : engine::Component {};

TEST(ArgsTest, BoxesWhatScreensAndLevelsPass) {
    int called = 0;
    Marker marker;
    const engine::Args args{1, 2.5f, true, "LoadingPanel", [&called] { ++called; }, &marker};
    ASSERT_EQ(args.Size(), 6u);
    EXPECT_EQ(args.IntAt(0), 1);
    EXPECT_FLOAT_EQ(args.FloatAt(1), 2.5f);
    EXPECT_TRUE(args.BoolAt(2));
    EXPECT_EQ(args.StringAt(3), "LoadingPanel");
    args.CallbackAt(4)();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(args.ComponentAt<Marker>(5), &marker);
}

TEST(ArgsTest, ReadingTheWrongKindOrPastTheEndGivesTheFallback) {
    const engine::Args args{3, 4.75f, "text"};
    EXPECT_FLOAT_EQ(args.FloatAt(0), 3.0f);  // numbers read as each other
    // The fraction is dropped, not rounded: 4.75 reads as 4.
    EXPECT_EQ(args.IntAt(1), 4);
    EXPECT_EQ(args.IntAt(2, -1), -1);
    // Index 9 is past the three values, so the caller's 7 comes back.
    EXPECT_EQ(args.IntAt(9, 7), 7);
    EXPECT_FALSE(args.CallbackAt(9));
    EXPECT_EQ(args.ComponentAt(0), nullptr);
    EXPECT_TRUE(engine::Args{}.Empty());
}

}  // namespace
