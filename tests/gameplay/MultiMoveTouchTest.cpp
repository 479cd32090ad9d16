// Move levels with several items under scripted touches: the fixed-order level, whose items go in
// one after another, and the any-order level, whose items each have their own target.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/Collider2D.h"
#include "gameplay/GameplayRig.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/MultiMoveLevelController.h"
#include "gameplay/MultiOrderMoveLevelControl.h"

using engine::Vec2;
using testing_support::CheckSpy;
using testing_support::GameplayRig;
using testing_support::Near;

namespace {

// Fixture levels (see their files): 27, three items into the Nest in a fixed order; 28, three
// items to their own targets in any order, with a decoy; 29, the same reversed: two items to take
// off a shelf; 31, level 27 with a riddle picture that holds a decoy, and a solved picture.
constexpr int kOrderedLevel = 27;
constexpr int kOrderedWithPictures = 31;
constexpr int kAnyOrderLevel = 28;
constexpr int kReversedAnyOrder = 29;

// The node must carry a LevelMoveItemControl, since the component is used without a null check.
bool IsMoving(engine::Node* item) {
    return item->GetComponent<LevelMoveItemControl>()->IsMoving;
}

// Googletest builds a new fixture for each test, so each one starts on a freshly opened level 27
// with curItem at 0 and no answers recorded.
class MultiMoveTest : public ::testing::Test {
  protected:
    using Spy = CheckSpy<MultiMoveLevelController>;
    // A failed ASSERT here keeps the test body from running, so the bodies can use level, items
    // and nest without checking them.
    void SetUp() override {
        ASSERT_TRUE(rig.OpenTemplate(kOrderedLevel));
        level = rig.Level<Spy>();
        for (const char* name : {"Items/I0", "Items/I1", "Items/I2"})
            items.push_back(rig.Find(name));
        nest = GameplayRig::At(*rig.Find("Nest"));
    }
    // Picks the item at its centre and drags it into the middle of the Nest, finger still down.
    void DragIn(engine::Node* item) {
        // Picking at the centre makes the grip offset zero, so the item's own centre, and not just
        // the finger, ends on the Nest. The position checks against nest rely on that.
        rig.Down(GameplayRig::At(*item));
        rig.MoveTo(nest);
    }
    const std::string& Picture() const { return level->Item->Sprite(); }
    GameplayRig rig;
    Spy* level = nullptr;
    std::vector<engine::Node*> items;
    Vec2 nest;
};

// With curItem at 0 the level is waiting for I0, so I1 is out of turn although it is dropped in
// the right place. The checks before and after Up separate the drag, which must leave no verdict,
// from the release, which gives the false answer, the rumble and the failure event.
TEST_F(MultiMoveTest, AnItemOutOfTurnGoesBackAndCountsAsAFailure) {
    DragIn(items[1]);
    EXPECT_TRUE(items[1]->ActiveSelf());
    EXPECT_FALSE(IsMoving(items[1]));
    EXPECT_TRUE(Near(GameplayRig::At(*items[1]), nest, 0.01f)) << "it stays under the finger";
    EXPECT_TRUE(level->answers.empty()) << "judged only when it is let go";
    rig.Up();
    EXPECT_TRUE(IsMoving(items[1]));
    EXPECT_EQ(level->answers, std::vector<bool>{false});
    EXPECT_EQ(rig.rumbles, 1);
    EXPECT_EQ(rig.Events("level_failed_001"), 1);
    EXPECT_EQ(level->curItem, 0);
    // Dropped off the Nest, it only goes back.
    rig.Hold(60);
    // The item's position is read again because the hold has given it time to return. The point
    // (300, 0) is off the Nest, so the item moves back once more while the answer and the rumble
    // from the first drop stay the only ones.
    rig.Stroke({GameplayRig::At(*items[1]), {300, 0}});
    EXPECT_TRUE(IsMoving(items[1]));
    EXPECT_EQ(level->answers.size(), 1u);
    EXPECT_EQ(rig.rumbles, 1);
}

// Here the item is taken while the finger is still down, so the effects are checked between DragIn
// and Up. After item i the picture is ItemSprites[i + 1], so three items need four sprites: index
// 0 before any item, index 3 after the last.
TEST_F(MultiMoveTest, InTurnEachItemIsTakenDuringTheDragAndThePictureGrows) {
    EXPECT_EQ(Picture(), level->ItemSprites[0]);
    for (size_t i = 0; i < items.size(); ++i) {
        DragIn(items[i]);
        EXPECT_FALSE(items[i]->ActiveSelf()) << i;
        EXPECT_FALSE(rig.User().IsTouched) << i << ": the drag is over";
        EXPECT_EQ(Picture(), level->ItemSprites[i + 1]) << i;
        // Clearing the log just before the release makes the MoveRun check cover that release
        // alone and not the drag before it.
        rig.log.Clear();
        rig.Up();
        EXPECT_FALSE(rig.log.Has("MoveRun")) << i << ": the release is not judged";
    }
    EXPECT_EQ(rig.wins, 1);
    // Comparing the whole list proves two things at once: the last item gave a true answer, and
    // the earlier ones gave none.
    EXPECT_EQ(level->answers, std::vector<bool>{true}) << "no answer before the last item";
    EXPECT_EQ(rig.rumbles, 0);
    EXPECT_EQ(rig.Events("level_failed_001"), 0);
}

TEST_F(MultiMoveTest, TheHintFramesTheItemDueNext) {
    // The lambda reads the nodes anew on every call, so the same check follows the frame from item
    // to item.
    auto framed = [&](size_t i) {
        engine::Node& hint = *level->Hint;
        // The frame is 30 units larger than the item in each direction: an item 150 wide needs a
        // frame 180 wide, which leaves 15 on either side.
        const Vec2 size = hint.RectSize(), expected = items[i]->RectSize() + Vec2{30, 30};
        return hint.ActiveSelf() &&
               Near(GameplayRig::At(hint), GameplayRig::At(*items[i]), 0.01f) &&
               Near(size, expected, 0.01f);
    };
    // Without a hint, placing items shows no frame.
    DragIn(items[0]);
    rig.Up();
    EXPECT_FALSE(level->Hint->ActiveSelf());
    // The hint is first asked for after I0 has been taken, so it must start at the item now due,
    // index 1, and not at the first item of the level.
    rig.Gameplay().ShowHint();
    EXPECT_TRUE(framed(1));
    DragIn(items[1]);
    rig.Up();
    EXPECT_TRUE(framed(2)) << "the frame moves on to the next item and takes its size";
}

TEST_F(MultiMoveTest, AfterTheLevelEndsADragTheNextTouchPicksWhatIsUnderTheFinger) {
    // I0 is held 50 units right of its centre when the level takes it.
    const Vec2 grip{50, 0};
    rig.Down(GameplayRig::At(*items[0]) + grip);
    // The finger stops 50 units right of the Nest because the item keeps its grip offset, which
    // puts the item's centre on the Nest itself.
    rig.MoveTo(nest + grip);
    ASSERT_FALSE(items[0]->ActiveSelf());
    rig.Up();
    // I1 (150 wide) touched 50 left of its centre: 50 further left would be beside it.
    const Vec2 touch = GameplayRig::At(*items[1]) - grip;
    // I1 reaches 75 units to each side of its centre. The touch at -50 is inside it, but an offset
    // of 50 left over from the first drag would shift the pick to -100 and miss.
    rig.log.Clear();
    rig.Down(touch);
    // The log text is matched exactly, odd capitals included, so it has to change together with
    // the code that writes it.
    EXPECT_TRUE(rig.log.Has("HitColliderNotNUll"));
    rig.MoveTo(touch + Vec2{0, 100});
    // Since touch is the centre minus grip, touch + grip is I1's starting centre, and the expected
    // place is that centre moved up by the same 100 units as the finger.
    EXPECT_TRUE(Near(GameplayRig::At(*items[1]), touch + grip + Vec2{0, 100}, 0.01f))
        << "I1 follows at the offset it was picked at";
    rig.Up();
}

// This is a plain TEST because the fixture above opens level 27 in its SetUp, while the pictures
// are in level 31.
TEST(MultiMoveSolvedPictureTest, TheLastItemInTurnSwapsTheRiddlePictureForTheSolvedOne) {
    GameplayRig rig;
    ASSERT_TRUE(rig.OpenTemplate(kOrderedWithPictures));
    auto* level = rig.Level<CheckSpy<MultiMoveLevelController>>();
    engine::Node* riddle = rig.Find("Riddle");
    engine::Node* solved = rig.Find("Solved");
    // Tying the named nodes to the level's Base and Win makes the later checks on riddle and
    // solved checks of the fields that the level itself swaps.
    ASSERT_TRUE(riddle && solved && level->Base == riddle && level->Win == solved);
    EXPECT_TRUE(riddle->ActiveSelf());
    EXPECT_FALSE(solved->ActiveSelf());
    const Vec2 nest = GameplayRig::At(*rig.Find("Nest"));
    // The node is looked up on each call, and the hold after the release gives a returning item
    // time to settle before the next drag.
    auto dropIn = [&](const std::string& path) {
        rig.Down(GameplayRig::At(*rig.Find(path)));
        rig.MoveTo(nest);
        rig.Up();
        rig.Hold(60);
    };
    // The decoy of the riddle picture is no item of the order: it fails and goes back.
    dropIn("Riddle/Decoy");
    // The failed drop leaves curItem at 0, so I0 is still due and the order below can be played
    // from its start.
    EXPECT_EQ(level->answers, std::vector<bool>{false});
    EXPECT_EQ(level->curItem, 0);
    dropIn("Items/I0");
    dropIn("Items/I1");
    EXPECT_FALSE(solved->ActiveSelf()) << "not solved before the last item";
    EXPECT_TRUE(riddle->ActiveSelf());
    dropIn("Items/I2");
    EXPECT_EQ(rig.wins, 1);
    EXPECT_TRUE(solved->ActiveSelf());
    EXPECT_FALSE(riddle->ActiveSelf()) << "the riddle picture and its decoy go";
    EXPECT_FALSE(level->Hint->ActiveSelf());
}

// Each test picks its own level number, so nothing is opened in SetUp. Open has to run before
// level, Item or At is used.
class AnyOrderMoveTest : public ::testing::Test {
  protected:
    using Spy = CheckSpy<MultiOrderMoveLevelControl>;
    void Open(int number) {
        ASSERT_TRUE(rig.OpenTemplate(number));
        level = rig.Level<Spy>();
    }
    engine::Node* Item(const char* name) { return rig.Find(std::string("Items/") + name); }
    Vec2 At(const char* path) { return GameplayRig::At(*rig.Find(path)); }
    // Drags the item from its centre to `to`, finger still down.
    void DragTo(engine::Node* item, Vec2 to) {
        rig.Down(GameplayRig::At(*item));
        rig.MoveTo(to);
    }
    Spy* level = nullptr;
    GameplayRig rig;
};

// C is placed while it is being dragged, so the pose and the collider are checked before the
// release. The end pose is separate from the target: the item takes its own position, rotation and
// half scale.
TEST_F(AnyOrderMoveTest, AnItemOverItsOwnPointIsPlacedAtOnceInItsEndPose) {
    Open(kAnyOrderLevel);
    engine::Node* c = Item("C");
    DragTo(c, At("Points/P2"));
    EXPECT_FALSE(rig.User().IsTouched) << "the drag ends when it is placed";
    EXPECT_EQ(level->WinItem, c);
    EXPECT_EQ(level->curItem, 1);
    EXPECT_FALSE(c->GetComponent<engine::BoxCollider2D>()->Enabled());
    EXPECT_TRUE(c->ActiveSelf());
    EXPECT_TRUE(Near(c->AnchoredPosition(), {300, 520}, 0.01f));
    EXPECT_FLOAT_EQ(c->LocalEuler().x, 10);
    EXPECT_FLOAT_EQ(c->LocalEuler().y, 20);
    EXPECT_FLOAT_EQ(c->LocalEuler().z, 0);
    EXPECT_FLOAT_EQ(c->LocalScale().x, 0.5f);
    rig.log.Clear();
    rig.Up();
    // The log was cleared after the placement, so an absent MoveRun shows that letting go
    // afterwards is not judged as a drop.
    EXPECT_FALSE(rig.log.Has("MoveRun"));
    EXPECT_TRUE(level->answers.empty());
    EXPECT_FALSE(IsMoving(c));

    // Placed, it can no longer be picked up where it now is.
    rig.log.Clear();
    rig.Down({300, 520});
    EXPECT_TRUE(rig.log.Has("HitColliderNull"));
    rig.Up();
}

// The test above reads a BoxCollider2D, which says nothing about an item picked by a circle. This
// one therefore proves the same rule by touching the placed item.
TEST_F(AnyOrderMoveTest, APlacedItemCannotBePickedAgainWhateverItsShape) {
    Open(kAnyOrderLevel);
    engine::Node* a = Item("A");  // picked by a circle
    DragTo(a, At("Points/P0"));
    rig.Up();
    ASSERT_EQ(level->curItem, 1);
    ASSERT_TRUE(a->ActiveSelf());
    rig.log.Clear();
    rig.Down(GameplayRig::At(*a));
    EXPECT_TRUE(rig.log.Has("HitColliderNull"));
    rig.MoveTo(At("Points/P0"));
    rig.Up();
    // Were A counted again, the three placements that win this level could be reached with another
    // item still unplaced.
    EXPECT_EQ(level->curItem, 1) << "one item is placed once";
    EXPECT_TRUE(Near(a->AnchoredPosition(), {-300, 520}, 0.01f));
}

TEST_F(AnyOrderMoveTest, WrongDropsGoBackAndOnlyADecoyOnATargetFails) {
    struct Case {
        const char* what;
        const char* item;
        const char* drop;  // a target, or none for an empty place
        bool freeMove;
        bool goesBack;
        bool fails;
    };
    // A wrong drop goes back unless free placement is on, and it fails when a decoy lies on a
    // point without free placement. So B on P0 returns without a penalty, D on P1 returns with
    // one, and D on P1 with free placement simply stays.
    const std::vector<Case> cases{
        {"a right item on another's point", "B", "Points/P0", false, true, false},
        {"a right item off the points", "B", nullptr, false, true, false},
        {"a decoy on a point", "D", "Points/P1", false, true, true},
        {"a decoy on a point, free placement", "D", "Points/P1", true, false, false},
        {"a right item on another's point, free placement", "B", "Points/P0", true, false, false},
    };
    for (const Case& c : cases) {
        Open(kAnyOrderLevel);
        level->IsFreeMove = c.freeMove;
        // The rig outlives each case, so its rumble count has to be reset by hand, whereas the
        // answers start empty with the reopened level.
        rig.rumbles = 0;
        engine::Node* item = Item(c.item);
        const Vec2 drop = c.drop ? At(c.drop) : Vec2{-420, -100};
        DragTo(item, drop);
        EXPECT_TRUE(level->answers.empty()) << c.what << ": nothing while it is dragged";
        EXPECT_TRUE(rig.User().IsTouched) << c.what;
        rig.Up();
        EXPECT_EQ(IsMoving(item), c.goesBack) << c.what;
        EXPECT_EQ(level->answers, c.fails ? std::vector<bool>{false} : std::vector<bool>{})
            << c.what;
        EXPECT_EQ(rig.rumbles, c.fails ? 1 : 0) << c.what;
        EXPECT_EQ(level->curItem, 0) << c.what;
        // An item that goes back is already in motion here, so its position is compared only when
        // it is meant to stay.
        if (!c.goesBack) {
            EXPECT_TRUE(Near(GameplayRig::At(*item), drop, 0.01f)) << c.what;
        }
    }
}

// The items differ in what happens on placement: A stays in an end pose, B is hidden, and C
// completes the level. The hint is shown first because the pieces and the glow are cleared at
// placement only while it is showing.
TEST_F(AnyOrderMoveTest, EveryItemPlacedWinsAndEachTakesItsPieceOfTheHint) {
    Open(kAnyOrderLevel);
    EXPECT_FALSE(level->Win->ActiveSelf());
    engine::Node* hint = level->Hint;
    rig.Gameplay().ShowHint();
    EXPECT_TRUE(hint->ActiveSelf());
    EXPECT_TRUE(level->HintPieceText[0]->ActiveSelf());

    DragTo(Item("A"), At("Points/P0"));
    rig.Up();
    EXPECT_FALSE(Item("A")->Child(0)->ActiveSelf()) << "the placed item's glow goes";
    EXPECT_FALSE(hint->Child(0)->ActiveSelf()) << "and so does its piece of the hint";
    EXPECT_TRUE(hint->Child(1)->ActiveSelf());
    EXPECT_TRUE(hint->Child(2)->ActiveSelf());
    EXPECT_TRUE(Near(Item("A")->AnchoredPosition(), {-300, 520}, 0.01f));
    EXPECT_FLOAT_EQ(Item("A")->LocalScale().x, 1.5f);

    rig.log.Clear();
    DragTo(Item("B"), At("Points/P1"));
    rig.Up();
    EXPECT_TRUE(rig.log.Has("RunHere")) << "B has no end place: it is hidden";
    EXPECT_FALSE(Item("B")->ActiveSelf());
    EXPECT_FALSE(hint->Child(1)->ActiveSelf());
    // Two of the three items are in place and the decoy is untouched, so there must be neither a
    // win nor an answer yet.
    EXPECT_EQ(rig.wins, 0);
    EXPECT_TRUE(level->answers.empty());

    DragTo(Item("C"), At("Points/P2"));
    EXPECT_EQ(rig.wins, 1) << "the third placement wins, finger still down";
    rig.Up();
    EXPECT_EQ(level->answers, std::vector<bool>{true});
    EXPECT_FALSE(hint->ActiveSelf());
    EXPECT_FALSE(level->Base->ActiveSelf());
    EXPECT_TRUE(level->Win->ActiveSelf());
    EXPECT_TRUE(Item("D")->ActiveSelf()) << "the decoy is left alone";
}

// This is the counterpart of the test above: A is placed before the hint is shown, so neither its
// glow nor its hint piece is taken away.
TEST_F(AnyOrderMoveTest, WithoutAHintShownAPlacedItemKeepsItsGlow) {
    Open(kAnyOrderLevel);
    DragTo(Item("A"), At("Points/P0"));
    rig.Up();
    EXPECT_EQ(level->curItem, 1);
    EXPECT_TRUE(Item("A")->Child(0)->ActiveSelf());
    rig.Gameplay().ShowHint();
    EXPECT_TRUE(level->Hint->Child(0)->ActiveSelf()) << "a later hint shows every piece";
}

TEST_F(AnyOrderMoveTest, AnItemPlacedAtTouchDownStaysAsPlaced) {
    struct Case {
        const char* item;
        const char* point;
        bool shown;  // B has no end place and is hidden; C has one
    };
    for (const Case& c : {Case{"B", "Points/P1", false}, Case{"C", "Points/P2", true}}) {
        Open(kAnyOrderLevel);
        level->IsFreeMove = true;
        engine::Node* item = Item(c.item);
        // Lying over its point before it is touched (as a template may place it).
        const Vec2 point = At(c.point);
        // The item is put 75 units below its point, with its z kept so that its depth does not
        // change. The touch below lands on its centre without any drag.
        item->SetWorldPosition(
            {engine::Input::CanvasToWorld(point - Vec2{0, 75}), item->WorldPosition().z});
        // The touch-down finds it over its point and places it at once.
        rig.Down(point - Vec2{0, 75});
        // These checks come before the release, so the placement can only be the work of the
        // touch-down.
        ASSERT_EQ(level->curItem, 1) << c.item;
        EXPECT_EQ(item->ActiveSelf(), c.shown) << c.item;
        if (c.shown) {
            EXPECT_TRUE(Near(item->AnchoredPosition(), {300, 520}, 0.01f)) << c.item;
        }
        rig.Up();
    }
}

TEST_F(AnyOrderMoveTest, AReversedLevelPlacesAnItemTheMomentItLeavesEveryTarget) {
    Open(kReversedAnyOrder);
    rig.Gameplay().ShowHint();  // its items have no children to hide
    engine::Node* x = Item("X");
    const Vec2 start = GameplayRig::At(*x);
    rig.Down(start);
    float placedAt = 0;
    // The finger climbs in steps of 16 and the loop stops at the first step where X is hidden. The
    // ninth step, 144, is still short of 150 and the tenth, 160, is past it. If X were never
    // placed, placedAt would stay 0 and the check would fail.
    for (float y = 16; y <= 320 && placedAt == 0; y += 16) {
        rig.JumpTo(start + Vec2{0, y});
        if (!x->ActiveSelf()) placedAt = y;
    }
    EXPECT_FLOAT_EQ(placedAt, 160) << "the Shelf ends at y = 150";
    EXPECT_TRUE(rig.log.Has("RunHere")) << "placed items do not remain here";
    EXPECT_FALSE(level->Hint->Child(0)->ActiveSelf());
    rig.Up();
    EXPECT_EQ(rig.wins, 0);
    // Y is the second of the two items, so taking it off the shelf completes the level.
    rig.Stroke({At("Items/Y"), {150, 400}});
    EXPECT_EQ(rig.wins, 1);
    EXPECT_FALSE(Item("Y")->ActiveSelf());
    EXPECT_TRUE(level->Win->ActiveSelf());
}

}  // namespace
