// The endless gameplay screen as a newcomer meets it: the first level's hand carries the scanner
// so its lens rests on each hidden item, level 3's hand points at the hint button from beside
// it, and an item dropped on the screen's buttons comes back to the level.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "game/GameplayScreenRig.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/TutorialControl.h"
#include "gameplay/UserControl.h"
#include "ui/GameplayUIControl.h"

using engine::Vec2;
using testing_support::GameplayScreenRig;
using testing_support::ScreenRig;

namespace {

class GameplayScreenPlayTest : public GameplayScreenRig<GameplayUIControl> {
  protected:
    GameplayScreenPlayTest() : GameplayScreenRig(UIConfig::GameplayPanel) {}
    BaseLevelControl* Level() { return Gameplay().LiveLevel(); }
    TutorialControl& Hand() { return *screen->TutorialHand; }
    static Vec2 World(const engine::Node& node) { return node.WorldPosition().xy(); }
    // The corners of a node's rectangle, canvas units.
    static std::vector<Vec2> Corners(const engine::Node& node) {
        const engine::Affine2 m = node.LocalToWorld();
        const Vec2 a = node.RectMin(), b = a + node.RectSize();
        std::vector<Vec2> corners;
        for (const Vec2 c : {a, b, Vec2{a.x, b.y}, Vec2{b.x, a.y}})
            corners.push_back(engine::Input::WorldToCanvas(m.Apply(c)));
        return corners;
    }
};

TEST_F(GameplayScreenPlayTest, TheScanHandRestsTheLensOnEachItemWithTheFingerBeneathIt) {
    ASSERT_TRUE(Open(1));
    auto* scan = dynamic_cast<ScanLevelControl*>(Level());
    ASSERT_TRUE(scan && scan->ScanTool);
    ASSERT_TRUE(Hand().IsAnimating());
    const std::vector<engine::Node*> items = scan->FindItem;
    ASSERT_EQ(items.size(), 3u);
    // Frames over one whole loop: how long the lens lay on each item, the finger a lift below.
    std::vector<double> restedOn(items.size(), 0);
    const double loop = Hand().tutorialTween.Duration();
    for (double t = 0; t < loop; t += 1.0 / 60) {
        rig.tw.Step();
        const Vec2 lens = World(*scan->ScanTool);
        const Vec2 finger = World(*Hand().HandNode());
        for (size_t i = 0; i < items.size(); ++i)
            if (Vec2::Distance(lens, World(*items[i])) < 0.02f &&
                Vec2::Distance(finger + Vec2{0, UserControl::kScanLift}, lens) < 0.02f)
                restedOn[i] += 1.0 / 60;
    }
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_GE(restedOn[i], TutorialControl::kScanRest - 0.05) << items[i]->Name();
    EXPECT_FALSE(Gameplay().IsWin) << "a demonstration finds nothing itself";
}

TEST_F(GameplayScreenPlayTest, LevelThreesHandPointsAtTheHintButtonFromTheBar) {
    ASSERT_TRUE(Open(3));
    ASSERT_TRUE(Hand().IsAnimating());
    engine::Node& hand = *Hand().HandNode();
    engine::Node& button = screen->HintButton->GetNode();
    engine::Node& levelArea = *Gameplay().levelParent;
    const auto area = Corners(levelArea);
    const float areaBottom = std::min({area[0].y, area[1].y, area[2].y, area[3].y});
    const auto box = Corners(button);
    const float buttonRight = std::max({box[0].x, box[1].x, box[2].x, box[3].x});
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        // The finger points left (an up-pointing hand turned a quarter), at the button's side.
        EXPECT_NEAR(hand.WorldRotationZ(), 90, 0.5f);
        const Vec2 tip = engine::Input::WorldToCanvas(World(hand));
        EXPECT_GT(tip.y, std::min({box[0].y, box[1].y, box[2].y, box[3].y}));
        EXPECT_LT(tip.y, std::max({box[0].y, box[1].y, box[2].y, box[3].y}));
        EXPECT_GT(tip.x, buttonRight);
        EXPECT_LT(tip.x, buttonRight + 60);
        // No part of the hand lies on the level's picture.
        for (const Vec2 c : Corners(hand)) EXPECT_LT(c.y, areaBottom + 1);
        rig.tw.Run(0.25);
    }
}

TEST_F(GameplayScreenPlayTest, ABulbDroppedOnTheHintButtonComesBackAndTheLevelIsThenWon) {
    ASSERT_TRUE(Open(10));
    // The home screen the rig left beneath would take the touches on its buttons.
    rig.Canvas().CloseUI(UIConfig::HomePanel);
    rig.tw.Run(1);
    auto* move = dynamic_cast<MoveLevelControl*>(Level());
    ASSERT_TRUE(move);
    engine::Node* bulb = move->GetNode().Find("Items/Bulb");
    ASSERT_TRUE(bulb);
    const Vec2 start = bulb->AnchoredPosition();
    auto drag = [&](Vec2 from, Vec2 to) {
        rig.Down(from);
        for (int i = 1; i <= 30; ++i) {
            rig.Input().PointerMove(0, from + (to - from) * (i / 30.0f));
            rig.tw.Step();
        }
        rig.Up(to);
    };
    const Vec2 hint = ScreenRig::At(screen->HintButton->GetNode());
    drag(ScreenRig::At(*bulb), hint);
    rig.tw.Run(2);
    EXPECT_LT(Vec2::Distance(bulb->AnchoredPosition(), start), 0.01f) << "not left under it";
    EXPECT_FALSE(Gameplay().IsWin);

    drag(ScreenRig::At(*bulb), ScreenRig::At(*move->WinPoint));
    EXPECT_TRUE(Gameplay().IsWin);
}

}  // namespace
