/*
 * Checks LAMPLIT_ASSERT in whichever form the build has: with NDEBUG the condition is not
 * evaluated, otherwise a false one ends the process with its text and reason.
 */
#include <gtest/gtest.h>

#include "engine/core/Assert.h"

namespace {

#ifdef NDEBUG
TEST(AssertTest, OtherBuildsDropTheCheckWithoutEvaluatingIt) {
    int evaluated = 0;
    LAMPLIT_ASSERT(++evaluated == 0, "never evaluated here");
    EXPECT_EQ(evaluated, 0);
}
#else
TEST(AssertDeathTest, ABrokenPromiseStopsADebugBuildWithItsReason) {
    int evaluated = 0;
    LAMPLIT_ASSERT(++evaluated == 1, "kept");
    EXPECT_EQ(evaluated, 1);
    EXPECT_DEATH(LAMPLIT_ASSERT(evaluated == 2, "the count is one"),
                 "broken promise \\(evaluated == 2\\): the count is one");
}
#endif

}  // namespace
