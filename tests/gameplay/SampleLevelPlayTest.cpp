// The shipped levels played the way newcomers play them, in the developer frame: rubbing in
// pieces, scribbling, dropping things in odd places. None of it wins, none of it leaves the
// picture showing an answer the level did not take, and the real solution still wins.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "engine/render/Offscreen.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/Renderer.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelSolver.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/UserControl.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Vec2;
using testing_support::LevelSolver;
using testing_support::PlannedTouch;
using testing_support::ScriptedPlayer;
using testing_support::Stroke;
using testing_support::TestWorld;

namespace {

// The tests share one path: OpenLevel loads a level into tw, player feeds touches to that world,
// and the handler on GameplayControl counts wins. Find, Level and HintLine work on the current
// level, so OpenLevel has to come first.
class SampleLevelPlayTest : public ::testing::Test {
  protected:
    // The order matters: components are registered before the frame that uses them is loaded, and
    // one step runs before Ins and curLevel are looked at. The win handler is added last, when
    // there is a control to add it to.
    void OpenLevel(int number) {
        RegisterGameComponents();
        LoadLevelFrame(*tw, number);
        tw.Step();
        ASSERT_TRUE(GameplayControl::Ins && GameplayControl::Ins->curLevel);
        GameplayControl::Ins->Win += [this] { ++wins; };
    }
    template <class T = BaseLevelControl>
    T* Level() {
        // The cast gives null when the level is of another type, so a test naming the wrong class
        // gets a null pointer and not a wrong object.
        return dynamic_cast<T*>(GameplayControl::Ins->curLevel);
    }
    engine::Node* Find(const char* path) { return Level()->GetNode().Find(path); }
    engine::Input& Input() { return tw->Service<engine::Input>(); }
    static Vec2 At(const engine::Node& node) {
        return node.WorldPosition().xy() * engine::kCanvasUnitsPerWorldUnit;
    }
    void Play(const Stroke& path) {
        PlannedTouch touch;
        touch.path = path;
        player.Play(touch);
    }
    // The level's hint line as a stroke on the canvas.
    Stroke HintLine() {
        const auto strokes = testing_support::SolveFromTemplate(*Level());
        // An empty stroke stands for a level without a solution, which is why the caller checks
        // the size before splitting the line.
        return strokes.empty() ? Stroke{} : strokes.front();
    }
    // The erase picture's coverage at a canvas point: 0 untouched, 255 rubbed out.
    int Rubbed(Vec2 canvas) {
        engine::RenderTarget* target =
            tw->Service<engine::RenderTargets>().Find(UserControl::kEraseTextureName);
        // The value -1 matches neither 0 nor 255, so a missing target fails either kind of check.
        if (!target) return -1;
        // Canvas coordinates start in the middle with y upwards, while pixel rows count from the
        // top. Canvas (0, 0) thus becomes the middle of the target, and y = kCanvasHeight / 2
        // becomes row 0. Points must lie inside the canvas, because the right edge itself would
        // give x = Width, one past the row.
        const int x = static_cast<int>((canvas.x + engine::kCanvasWidth / 2) * target->Width() /
                                       engine::kCanvasWidth);
        const int y = static_cast<int>((engine::kCanvasHeight / 2 - canvas.y) * target->Height() /
                                       engine::kCanvasHeight);
        // Each pixel takes four bytes, and the coverage is read from the fourth.
        return target->Pixels()[(static_cast<size_t>(y) * target->Width() + x) * 4 + 3];
    }

    // The world is declared before the player because members are built in that order and the
    // player is constructed from it.
    TestWorld tw;
    ScriptedPlayer player{tw};
    int wins = 0;
};

// A circle of `turns` loops around `centre`, canvas units.
Stroke Circle(Vec2 centre, float radius, float turns = 1, Vec2 squash = {1, 1}) {
    Stroke s;
    // There are 48 segments to a loop, rounded down: 3.2 turns give 153 segments and 154 points.
    // The angle still runs over the full 3.2 turns, so the stroke ends a fifth of a loop past its
    // start. At least 1/48 of a turn is needed, or steps would be 0 and the angle a division by
    // zero.
    const int steps = static_cast<int>(48 * turns);
    for (int i = 0; i <= steps; ++i) {
        const float a = 6.2831853f * turns * static_cast<float>(i) / static_cast<float>(steps);
        s.push_back(centre +
                    Vec2{std::cos(a) * radius * squash.x, std::sin(a) * radius * squash.y});
    }
    return s;
}

TEST_F(SampleLevelPlayTest, RubbingLevelTwoInPiecesBringsTheCoverBackAndOneStrokeWins) {
    OpenLevel(2);
    const Stroke whole = HintLine();
    ASSERT_GE(whole.size(), 2u);
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    const engine::PixelImage before = testing_support::RenderFrame(*tw, out);

    // The same way in two strokes: each passes only some of the checkpoints.
    const size_t half = whole.size() / 2;
    // Both strokes contain the point at index half, so no gap is left between them. With 10
    // points, the first covers 0 to 5 and the second 5 to 9, and the way is fully rubbed but never
    // in one stroke.
    Play(Stroke(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(half) + 1));
    Play(Stroke(whole.begin() + static_cast<ptrdiff_t>(half), whole.end()));
    // The run goes slightly past the fade time, so the cover is compared after it has come back
    // and not while it is fading.
    tw.Run(UserControl::kEraseFadeBack + 0.1);
    EXPECT_EQ(wins, 0);
    const engine::PixelImage after = testing_support::RenderFrame(*tw, out);
    const auto diff = engine::Compare(before, after, 24, 1);
    EXPECT_LT(diff.differingShare, 0.002) << "the cover is back in place";
    // The mask is checked as well as the picture, so rubbing that remains in the erase target
    // cannot go unnoticed behind a picture that looks right.
    for (const Vec2 p : whole) EXPECT_EQ(Rubbed(p), 0);

    Play(whole);
    tw.Run(1);
    EXPECT_EQ(wins, 1);
    EXPECT_TRUE(Level<EraseLevelControl>()->Win->ActiveSelf());
    for (const Vec2 p : whole) EXPECT_EQ(Rubbed(p), 255) << "the winning stroke stays rubbed";
}

TEST_F(SampleLevelPlayTest, DrawLevelsTakeTheLineTheRiddleAsksForAndNoScribble) {
    struct Case {
        int level;
        const char* scribble;
        Stroke path;
    };
    // Level 3: a scribble round and round the mouse at its hole; level 9: a ring round the car.
    const Case cases[] = {
        {3, "a scribble around the mouse", Circle({0, 450}, 80, 3.2f)},
        {9, "a ring around the car", Circle({370, 95}, 110, 1.05f, {1, 0.75f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scribble);
        // Each case has a world, a player and a win count of its own, so the first level cannot
        // affect the second. The fixture's wins is not used here.
        TestWorld world;
        ScriptedPlayer scripted(world);
        RegisterGameComponents();
        LoadLevelFrame(*world, c.level);
        world.Step();
        int won = 0;
        GameplayControl::Ins->Win += [&] { ++won; };
        BaseLevelControl* level = GameplayControl::Ins->curLevel;
        auto* draw = dynamic_cast<DrawLevelControl*>(level);
        ASSERT_TRUE(draw);
        // Long enough and on the allowed area: only where it begins and ends is wrong.
        float length = 0;
        // Segment lengths are summed in canvas units and divided into world units, the measure
        // handed to Accepts. The level 3 scribble is about 2 * 3.14 * 80 * 3.2, or 1608 canvas
        // units, before the division.
        for (size_t i = 1; i < c.path.size(); ++i)
            length += Vec2::Distance(c.path[i - 1], c.path[i]) / engine::kCanvasUnitsPerWorldUnit;
        EXPECT_TRUE(draw->Accepts(length)) << length;
        PlannedTouch scribble;
        scribble.path = c.path;
        scripted.Play(scribble);
        EXPECT_EQ(won, 0);
        EXPECT_FALSE(draw->Win->ActiveSelf());

        PlannedTouch line;
        // The hint's line is played in the same world as the scribble, which also shows that a
        // refused line does not block the right one.
        line.path = testing_support::SolveFromTemplate(*level).front();
        scripted.Play(line);
        EXPECT_EQ(won, 1) << "the hint's line still wins";
    }
}

TEST_F(SampleLevelPlayTest, LevelOnesHintMovesOnToTheNextItemStillUnfound) {
    OpenLevel(1);
    auto* scan = Level<ScanLevelControl>();
    ASSERT_TRUE(scan && scan->Hint);
    engine::Node* ring = scan->Hint->Find("Ring");
    ASSERT_TRUE(ring);
    GameplayControl::Ins->ShowHint();
    const Vec2 glasses = At(*scan->FindItem[0]);
    EXPECT_LT(Vec2::Distance(At(*ring), glasses), 12);

    LevelSolver solver(*tw, *scan);
    // The count starts at 1 so that one item is left after the loop: with three items it plays two
    // touches. The ring then always has a loose item to mark, and the last touch is played
    // separately below.
    for (size_t found = 1; found < scan->FindItem.size(); ++found) {
        SCOPED_TRACE(found);
        const auto touch = solver.Next();
        ASSERT_TRUE(touch) << solver.Problem();
        player.Play(*touch);
        const auto loose = scan->LooseItems();
        ASSERT_FALSE(loose.empty());
        EXPECT_LT(Vec2::Distance(At(*ring), At(*loose.front())), 12)
            << "the ring marks the first item still in the picture";
        EXPECT_TRUE(scan->Hint->ActiveSelf());
        // Every part of the hint stays on the level's picture.
        for (const auto& part : scan->Hint->Children()) {
            const Vec2 p = At(*part);
            // A part's reach is its distance from the middle plus half its width. A part 100 wide
            // at x = 480 reaches 530 and passes, while at x = 500 it reaches 550 and fails.
            EXPECT_LT(std::fabs(p.x) + part->RectSize().x / 2, 541) << part->Name();
        }
    }
    const auto last = solver.Next();
    ASSERT_TRUE(last);
    player.Play(*last);
    // The win is waited for and not read straight after the touch, with the hold given a condition
    // that turns true once it has come.
    player.Hold(2, [this] { return wins > 0; });
    EXPECT_EQ(wins, 1);
    EXPECT_FALSE(scan->Hint->ActiveSelf());
}

TEST_F(SampleLevelPlayTest, ADraggedDecoyIsDrawnAboveTheCatAndDropsBackIntoItsOrder) {
    OpenLevel(6);
    engine::Node* teddy = Find("Items/Teddy");
    engine::Node* cat = Find("Base/Cat");
    ASSERT_TRUE(teddy && cat);
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    const Vec2 start = At(*teddy);
    const engine::PixelImage alone = testing_support::RenderFrame(*tw, out);

    // The pointer is driven directly, not through the player, so that a frame can be rendered
    // while the teddy is still held.
    Input().PointerDown(0, start);
    tw.Step();
    const Vec2 over = At(*cat) + Vec2{0, -60};  // below the target, on the cat's body
    // Forty equal moves, each followed by a step, let the item follow the finger. The last has i /
    // 40 = 1 and so ends exactly at over.
    for (int i = 1; i <= 40; ++i) {
        Input().PointerMove(0, start + (over - start) * (i / 40.0f));
        tw.Step();
    }
    const engine::PixelImage held = testing_support::RenderFrame(*tw, out);
    // The teddy's middle looks the same over the cat as it did on the wall.
    int same = 0, all = 0;
    for (float dy = -30; dy <= 30; dy += 6)
        for (float dx = -30; dx <= 30; dx += 6) {
            // The grid has 11 by 11 samples, 121 in all. The limit below is 121 * 9 / 10 = 108 in
            // whole numbers, so at least 109 must match.
            ++all;
            const auto a = testing_support::PixelAt(alone, start + Vec2{dx, dy});
            const auto b = testing_support::PixelAt(held, over + Vec2{dx, dy});
            same +=
                std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
        }
    EXPECT_GT(same, all * 9 / 10) << same << " of " << all;

    Input().PointerUp(0, over);
    tw.Step();
    // The lift is checked one step after the release, before the run that gives the teddy time to
    // return.
    EXPECT_FALSE(teddy->GetComponent<LevelMoveItemControl>()->IsLifted());
    tw.Run(2);
    const engine::PixelImage back = testing_support::RenderFrame(*tw, out);
    EXPECT_LT(engine::Compare(alone, back, 24, 1).differingShare, 0.002)
        << "back in its place, beneath the cat as before";
}

// The steps build on each other: the bulb comes back and can be dragged again, and the pear is
// left on the lamp on purpose, so the winning drop has a decoy to clear away.
TEST_F(SampleLevelPlayTest, LevelTenTakesBackWhatIsDroppedOffItAndDecoysLeftOnTheLamp) {
    OpenLevel(10);
    auto* move = Level<MoveLevelControl>();
    engine::Node* bulb = Find("Items/Bulb");
    engine::Node* pear = Find("Items/Pear");
    ASSERT_TRUE(bulb && pear && move->WinPoint);
    const Vec2 bulbStart = bulb->AnchoredPosition();
    const Vec2 pearStart = pear->AnchoredPosition();
    auto drag = [&](engine::Node* item, Vec2 to) {
        PlannedTouch touch;
        touch.path = {At(*item), to};
        player.Play(touch);
    };

    // The bulb dropped below the level (where the screen's buttons are) comes back.
    drag(bulb, {-340, -760});
    tw.Run(2);
    EXPECT_LT(Vec2::Distance(bulb->AnchoredPosition(), bulbStart), 0.01f);
    // Dropped elsewhere on the level, a freely placed item stays.
    drag(pear, At(*move->WinPoint));
    tw.Run(1);
    EXPECT_NE(pear->AnchoredPosition(), pearStart);
    EXPECT_EQ(wins, 0);

    // The pear still lies at the target here, so this also shows that a decoy in the lamp does not
    // keep the bulb from winning.
    drag(bulb, At(*move->WinPoint));
    EXPECT_EQ(wins, 1);
    tw.Run(2);
    // The pear stayed put while the level was open, so its return to the start is brought about by
    // the win.
    EXPECT_LT(Vec2::Distance(pear->AnchoredPosition(), pearStart), 0.01f)
        << "the pear is not left in the lamp";
}

}  // namespace
