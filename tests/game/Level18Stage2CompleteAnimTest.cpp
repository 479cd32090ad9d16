/*
 * Plays the level-complete animation on a picture placed off centre in its level and samples
 * position, turn and scale at chosen times. OnLevelComplete starts it, and from there the world's
 * clock drives it until it ends or the picture is hidden.
 */
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "gameplay/Level18Stage2CompleteAnim.h"
#include "support/TestWorld.h"

using engine::Node;
using testing_support::TestWorld;

namespace {

class Level18Stage2CompleteAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Node* level = tw->CreateNode("Level");
        level->Layout().sizeDelta = {1080, 1300};
        picture = tw->CreateNode("Solution", level);
        picture->SetAnchoredPosition({100, 200});
        anim = picture->AddComponent<Level18Stage2CompleteAnim>();
    }
    TestWorld tw;
    Node* picture = nullptr;
    Level18Stage2CompleteAnim* anim = nullptr;
};

TEST_F(Level18Stage2CompleteAnimTest, MovesTurnsAndGrowsOnItsThreeTimeLines) {
    struct Step {
        double at;
        float x, y, z, scale;
    };
    // Halfway through the first half second, the offset (100, 200) has shrunk to (50, 100) and the
    // turn is 45 of 90 degrees, while growth has not begun. The row at 1.5 s shows that the end
    // values hold.
    const Step steps[] = {
        {0.25, 50, 100, 45, 1},
        {0.5, 0, 0, 90, 1.15f},
        {0.7, 0, 0, 90, 1.3f},
        {1.5, 0, 0, 90, 1.3f},
    };
    anim->OnLevelComplete();
    double now = 0;
    for (const Step& s : steps) {
        // The table holds times since the start, but Run takes a duration: the second row runs 0.5
        // - 0.25 s.
        tw.Run(s.at - now);
        now = s.at;
        EXPECT_NEAR(picture->AnchoredPosition().x, s.x, 1e-2) << s.at;
        EXPECT_NEAR(picture->AnchoredPosition().y, s.y, 1e-2) << s.at;
        EXPECT_NEAR(picture->LocalEuler().z, s.z, 1e-2) << s.at;
        EXPECT_NEAR(picture->LocalScale().x, s.scale, 1e-3) << s.at;
    }
}

TEST_F(Level18Stage2CompleteAnimTest, HidingStopsItWhereItIs) {
    anim->OnLevelComplete();
    tw.Run(0.25);
    picture->SetActive(false);
    // Long enough to finish the whole animation if it were still running.
    tw.Run(1);
    EXPECT_NEAR(picture->AnchoredPosition().x, 50, 1e-2);
    EXPECT_NEAR(picture->LocalEuler().z, 45, 1e-2);
    EXPECT_FLOAT_EQ(picture->LocalScale().x, 1);
}

}  // namespace
