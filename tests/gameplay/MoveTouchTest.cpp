// Move levels under scripted touches: what the input sends while an item is picked, dragged and
// dropped, how the single move level answers and ends, and how a wrongly dropped item slides
// back.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/GameplayRig.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelMovePointControl.h"
#include "gameplay/MoveLevelControl.h"

using engine::Vec2;
using testing_support::CheckSpy;
using testing_support::GameplayRig;
using testing_support::Near;
using testing_support::ScriptedLevelControl;

namespace {

using MoveSpy = CheckSpy<MoveLevelControl>;

// Fixture levels (see their files): 24, the Key to the Lock with a decoy Sock; 25, reversed, the
// Cloud off the Sky; 26, a move-kind level that answers nothing, with items A and B (B lying on
// target P1), targets P0 and P1 and a pass box without an id.
constexpr int kMoveLevel = 24;
constexpr int kReversedLevel = 25;
constexpr int kProbeLevel = 26;
// 0.3 world units in canvas units.
constexpr float kOffset = 0.3f * 192;

// Gives null for a node that was not found, so a wrong path shows up as a failed comparison in
// IsMoveCheck.
LevelMoveItemControl* ItemOf(engine::Node* node) {
    return node ? node->GetComponent<LevelMoveItemControl>() : nullptr;
}
// A null result also stands for "no target point" in IsMoveCheck, so a mistyped marker path would
// match a check that names no point.
LevelMovePointControl* PointOf(engine::Node* node) {
    return node ? node->GetComponent<LevelMovePointControl>() : nullptr;
}

// A move check as the input sends it: [over a target, item, released, target point or none].
::testing::AssertionResult IsMoveCheck(const engine::Args& par, bool over,
                                       const LevelMoveItemControl* item, bool released,
                                       const LevelMovePointControl* point) {
    // The size comes first: the reads below index up to the fourth value and need all four to be
    // there.
    if (par.Size() != 4) return ::testing::AssertionFailure() << par.Size() << " values";
    // Items and points are compared by address, so a second item with the same settings does not
    // pass for the expected one, and a null point matches just a check that carries none.
    const bool sameItem = par.ComponentAt(1) == item;
    const bool samePoint = par.ComponentAt(3) == point;
    if (par.BoolAt(0) == over && sameItem && par.BoolAt(2) == released && samePoint)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "[" << par.BoolAt(0) << ", " << (sameItem ? "that item" : "another item") << ", "
           << par.BoolAt(2) << ", " << (samePoint ? "that point" : "another point") << "]";
}

// One rig serves a whole test, and several tests open level after level on it. References and
// nodes taken from one opening are therefore fetched again after the next.
class MoveTouchTest : public ::testing::Test {
  protected:
    // Hands out the level's own list rather than a copy: a test takes it once, before touching,
    // and sees the checks of later touches arrive in it. The opening is tested with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::vector<engine::Args>& OpenProbe() {
        EXPECT_TRUE(rig.OpenTemplate(kProbeLevel));
        return rig.Level<ScriptedLevelControl>()->checks;
    }
    MoveSpy& Open(int level) {
        EXPECT_TRUE(rig.OpenTemplate(level));
        return *rig.Level<MoveSpy>();
    }
    // The path must exist in the open level, since the node is dereferenced. The place is in the
    // canvas units that touches use, so it can be passed straight to Down and MoveTo.
    Vec2 At(const char* path) { return GameplayRig::At(*rig.Find(path)); }
    GameplayRig rig;
};

// The grip is 57.6 units right of A's centre, so a finger at (150, 150) must leave A at (92.4,
// 150). Testing after each of the three moves also shows that the offset does not drift during the
// drag.
TEST_F(MoveTouchTest, ADraggedItemKeepsTheOffsetItWasPickedAt) {
    auto& checks = OpenProbe();
    engine::Node& a = *rig.Find("Items/A");
    rig.Down(At("Items/A") + Vec2{kOffset, 0});
    EXPECT_TRUE(checks.empty()) << "A does not lie on a target";
    for (Vec2 to : {Vec2{0, -100}, Vec2{150, 150}, Vec2{-420, 30}}) {
        rig.MoveTo(to);
        EXPECT_TRUE(Near(GameplayRig::At(a), to - Vec2{kOffset, 0}, 0.01f));
    }
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(checks.empty()) << "every drag frame is checked";
    for (const auto& par : checks) EXPECT_TRUE(IsMoveCheck(par, false, ItemOf(&a), false, nullptr));
}

TEST_F(MoveTouchTest, OfItemsLyingOnOneAnotherTheFingerTakesTheOneOnTop) {
    MoveLevelControl& level = Open(kMoveLevel);
    // Free placement keeps each drop where the finger leaves it. Otherwise the sock would slide
    // back and there would be no pile to touch.
    level.IsFreeMove = true;
    engine::Node& key = *rig.Find("Items/Key");    // drawn first, beneath
    engine::Node& sock = *rig.Find("Items/Sock");  // drawn after it, on top
    // The sock dropped on the key: a touch on the pile drags the sock.
    rig.Stroke({GameplayRig::At(sock), GameplayRig::At(key)});
    // Taken once, before the pile is touched: from here on it is the place of the pile, whichever
    // item has been dragged off it.
    const Vec2 keyAt = GameplayRig::At(key);
    rig.Stroke({keyAt, keyAt + Vec2{0, 200}});
    EXPECT_TRUE(Near(GameplayRig::At(sock), keyAt + Vec2{0, 200}, 0.01f));
    EXPECT_TRUE(Near(GameplayRig::At(key), keyAt, 0.01f));
    // Put on top by the tree, the key is the one taken.
    sock.SetWorldPosition(key.WorldPosition());
    // Both items are at the same place again and just the order in the tree has changed, so the
    // different pick below can come from nothing else.
    key.SetAsLastSibling();
    rig.Stroke({keyAt, keyAt + Vec2{0, -150}});
    EXPECT_TRUE(Near(GameplayRig::At(key), keyAt + Vec2{0, -150}, 0.01f));
    EXPECT_TRUE(Near(GameplayRig::At(sock), keyAt, 0.01f));
}

TEST_F(MoveTouchTest, ATapOnAnItemLeavesItWhereItLies) {
    MoveLevelControl& level = Open(kMoveLevel);
    level.IsFreeMove = true;  // nothing slides back to hide a jump
    engine::Node& key = *rig.Find("Items/Key");
    const Vec2 start = GameplayRig::At(key);
    rig.Down(start + Vec2{kOffset, -kOffset});
    // Tested while the finger is still down, because the item must not jump at the pick; the same
    // test after the release covers the drop.
    EXPECT_TRUE(Near(GameplayRig::At(key), start, 0.01f)) << "no jump to the fingertip";
    rig.Up();
    EXPECT_TRUE(Near(GameplayRig::At(key), start, 0.01f));
    EXPECT_EQ(rig.wins, 0);
}

// The item's own place decides, not the finger's. In the last case the finger is 115 - 55 = 60
// below P0's centre, inside its 100, while the item's centre is 115 below, and the release must
// report nothing.
TEST_F(MoveTouchTest, TheReleaseTellsWhatLiesUnderTheItem) {
    struct Case {
        const char* what;
        const char* near;  // the item is dropped by this object (none: an empty place)
        Vec2 by;           // that far from its centre
        Vec2 grip;         // held this far from the item's centre
        bool over;
        const char* point;  // the target's marker sent, if any
    };
    const std::vector<Case> cases{
        {"on a target", "Points/P0", {0, 0}, {20, -10}, true, "Points/P0"},
        {"on a pass box without an id", "Points/Pad", {0, 0}, {20, -10}, true, nullptr},
        {"on nothing", nullptr, {-300, -400}, {20, -10}, false, nullptr},
        // P0 spans 100 around its centre: the item is just below it, the finger on it.
        {"below a target, the finger on it", "Points/P0", {0, -115}, {0, 55}, false, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts on a newly opened level, so A is back in its place and the list holds
        // the checks of this case.
        auto& checks = OpenProbe();
        engine::Node& a = *rig.Find("Items/A");
        // This is where the item's centre should end. The grip is added to both the touch-down and
        // the move, so it cancels out and A lands exactly here.
        const Vec2 drop = (c.near ? At(c.near) : Vec2{0, 0}) + c.by;
        rig.Down(GameplayRig::At(a) + c.grip);
        rig.MoveTo(drop + c.grip);
        // Taken after the drag and before the release, as the log is cleared there too: what
        // differs or is logged afterwards is the work of the release alone.
        const Vec2 before = GameplayRig::At(a);
        rig.log.Clear();
        rig.Up();
        ASSERT_FALSE(checks.empty()) << c.what;
        // The release sends its check last. Asking for the released flag makes sure that it is not
        // the check of a drag frame.
        EXPECT_TRUE(IsMoveCheck(checks.back(), c.over, ItemOf(&a), true,
                                c.point ? PointOf(rig.Find(c.point)) : nullptr))
            << c.what;
        EXPECT_TRUE(rig.log.Has("MoveRun")) << c.what;
        EXPECT_TRUE(Near(GameplayRig::At(a), before, 0.001f))
            << c.what << ": the release moves nothing";
        EXPECT_EQ(rig.resumes, 0) << c.what << ": a move release leaves the tutorial to the item";
    }
}

// B lies on P1, which has a marker to report; the target under the Cloud has none, so its check
// says "over" with an empty point.
TEST_F(MoveTouchTest, ATouchDownOnAnItemThatLiesOnATargetIsCheckedAtOnce) {
    struct Case {
        int level;
        const char* item;
        const char* point;  // the target's marker, if it has one
    };
    for (const Case& c :
         {Case{kProbeLevel, "Items/B", "Points/P1"}, Case{kReversedLevel, "Cloud", nullptr}}) {
        ASSERT_TRUE(rig.OpenTemplate(c.level));
        // The two levels have different control types, but both record their checks in a list of
        // the same type, so one reference can serve either.
        auto& checks = c.level == kProbeLevel ? rig.Level<ScriptedLevelControl>()->checks
                                              : rig.Level<MoveSpy>()->checks;
        rig.Down(At(c.item) + Vec2{10, 10});
        // Exactly one, with no move made yet: the touch-down itself sends it. The assertion also
        // guards the read of the first entry below.
        ASSERT_EQ(checks.size(), 1u) << c.item;
        EXPECT_TRUE(IsMoveCheck(checks[0], true, ItemOf(rig.Find(c.item)), false,
                                c.point ? PointOf(rig.Find(c.point)) : nullptr))
            << c.item;
        rig.Up();
    }
}

TEST_F(MoveTouchTest, ATouchDownOnTheBackgroundPicksNothing) {
    auto& checks = OpenProbe();
    const Vec2 a = At("Items/A");
    rig.Down({0, 150});
    EXPECT_TRUE(rig.log.Has("HitColliderNull"));
    // A touch-down pauses the tutorial before it is known whether an item was hit; with none hit,
    // it resumes without waiting for the release.
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_EQ(rig.resumes, 1) << "the tutorial comes back at once";
    // The finger crosses A and leaves it again. Had A been picked on the way, it would have been
    // carried off towards (-300, 400).
    rig.MoveTo(a);
    rig.MoveTo({-300, 400});
    rig.Up();
    EXPECT_TRUE(checks.empty());
    EXPECT_TRUE(Near(At("Items/A"), a, 0.001f)) << "sweeping over an item does not pick it";
    EXPECT_FALSE(rig.log.Has("MoveRun"));
    // Still one: the release of a touch that picked nothing does not resume the tutorial a second
    // time.
    EXPECT_EQ(rig.resumes, 1);
}

TEST_F(MoveTouchTest, TheRightItemWinsWhileTheFingerIsDownAndTheReleaseDoesNothing) {
    MoveSpy& level = Open(kMoveLevel);
    engine::Node& key = *rig.Find("Items/Key");
    Vec2 atWin{};
    size_t checksAtWin = 0;
    // Records the state at the moment of the win, so that whatever the rest of the drag and the
    // release do shows up as a difference below. The handler refers to locals of this test, so no
    // win may be raised after it returns.
    rig.Gameplay().Win += [&] {
        atWin = GameplayRig::At(key);
        checksAtWin = level.checks.size();
    };
    EXPECT_FALSE(level.Win->ActiveSelf());
    // The hint is shown first, so that finding it hidden after the win proves that the win hides
    // it.
    rig.Gameplay().ShowHint();
    EXPECT_TRUE(level.Hint->ActiveSelf());
    rig.Down(At("Items/Key"));
    rig.MoveTo(At("Lock") + Vec2{0, 60});
    ASSERT_EQ(rig.wins, 1);
    EXPECT_TRUE(level.Win->ActiveSelf());
    EXPECT_FALSE(level.Base->ActiveSelf());
    EXPECT_FALSE(level.Hint->ActiveSelf());
    EXPECT_EQ(level.WinItem, &key);
    // Clears what the drag logged, so a MoveRun found below could come from the release alone.
    rig.log.Clear();
    rig.Up();
    EXPECT_EQ(level.checks.size(), checksAtWin) << "nothing after the win reaches the level";
    EXPECT_FALSE(rig.log.Has("MoveRun"));
    EXPECT_TRUE(Near(GameplayRig::At(key), atWin, 0.001f)) << "the Key stays where it won";
    EXPECT_FALSE(ItemOf(&key)->IsMoving);
    EXPECT_EQ(rig.Events("level_passed001"), 1);
}

TEST_F(MoveTouchTest, ADecoyGoesBackWithoutAFailure) {
    MoveSpy& level = Open(kMoveLevel);
    engine::Node& sock = *rig.Find("Items/Sock");
    const Vec2 start = GameplayRig::At(sock);
    rig.Down(start);
    rig.MoveTo(At("Lock"));
    EXPECT_EQ(rig.wins, 0);
    rig.Up();
    EXPECT_TRUE(ItemOf(&sock)->IsMoving);
    // 90 frames are a second and a half, time for 1500 units at the slide's thousand a second, so
    // the sock is certainly home.
    rig.Hold(90);
    EXPECT_TRUE(Near(GameplayRig::At(sock), start, 0.01f));
    EXPECT_TRUE(level.answers.empty()) << "a move level never answers false";
    EXPECT_EQ(rig.rumbles, 0);
    EXPECT_EQ(rig.Events("level_failed_001"), 0);
}

// The finger goes right in single frames of 16 units. At 192 the Cloud is still over the Sky,
// which ends at 200; at 208 it is off for the first time, so the win must come on exactly that
// frame.
TEST_F(MoveTouchTest, AReversedLevelIsWonOnTheFirstFrameOffTheTargets) {
    MoveSpy& level = Open(kReversedLevel);
    engine::Node& cloud = *rig.Find("Cloud");
    rig.Down({0, 0});
    float wonAt = 0;
    // The bound of 320 ends the loop when no win comes; wonAt then stays 0 and the expectation
    // below fails.
    for (float x = 16; x <= 320 && rig.wins == 0; x += 16) {
        rig.JumpTo({x, 0});
        if (rig.wins) wonAt = x;
    }
    EXPECT_FLOAT_EQ(wonAt, 208) << "the Sky ends at x = 200";
    EXPECT_FALSE(cloud.ActiveSelf()) << "the Cloud does not remain";
    EXPECT_TRUE(level.Win->ActiveSelf());
    rig.Up();
}

TEST_F(MoveTouchTest, FreePlacementLeavesAWrongDropWhereItIsAndHintsAtTheFirstItem) {
    for (bool free : {false, true}) {
        MoveSpy& level = Open(kMoveLevel);
        level.IsFreeMove = free;
        // Read before the hint is shown, since with free placement ShowHint moves it to the first
        // item.
        const Vec2 hintAt = GameplayRig::At(*level.Hint);
        const Vec2 lock = At("Lock"), keyDrop{250, -50};
        rig.Stroke({At("Items/Sock"), lock});
        EXPECT_EQ(ItemOf(rig.Find("Items/Sock"))->IsMoving, !free) << free;
        rig.Stroke({At("Items/Key"), keyDrop});
        // The Key's way back from (250, -50) to (-300, -300) is about 604 units, some 37 frames,
        // so 60 frames let it arrive when it slides.
        rig.Hold(60);
        EXPECT_EQ(rig.wins, 0) << free;
        EXPECT_EQ(Near(At("Items/Sock"), lock, 0.01f), free) << free;
        EXPECT_EQ(Near(At("Items/Key"), keyDrop, 0.01f), free) << free;
        rig.Gameplay().ShowHint();
        EXPECT_TRUE(level.Hint->ActiveSelf()) << free;
        EXPECT_TRUE(Near(GameplayRig::At(*level.Hint), free ? keyDrop : hintAt, 0.01f)) << free;
    }
}

// A win place of (0, 0) and a scale of zero count as not set. After a drag, rotation and scale
// apply just when a win place is set: the second case asks for 45 degrees and double size and gets
// neither. After a debug win they apply without one too, and the item goes to its own place (50,
// 60).
TEST_F(MoveTouchTest, TheWinningItemEndsAsTheLevelSays) {
    struct Case {
        const char* what;
        bool debugWin;  // ended by the debug win instead of a drag
        bool remain;
        Vec2 winPos;
        float winRot;  // degrees about z
        engine::Vec3 winScale;
        bool shown;
        std::optional<Vec2> at;  // anchored; none: where it won
        float rot;
        float scale;
    };
    const Vec2 unset{0, 0}, cheatPos{50, 60};
    const std::vector<Case> cases{
        {"not remaining", false, false, unset, 0, {0, 0, 0}, false, {}, 0, 1},
        {"left where it won, pose kept", false, true, unset, 45, {2, 2, 1}, true, {}, 0, 1},
        {"put in place and turned",
         false,
         true,
         {100, 200},
         30,
         {0, 0, 0},
         true,
         Vec2{100, 200},
         30,
         1},
        {"put in place and scaled",
         false,
         true,
         {100, 200},
         0,
         {1.5f, 1.5f, 1},
         true,
         Vec2{100, 200},
         0,
         1.5f},
        {"debug win, its own place", true, true, unset, 30, {2, 2, 1}, true, cheatPos, 30, 2},
        {"debug win, the win place",
         true,
         true,
         {100, 200},
         0,
         {0, 0, 0},
         true,
         Vec2{100, 200},
         0,
         1},
        {"debug win, not remaining", true, false, unset, 0, {0, 0, 0}, false, {}, 0, 1},
    };
    for (const Case& c : cases) {
        MoveSpy& level = Open(kMoveLevel);
        // The settings replace those of the template and have to be in place before the win, which
        // acts on them.
        level.IsItemRemain = c.remain;
        level.WinPos = c.winPos;
        level.WinRot = {0, 0, c.winRot};
        level.WinScale = c.winScale;
        engine::Node& key = *rig.Find("Items/Key");
        Vec2 wonAt{};
        if (c.debugWin) {
            rig.Gameplay().CheatWin();
        } else {
            rig.Down(At("Items/Key"));
            rig.MoveTo(At("Lock"));
            // Anchored, like the places in the table, and taken before the release so that a shift
            // caused by letting go is noticed.
            wonAt = key.AnchoredPosition();
            rig.Up();
        }
        EXPECT_TRUE(rig.Gameplay().IsWin) << c.what;
        EXPECT_TRUE(level.Win->ActiveSelf()) << c.what;
        EXPECT_FALSE(level.Base->ActiveSelf()) << c.what;
        EXPECT_EQ(key.ActiveSelf(), c.shown) << c.what;
        // A hidden item's pose does not matter, so the last two columns of those rows are fillers.
        if (!c.shown) continue;
        // The fallback serves dragged wins. Each debug case that shows the item names its place,
        // so the zero left in wonAt is not compared.
        EXPECT_TRUE(Near(key.AnchoredPosition(), c.at.value_or(wonAt), 0.01f)) << c.what;
        EXPECT_NEAR(key.WorldRotationZ(), c.rot, 1e-3) << c.what;
        EXPECT_FLOAT_EQ(key.LocalScale().x, c.scale) << c.what;
        EXPECT_FLOAT_EQ(key.LocalScale().y, c.scale) << c.what;
    }
    // A debug win with nothing to treat as the winner still ends the level.
    MoveSpy& level = Open(kMoveLevel);
    // The item is told to remain, yet there is none to place: the level ends and the Key stays at
    // its start, (-300, -300).
    level.CheatWinItem = nullptr;
    level.IsItemRemain = true;
    rig.Gameplay().CheatWin();
    EXPECT_TRUE(level.Win->ActiveSelf());
    EXPECT_TRUE(Near(At("Items/Key"), {-300, -300}, 0.01f));
}

TEST_F(MoveTouchTest, AnItemThatWinsAtTouchDownIsNotShownAgainUnderTheFinger) {
    struct Case {
        const char* what;
        bool remain;
        Vec2 winPos;
    };
    for (const Case& c : {Case{"hidden at the end", false, {0, 0}},
                          Case{"put in its place at the end", true, {100, -500}}}) {
        MoveLevelControl& level = Open(kMoveLevel);
        level.IsFreeMove = true;
        level.IsItemRemain = c.remain;
        level.WinPos = c.winPos;
        // The rig's count is set back for each case, so that one win below means the win of this
        // touch.
        rig.wins = 0;
        engine::Node& key = *rig.Find("Items/Key");
        // Lying over the Lock before it is touched (as a template may place it).
        key.SetWorldPosition({engine::Input::CanvasToWorld({0, 205}), key.WorldPosition().z});
        // Putting the Key there wins nothing by itself; the win has to come from the touch.
        ASSERT_EQ(rig.wins, 0) << c.what;
        // The touch-down finds it over the Lock and wins at once.
        rig.Down({0, 205});
        ASSERT_EQ(rig.wins, 1) << c.what;
        // Tested with the finger still down. A pick that went on after the win would show the
        // hidden Key again, or pull the placed one back to the finger at (0, 205).
        EXPECT_EQ(key.ActiveSelf(), c.remain) << c.what;
        if (c.remain) {
            EXPECT_TRUE(Near(key.AnchoredPosition(), c.winPos, 0.01f)) << c.what;
        }
        rig.Up();
    }
}

// Each test starts on a newly opened level without free placement, with the sock's place measured
// before it is dragged. That place is both where the slides end and what distances are measured
// from.
class SlideBackTest : public MoveTouchTest {
  protected:
    void SetUp() override {
        Open(kMoveLevel);
        sock = rig.Find("Items/Sock");
        start = GameplayRig::At(*sock);
    }
    // Drags the decoy `distance` units straight up, clear of the Lock, and lets go.
    void DropAbove(float distance) { rig.Stroke({start, start + Vec2{0, distance}}); }
    engine::Node* sock = nullptr;
    Vec2 start;
};

// 500 units at a thousand a second take half a second, 30 frames. The holds stop 15, 29 and 31
// frames after the drop: halfway, just before the end and just past it.
TEST_F(SlideBackTest, ADropSlidesBackAtAThousandUnitsASecond) {
    DropAbove(500);
    EXPECT_TRUE(ItemOf(sock)->IsMoving);
    rig.Hold(15);  // a quarter of a second
    // One frame covers about 16.7 units, so the tolerance allows the slide to be one frame off and
    // no more.
    EXPECT_NEAR(Vec2::Distance(GameplayRig::At(*sock), start), 250, 17);
    rig.Hold(14);
    EXPECT_TRUE(ItemOf(sock)->IsMoving);
    EXPECT_EQ(rig.resumes, 0) << "the tutorial waits for the item";
    rig.Hold(2);
    EXPECT_FALSE(ItemOf(sock)->IsMoving);
    EXPECT_TRUE(Near(GameplayRig::At(*sock), start, 0.01f));
    EXPECT_EQ(rig.resumes, 1);
}

// The sock is first carried 300 units away, so this is a real drag and not a tap. With no way left
// to go, the slide is over, and the tutorial resumed, by the end of the release.
TEST_F(SlideBackTest, ADropWhereItStartedEndsAtOnce) {
    rig.Down(start);
    rig.MoveTo(start + Vec2{0, 300});
    rig.MoveTo(start);
    rig.Up();
    EXPECT_FALSE(ItemOf(sock)->IsMoving);
    EXPECT_EQ(rig.resumes, 1);
}

TEST_F(SlideBackTest, ASlidingItemCannotBePickedAndSlidesOn) {
    MoveSpy& level = *rig.Level<MoveSpy>();
    DropAbove(500);  // the slide starts on the frame of the release
    rig.Hold(5);
    // Counted after the drop, whose own checks are in the list already.
    const size_t checks = level.checks.size();
    rig.log.Clear();
    rig.Down(GameplayRig::At(*sock));  // frame 6 of the slide
    EXPECT_TRUE(rig.log.Has("HitColliderNotNUll"));
    EXPECT_FALSE(rig.User().IsTouched) << "the pick is refused";
    rig.JumpTo({-400, 500});
    // The slide runs straight down, so y changes anyway; x is what would give away an item
    // following the finger to -400.
    EXPECT_NEAR(GameplayRig::At(*sock).x, start.x, 0.01f) << "it does not follow the finger";
    rig.Up();  // frame 8
    EXPECT_EQ(level.checks.size(), checks) << "a refused touch sends nothing";
    // The slide keeps its time: it ends half a second after the drop.
    rig.Hold(21);
    EXPECT_TRUE(ItemOf(sock)->IsMoving);
    rig.Hold(2);
    EXPECT_FALSE(ItemOf(sock)->IsMoving);
    EXPECT_TRUE(Near(GameplayRig::At(*sock), start, 0.01f));
    EXPECT_EQ(rig.resumes, 1);
}

TEST_F(MoveTouchTest, TheDebugWinPutsTheWinningItemInItsPlaceEvenWhileItSlidesBack) {
    struct Case {
        const char* what;
        Vec2 winPos;
        Vec2 at;  // anchored
    };
    for (const Case& c :
         {Case{"its own place", {0, 0}, {50, 60}}, Case{"the win place", {100, 200}, {100, 200}}}) {
        MoveLevelControl& level = Open(kMoveLevel);
        level.WinPos = c.winPos;
        engine::Node& key = *rig.Find("Items/Key");
        const Vec2 start = GameplayRig::At(key);
        rig.Stroke({start, start + Vec2{0, 500}});  // clear of the Lock: the Key slides back
        ASSERT_TRUE(ItemOf(&key)->IsMoving) << c.what;
        // Five frames in, the Key is still more than 400 units from its start, so the debug win
        // catches it in the middle of the slide.
        rig.Hold(5);
        rig.Gameplay().CheatWin();
        // Longer than the 25 frames the slide had left: if it went on after the win, it would
        // carry the Key away from its place and be seen here.
        rig.Hold(60);
        EXPECT_TRUE(Near(key.AnchoredPosition(), c.at, 0.01f)) << c.what;
        EXPECT_FALSE(ItemOf(&key)->IsMoving) << c.what;
    }
}

}  // namespace
