// Scan levels under scripted touches: how long the scanner must dwell and what it sends, where it
// is drawn, and how the normal and the find mode of the scan level answer.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/Collider2D.h"
#include "gameplay/GameplayRig.h"
#include "gameplay/ScanLevelControl.h"

using engine::Vec2;
using testing_support::CheckSpy;
using testing_support::GameplayRig;
using testing_support::kFrame;
using testing_support::Near;

namespace {

using ScanSpy = CheckSpy<ScanLevelControl>;

// Fixture levels (see their files): 20 and 21 are normal mode with one target at the centre,
// 20 with a cover and a parking place for the scanner, 21 hiding the scanner when solved; 22 is
// find mode with three items, a tray of three boxes and a stray target.
constexpr int kScanLevel = 20;
constexpr int kScanTurnsOff = 21;
constexpr int kFindScanLevel = 22;
// The scanner is drawn one world unit (192 canvas units) above the finger.
constexpr float kLift = 192;
constexpr Vec2 kOnTarget{0, -kLift};
constexpr Vec2 kOverNothing{-400, 300};
// Frames that are surely past either dwell time.
constexpr int kPastDwell = 50;

class ScanTouchTest : public ::testing::Test {
  protected:
    ScanSpy& Open(int level) {
        EXPECT_TRUE(rig.OpenTemplate(level));
        return *rig.Level<ScanSpy>();
    }
    // The finger moves one unit to and fro every frame: the scanner is moving, yet stays over
    // whatever it is over.
    void Glide(int frames) {
        for (int i = 0; i < frames; ++i) rig.MoveTo(rig.Finger() + Vec2{i % 2 ? -1.0f : 1.0f, 0});
    }
    // Holds the finger still until the level is sent one more check (at most `limit` frames);
    // the frames that took.
    int HoldUntilCheck(ScanSpy& level, int limit = kPastDwell) {
        const size_t before = level.checks.size();
        int frames = 0;
        while (level.checks.size() == before && frames < limit) {
            rig.Hold(1);
            ++frames;
        }
        return frames;
    }
    // Puts the scanner on `node` and holds it there until a check goes out; the finger stays down.
    void DwellOn(ScanSpy& level, const engine::Node& node) {
        rig.Down(GameplayRig::At(node) - Vec2{0, kLift});
        HoldUntilCheck(level);
    }
    GameplayRig rig;
};

TEST_F(ScanTouchTest, TheScannerDwellsLongerHeldStillThanMoving) {
    struct Case {
        const char* what;
        bool moving;
        double dwell;
    };
    for (const Case& c : {Case{"held still", false, 0.75}, Case{"moved slowly", true, 0.5}}) {
        ScanSpy& level = Open(kScanLevel);
        level.numItem = 1000;  // passes are counted, the level is not solved
        rig.Down(kOnTarget);
        int frames = 0;
        while (level.checks.empty() && frames < 2 * kPastDwell) {
            if (c.moving)
                Glide(1);
            else
                rig.Hold(1);
            ++frames;
        }
        EXPECT_GE(frames * kFrame, c.dwell - 1e-3) << c.what;
        EXPECT_LE(frames * kFrame, c.dwell + kFrame + 1e-3) << c.what;
        rig.Up();
    }
}

TEST_F(ScanTouchTest, AFrameOffTheTargetStartsTheDwellAgain) {
    ScanSpy& level = Open(kScanLevel);
    level.numItem = 1000;
    rig.Down(kOnTarget);
    Glide(24);                             // 0.4 s on the target
    rig.JumpTo(kOnTarget + Vec2{400, 0});  // one frame beside it
    rig.JumpTo(kOnTarget);
    Glide(23);  // with the frame back on, 0.4 s again
    EXPECT_TRUE(level.checks.empty());
    Glide(8);
    EXPECT_FALSE(level.checks.empty()) << "0.53 s on the target without a gap is enough";
}

TEST_F(ScanTouchTest, PastTheDwellEveryFrameSendsTheNextCountAndTheObjectUnderIt) {
    ScanSpy& level = Open(kScanLevel);
    level.numItem = 1000;
    const int target = rig.Find("Target")->InstanceId();
    rig.Down(kOnTarget);
    HoldUntilCheck(level);
    rig.Hold(2);
    ASSERT_EQ(level.checks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const engine::Args& par = level.checks[static_cast<size_t>(i)];
        ASSERT_EQ(par.Size(), 2u);
        EXPECT_EQ(par.IntAt(0), i + 1);
        EXPECT_EQ(par.IntAt(1), target);
    }
    rig.Up();
    // A new touch dwells from the start again, but the count goes on where it was.
    rig.Down(kOnTarget);
    EXPECT_GE(HoldUntilCheck(level) * kFrame, 0.75 - 1e-3);
    ASSERT_EQ(level.checks.size(), 4u);
    EXPECT_EQ(level.checks.back().IntAt(0), 4);
}

TEST_F(ScanTouchTest, NothingIsSentOverAnEmptyArea) {
    ScanSpy& level = Open(kScanLevel);
    rig.Down(kOverNothing);
    rig.Hold(2 * kPastDwell);
    Glide(2 * kPastDwell);
    rig.MoveTo(kOverNothing + Vec2{600, 0});
    rig.Up();
    EXPECT_TRUE(level.checks.empty());
    EXPECT_EQ(rig.wins, 0);
}

TEST_F(ScanTouchTest, TheScannerIsDrawnOneUnitAboveTheFingerAndStaysWhereItIsLeft) {
    ScanSpy& level = Open(kScanLevel);
    engine::Node& scanner = *level.ScanTool;
    EXPECT_TRUE(scanner.ActiveSelf());
    const float depth = scanner.WorldPosition().z;
    ASSERT_NE(depth, 0.0f) << "the fixture gives the scanner a depth of its own";
    rig.Down({100, -300});
    EXPECT_TRUE(Near(GameplayRig::At(scanner), {100, -300 + kLift}, 0.01f));
    rig.MoveTo({-200, 100});
    EXPECT_TRUE(Near(GameplayRig::At(scanner), {-200, 100 + kLift}, 0.01f));
    rig.Hold(5);
    EXPECT_TRUE(Near(GameplayRig::At(scanner), {-200, 100 + kLift}, 0.01f));
    EXPECT_FLOAT_EQ(scanner.WorldPosition().z, depth);
    rig.Up();
    EXPECT_TRUE(scanner.ActiveSelf());
    EXPECT_TRUE(Near(GameplayRig::At(scanner), {-200, 100 + kLift}, 0.01f));
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_EQ(rig.resumes, 1) << "a scan touch resumes the tutorial when it ends";
}

TEST_F(ScanTouchTest, AFailedScanNeverBuzzesOrCountsAsAFailure) {
    ScanSpy& level = Open(kScanLevel);
    level.numItem = 1000;
    rig.Down(kOnTarget);
    HoldUntilCheck(level);
    rig.Hold(10);
    rig.Up();
    ASSERT_EQ(level.answers.size(), 11u);
    for (bool answer : level.answers) EXPECT_FALSE(answer);
    EXPECT_EQ(rig.rumbles, 0);
    EXPECT_EQ(rig.Events("level_failed_001"), 0);
    EXPECT_FALSE(rig.log.Has("VibrateHere"));
}

TEST_F(ScanTouchTest, OnePassSolvesANormalLevelAndShowsItsEnd) {
    struct Case {
        const char* what;
        int level;
        Vec2 winPos;
        bool covered;    // a cover hides the solution until the end
        bool toolShown;  // the scanner after the win
        Vec2 toolAt;     // where it is then (anchored)
    };
    const Vec2 held = kOnTarget + Vec2{0, kLift};  // where the scanner was held, anchored too
    const std::vector<Case> cases{
        {"parked at its place", kScanLevel, {300, 500}, true, true, {300, 500}},
        {"left where it was", kScanLevel, {0, 0}, true, true, held},
        {"turned off", kScanTurnsOff, {300, 500}, false, false, held},
    };
    for (const Case& c : cases) {
        ScanSpy& level = Open(c.level);
        level.WinPos = c.winPos;
        EXPECT_EQ(level.Win->ActiveSelf(), !c.covered) << c.what;
        if (c.covered) {
            EXPECT_TRUE(level.HideBase->ActiveSelf()) << c.what;
        }
        EXPECT_TRUE(level.Base->ActiveSelf()) << c.what;
        rig.Gameplay().ShowHint();
        EXPECT_TRUE(level.Hint->ActiveSelf()) << c.what;

        rig.wins = 0;
        rig.Down(kOnTarget);
        const int frames = HoldUntilCheck(level);
        EXPECT_EQ(rig.wins, 1) << c.what;
        EXPECT_LE(frames * kFrame, 0.75 + kFrame + 1e-3) << c.what;
        EXPECT_TRUE(level.Win->ActiveSelf()) << c.what;
        EXPECT_FALSE(level.Base->ActiveSelf()) << c.what;
        EXPECT_FALSE(level.Hint->ActiveSelf()) << c.what;
        if (c.covered) {
            EXPECT_FALSE(level.HideBase->ActiveSelf()) << c.what;
        }
        EXPECT_EQ(level.ScanTool->ActiveSelf(), c.toolShown) << c.what;
        // The finger stays down and moves on: a won level no longer moves the scanner.
        rig.MoveTo(kOverNothing);
        rig.Up();
        EXPECT_TRUE(Near(level.ScanTool->AnchoredPosition(), c.toolAt, 0.01f)) << c.what;
        EXPECT_EQ(rig.wins, 1) << c.what;
    }
}

class ScanFindTest : public ScanTouchTest {
  protected:
    void SetUp() override {
        level = &Open(kFindScanLevel);
        star = rig.Find("Items/Star");
        moon = rig.Find("Items/Moon");
        sun = rig.Find("Items/Sun");
        for (const char* name : {"Tray/Box0", "Tray/Box1", "Tray/Box2"})
            boxes.push_back(rig.Find(name));
    }
    static bool Collectable(const engine::Node& item) {
        for (const auto* collider : item.GetComponents<engine::Collider2D>())
            if (collider->Enabled()) return true;
        return false;
    }
    static float Gap(const engine::Node& a, const engine::Node& b) {
        return Vec2::Distance(GameplayRig::At(a), GameplayRig::At(b));
    }
    ScanSpy* level = nullptr;
    engine::Node *star = nullptr, *moon = nullptr, *sun = nullptr;
    std::vector<engine::Node*> boxes;
};

TEST_F(ScanFindTest, TheKthItemFliesIntoBoxKAndTheLastLandingWins) {
    // First the Sun, 5 world units above box 0: a flight of half a second.
    DwellOn(*level, *sun);
    ASSERT_EQ(level->checks.size(), 1u);
    EXPECT_EQ(sun->Parent(), boxes[0]);
    EXPECT_FALSE(Collectable(*sun)) << "a collected item cannot be scanned again";
    EXPECT_TRUE(rig.log.Has("Time0.500000"));
    rig.Up();
    rig.Hold(28);  // 0.48 s after the check
    EXPECT_GT(Gap(*sun, *boxes[0]), 10);
    EXPECT_TRUE(level->answers.empty()) << "the answer waits for the landing";
    rig.Hold(2);
    EXPECT_TRUE(Near(GameplayRig::At(*sun), GameplayRig::At(*boxes[0]), 0.01f));
    EXPECT_NEAR(sun->LocalScale().x, 0.7f, 1e-4) << "the Sun's own size in a box";
    EXPECT_NEAR(sun->LocalScale().y, 0.7f, 1e-4);
    EXPECT_NEAR(sun->LocalEuler().z, 0, 1e-3);
    EXPECT_EQ(level->answers, std::vector<bool>{false});

    // The Moon, turned to 300 degrees, turns the short way up to 360 on its way to box 1.
    DwellOn(*level, *moon);
    rig.Up();
    EXPECT_EQ(moon->Parent(), boxes[1]);
    rig.Hold(8);
    const float turn = std::fmod(moon->LocalEuler().z + 720.0f, 360.0f);
    EXPECT_GT(turn, 300.5f);
    EXPECT_LT(turn, 359.5f);
    rig.Hold(30);
    EXPECT_TRUE(Near(GameplayRig::At(*moon), GameplayRig::At(*boxes[1]), 0.01f));
    EXPECT_NEAR(moon->LocalScale().x, 0.6f, 1e-4);
    EXPECT_EQ(level->answers.size(), 2u);
    EXPECT_EQ(rig.wins, 0);

    // The Star, third, takes the last box; the level is won when it lands, not before.
    DwellOn(*level, *star);
    rig.Up();
    EXPECT_EQ(star->Parent(), boxes[2]);
    rig.Hold(28);
    EXPECT_EQ(rig.wins, 0);
    rig.Hold(2);
    EXPECT_EQ(rig.wins, 1);
    EXPECT_NEAR(star->LocalScale().x, 0.5f, 1e-4);
    EXPECT_EQ(level->answers.back(), true);
    EXPECT_FALSE(level->ScanTool->ActiveSelf());
    EXPECT_TRUE(level->Win->ActiveSelf());
    EXPECT_FALSE(level->Base->ActiveSelf());
    EXPECT_EQ(rig.rumbles, 0) << "the two answers before the win are silent";
}

TEST_F(ScanFindTest, ABoxedItemCannotBeScannedAgain) {
    DwellOn(*level, *moon);  // the Moon is found by a box, not a circle
    rig.Up();
    rig.Hold(40);
    ASSERT_TRUE(Near(GameplayRig::At(*moon), GameplayRig::At(*boxes[0]), 0.01f));
    EXPECT_FALSE(Collectable(*moon));
    rig.Down(GameplayRig::At(*moon) - Vec2{0, kLift});
    rig.Hold(2 * kPastDwell);
    rig.Up();
    EXPECT_EQ(level->checks.size(), 1u) << "nothing is under the scanner any more";
    EXPECT_EQ(moon->Parent(), boxes[0]);
    EXPECT_EQ(rig.wins, 0);
}

TEST_F(ScanFindTest, TheDebugWinBoxesWhatIsLeftInTheBoxOfItsOwnIndex) {
    DwellOn(*level, *sun);
    rig.Up();
    rig.Hold(40);
    rig.Gameplay().CheatWin();
    EXPECT_EQ(rig.wins, 1);
    EXPECT_EQ(sun->Parent(), boxes[0]);
    EXPECT_NEAR(sun->LocalScale().x, 0.7f, 1e-4) << "a collected item keeps its boxed size";
    struct Left {
        engine::Node* item;
        size_t box;
    };
    for (const Left& left : {Left{star, 0}, Left{moon, 1}}) {
        EXPECT_EQ(left.item->Parent(), boxes[left.box]) << left.item->Name();
        EXPECT_TRUE(Near(GameplayRig::At(*left.item), GameplayRig::At(*boxes[left.box]), 0.01f))
            << left.item->Name();
        const engine::Vec3 scale = left.item->LocalScale();
        EXPECT_FLOAT_EQ(scale.x, 1) << left.item->Name();
        EXPECT_FLOAT_EQ(scale.y, 1) << left.item->Name();
        EXPECT_FLOAT_EQ(left.item->LocalEuler().z, 0) << left.item->Name();
    }
    EXPECT_FALSE(level->ScanTool->ActiveSelf());
    EXPECT_TRUE(level->Win->ActiveSelf());
    // Nothing is left flying: the boxed items stay put.
    rig.Hold(60);
    EXPECT_TRUE(Near(GameplayRig::At(*star), GameplayRig::At(*boxes[0]), 0.01f));
}

TEST_F(ScanFindTest, APassWithoutABoxOrAnObjectThatIsNoItemCollectsNothingAndNeverWins) {
    // Straight from the input's side: counts outside the tray of three, and a real item.
    const int sunId = sun->InstanceId();
    level->ItemBox[1] = nullptr;  // a tray with a hole
    for (int count : {0, -1, 2, 4, 1000}) {
        rig.Gameplay().CheckWin({count, sunId});
        EXPECT_EQ(level->answers.back(), false) << count;
        EXPECT_EQ(sun->Parent(), rig.Find("Items")) << count;
        EXPECT_TRUE(Collectable(*sun)) << count;
    }
    // The scanner held on the stray target: every pass, up to well past numItem, is answered
    // false at once and nothing flies.
    level->answers.clear();
    DwellOn(*level, *rig.Find("Stray"));
    rig.Hold(5);
    rig.Up();
    ASSERT_EQ(level->checks.size(), 6u + 5u);
    EXPECT_EQ(level->checks.back().IntAt(0), 6);
    EXPECT_EQ(level->answers, std::vector<bool>(6, false));
    // The count is now past the tray: the next item scanned stays where it is.
    DwellOn(*level, *sun);
    rig.Up();
    EXPECT_EQ(level->checks.back().IntAt(0), 7);
    EXPECT_EQ(level->answers.back(), false);
    EXPECT_EQ(sun->Parent(), rig.Find("Items"));
    EXPECT_TRUE(Collectable(*sun));
    rig.Hold(60);
    EXPECT_EQ(rig.wins, 0);
    EXPECT_EQ(rig.rumbles, 0);
}

}  // namespace
