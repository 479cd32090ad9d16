/*
 * Steps the panel slide and the popup scaling frame by frame on bare nodes, without the game's
 * screens. Each animation takes half a second, or 30 frames, and reports its end through a
 * callback that the tests count. They check the values at the start, on the way and at the end,
 * and that an animation sets its own starting point whatever the last one left behind.
 */
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "support/TestWorld.h"
#include "ui/PanelAnimControl.h"
#include "ui/PopupAnimControl.h"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

class PanelAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Node* canvas = tw->CreateNode("Canvas");
        canvas->Layout().sizeDelta = {1080, 1920};
        panel = tw->CreateNode("Panel", canvas);
        engine::RectLayout full;
        full.anchorMin = {0, 0};
        full.anchorMax = {1, 1};
        full.sizeDelta = {0, 0};
        // Anchored to all four corners with no extra size, the panel takes the canvas's 1080 by
        // 1920.
        panel->SetLayout(full);
        anim = panel->AddComponent<PanelAnimControl>();
    }
    // Positive when the panel is below its resting place.
    float Displacement() const { return -panel->OffsetMin().y; }
    void ExpectFullSize() const {
        EXPECT_EQ(panel->RectSize(), (Vec2{1080, 1920}));
        // Equal vertical offsets mean that the panel was moved as a whole, not stretched.
        EXPECT_FLOAT_EQ(panel->OffsetMin().y, panel->OffsetMax().y);
        EXPECT_FLOAT_EQ(panel->OffsetMin().x, 0);
    }
    TestWorld tw;
    Node* panel = nullptr;
    PanelAnimControl* anim = nullptr;
    int completes = 0;
};

TEST_F(PanelAnimTest, OpenRisesFromBelowAndReportsOnceAfterHalfASecond) {
    anim->OpenPanel(1280, [this] { ++completes; });
    tw.Step();
    EXPECT_NEAR(Displacement(), 1280 - 1280.0f / 30, 1e-2);  // linear, from StartPos
    ExpectFullSize();
    // 29 frames so far, one short of the end.
    tw.Step(28);
    EXPECT_EQ(completes, 0);
    tw.Step();
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(Displacement(), 0);
    tw.Run(1);
    EXPECT_EQ(completes, 1);
    ExpectFullSize();
}

TEST_F(PanelAnimTest, CloseOnAPanelLeftDisplacedJumpsBackToZeroFirst) {
    anim->ClosePanel(1280, [] {});
    tw.Run(0.5);
    ASSERT_FLOAT_EQ(Displacement(), 1280);
    anim->ClosePanel(1280, [this] { ++completes; });
    // One frame from zero is 1280 / 30, about 42.7. Starting from where the first close ended
    // would leave the panel near 1280 instead.
    tw.Step();
    EXPECT_NEAR(Displacement(), 1280.0f / 30, 1e-2);
    tw.Step(28);
    EXPECT_EQ(completes, 0);
    tw.Step();
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(Displacement(), 1280);
    ExpectFullSize();
}

class PopupAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Node* root = tw->CreateNode("Popup");
        box = tw->CreateNode("Box", root);
        popup = root->AddComponent<PopupAnimControl>();
        popup->Box = box;
    }
    TestWorld tw;
    Node* box = nullptr;
    PopupAnimControl* popup = nullptr;
    int completes = 0;
};

TEST_F(PopupAnimTest, CloseShrinksToNothingAndOpenAfterItGrowsInAgainWithOvershoot) {
    popup->Close([this] { ++completes; });
    tw.Run(0.25);
    EXPECT_GT(box->LocalScale().x, 0.5f);  // InBack swells before it shrinks
    tw.Run(0.25);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(box->LocalScale(), (Vec3{0, 0, 0}));

    popup->Open([this] { ++completes; });
    EXPECT_EQ(box->LocalScale(), (Vec3{0, 0, 0}));
    tw.Run(0.25);
    EXPECT_NEAR(box->LocalScale().x, 1.0876975f, 1e-3);  // OutBack half way
    tw.Run(0.25);
    // The count includes the close above, so each animation has reported once.
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(box->LocalScale(), (Vec3{1, 1, 1}));
}

TEST_F(PopupAnimTest, OpenResetsAShrunkBoxAndWaitsForItsDelay) {
    box->SetLocalScale({0.4f, 0.4f, 0.4f});
    popup->Open([this] { ++completes; }, 0.5f);
    EXPECT_FLOAT_EQ(box->LocalScale().x, 0);
    // Only the delay has passed, and the box must stay invisible through it. The growth takes the
    // next half second.
    tw.Run(0.5);
    EXPECT_FLOAT_EQ(box->LocalScale().x, 0);
    EXPECT_EQ(completes, 0);
    tw.Run(0.5);
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(box->LocalScale().x, 1);
}

TEST_F(PopupAnimTest, WithoutABoxTheCallbackStillComes) {
    popup->Box = nullptr;
    popup->Open([this] { ++completes; });
    popup->Close([this] { ++completes; });
    // No frame is stepped, so both callbacks must come from within the calls. A caller that waits
    // for one to lift its guard would otherwise stay blocked.
    EXPECT_EQ(completes, 2);
}

}  // namespace
