// The tutorial hand: its loops and their timing on the game clock, the erase trail it leaves
// (and takes away again), pausing under a finger and resuming afterwards through the real input,
// the hint level's exceptions, levels that cannot be demonstrated, and the developer frame's
// `--tutorial` wiring.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "engine/input/Button.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTargets.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/GameplayRig.h"
#include "gameplay/LevelSolver.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/TutorialControl.h"

using engine::Vec2;
using testing_support::GameplayRig;
using testing_support::kFrame;

namespace {

constexpr float kUnit = engine::kCanvasUnitsPerWorldUnit;

// Where a node sits, in canvas units.
Vec2 CanvasAt(const engine::Node& node) {
    return node.WorldPosition().xy() * kUnit;
}

// Pixels of the erase texture that hold anything, inside a canvas rectangle.
int StampedIn(engine::World& world, Vec2 min, Vec2 max) {
    const engine::RenderTarget* target =
        world.Service<engine::RenderTargets>().Find(UserControl::kEraseTextureName);
    if (!target) return -1;
    const int w = target->Width(), h = target->Height();
    auto column = [w](float x) {
        return std::clamp(static_cast<int>((x / 1080 + 0.5f) * w), 0, w);
    };
    auto row = [h](float y) { return std::clamp(static_cast<int>((0.5f - y / 1920) * h), 0, h); };
    int n = 0;
    for (int y = row(max.y); y < row(min.y); ++y)
        for (int x = column(min.x); x < column(max.x); ++x)
            n += target->Pixels()[(static_cast<size_t>(y) * w + x) * 4 + 3] > 0;
    return n;
}
int StampedAnywhere(engine::World& world) {
    return StampedIn(world, {-540, -960}, {540, 960});
}

// The rig's controllers and fixture levels with a hand over the level area, wired to the input
// controller's notices as the gameplay screen wires it.
class TutorialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Node* canvas = nullptr;
        for (const auto& root : rig.tw->Roots())
            if (root->Name() == "Canvas") canvas = root.get();
        ASSERT_NE(canvas, nullptr);
        handNode = rig.tw->CreateNode("Hand", canvas);
        handNode->SetSizeDelta({180, 180});
        image = handNode->AddComponent<engine::Image>();
        image->sprite = "emoji:👆";
        sorting = handNode->AddComponent<engine::Canvas>();
        tutorial = handNode->AddComponent<TutorialControl>();
        tutorial->hand = image;
        handNode->SetActive(false);
        rig.User().PauseTutorial += [this] { tutorial->PauseTutorial(); };
        rig.User().ResumeTutorial += [this] { tutorial->ResumeTutorial(); };
        button = canvas->Find("Button");
        ASSERT_NE(button, nullptr);
    }

    // Opens fixture template `number` as level `index` of the endless mode.
    void Open(int number, int index = 4) {
        rig.Gameplay().NoSexyLevelOrder.assign(20, number);
        rig.Gameplay().SexyLevelOrder.assign(20, number);
        ASSERT_TRUE(rig.Open(index)) << "fixture Level" << number;
    }
    BaseLevelControl* Level() { return rig.Gameplay().curLevel; }
    Vec2 Hand() const { return CanvasAt(*handNode); }
    bool Shown() const { return handNode->ActiveInTree(); }
    int Trail() { return rig.User().EraseLine->PositionCount(); }
    engine::Node* InLevel(const char* path) { return Level()->GetNode().Find(path); }

    GameplayRig rig;
    engine::Node* handNode = nullptr;
    engine::Image* image = nullptr;
    engine::Canvas* sorting = nullptr;
    TutorialControl* tutorial = nullptr;
    engine::Node* button = nullptr;
};

enum class Demo { Erase, Draw, Scan, Move, Hint };

// Starts demonstration `demo` on `level` (the hint one over `button`).
void Play(TutorialControl& tutorial, Demo demo, BaseLevelControl* level, engine::Node* button) {
    switch (demo) {
        case Demo::Erase:
            return tutorial.PlayEraseTutorial(level);
        case Demo::Draw:
            return tutorial.PlayDrawTutorial(level);
        case Demo::Scan:
            return tutorial.PlayScanTutorial(level);
        case Demo::Move:
            return tutorial.PlayMoveTutorial(level);
        case Demo::Hint:
            return tutorial.PlayHintTutorial(button);
    }
}

::testing::AssertionResult Near(Vec2 actual, Vec2 expected, float tolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << actual.x << ", " << actual.y << "), not (" << expected.x << ", "
           << expected.y << ") within " << tolerance;
}

TEST_F(TutorialTest, TheEraseSweepDrawsATrailThroughTheCheckpointsAndTakesItAwayEachLoop) {
    Open(40);  // checkpoints at x = -200, 0, 200 on y = 0
    tutorial->PlayEraseTutorial(Level());
    EXPECT_TRUE(tutorial->IsTutorialOn);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(sorting->overrideSorting);
    EXPECT_FLOAT_EQ(tutorial->tutorialTween.Duration(), 3.8f);

    for (int loop = 0; loop < 2; ++loop) {
        SCOPED_TRACE(::testing::Message() << "loop " << loop);
        // Fading in at the first checkpoint, nothing drawn yet.
        EXPECT_TRUE(Near(Hand(), {-200, 0}, 0.5f));
        EXPECT_NEAR(image->Alpha(), 0, 1e-3);
        EXPECT_EQ(Trail(), 0);
        rig.tw.Run(0.2);
        EXPECT_NEAR(image->Alpha(), 0.5f, 0.02f);
        EXPECT_EQ(Trail(), 0);
        rig.tw.Run(0.2);
        EXPECT_NEAR(image->Alpha(), 1, 1e-3);
        EXPECT_GE(Trail(), 2);

        // Halfway through the sweep the hand is at the middle checkpoint, trailing a stroke
        // that really rubs the picture (in the band of the sweep only).
        rig.tw.Run(1.5);
        EXPECT_TRUE(Near(Hand(), {0, 0}, 4));
        const int halfway = Trail();
        EXPECT_GT(halfway, 60);
        const Vec2 last = rig.User().EraseLine->points.back() * kUnit;
        EXPECT_TRUE(Near(last, {Hand().x, Hand().y}, 0.01f));
        EXPECT_GT(StampedIn(*rig.tw, {-200, -60}, {0, 60}), 0);
        EXPECT_EQ(StampedIn(*rig.tw, {100, -60}, {300, 60}), 0);

        rig.tw.Run(1.5);  // 3.4 s: at the last checkpoint, fading out from here
        EXPECT_TRUE(Near(Hand(), {200, 0}, 0.5f));
        EXPECT_GT(Trail(), halfway);
        EXPECT_NEAR(image->Alpha(), 1, 1e-3);
        rig.tw.Run(0.2);
        EXPECT_NEAR(image->Alpha(), 0.5f, 0.02f);
        EXPECT_GT(StampedAnywhere(*rig.tw), 0);

        // 3.8 s: the trail and everything it rubbed are gone, and the next loop begins.
        rig.tw.Run(0.2);
        EXPECT_EQ(Trail(), 0);
        EXPECT_EQ(StampedAnywhere(*rig.tw), 0);
    }
    EXPECT_TRUE(tutorial->IsAnimating());
}

TEST_F(TutorialTest, EachDemonstrationLoopsInItsOwnTime) {
    struct Case {
        const char* name;
        int level;
        Demo demo;
        float loop;
        // Where the hand is at `midTime`, and where each loop begins.
        float midTime;
        Vec2 mid, start;
    };
    // Scan and move: 10 world units at 5 a second, plus two fades of 0.4 s; the scanner then
    // rests on its item, the fingertip a lift below the lens. The hint: beside the fixture's
    // 300 x 150 button at (0, -800), turned to point at its right side, and low enough that the
    // (unturned 180 x 180) hand reaches no higher than the button's top.
    const float lift = UserControl::kScanLift * kUnit;
    const float hintY = -800 + 75 - 90;
    const Case cases[] = {
        {"draw", 41, Demo::Draw, 2, 1, {0, 200}, {-300, 200}},
        {"scan",
         42,
         Demo::Scan,
         2.8f + TutorialControl::kScanRest,
         1.4f,
         {0, -lift},
         {-576, -768 - lift}},
        {"move", 43, Demo::Move, 2.8f, 1.4f, {0, 0}, {-576, -768}},
        {"hint",
         40,
         Demo::Hint,
         2,
         1,
         {150 + TutorialControl::kHintFar * kUnit, hintY},
         {150 + TutorialControl::kHintNear * kUnit, hintY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.level);
        Play(*tutorial, c.demo, Level(), button);
        ASSERT_TRUE(tutorial->IsAnimating());
        EXPECT_NEAR(tutorial->tutorialTween.Duration(), c.loop, 1e-4);
        // The same places come round once a loop.
        for (int loop = 0; loop < 2; ++loop) {
            SCOPED_TRACE(::testing::Message() << "loop " << loop);
            EXPECT_TRUE(Near(Hand(), c.start, 0.5f));
            rig.tw.Run(c.midTime);
            EXPECT_TRUE(Near(Hand(), c.mid, 3));
            rig.tw.Run(c.loop - c.midTime);
        }
        tutorial->StopTutorial();
    }
}

TEST_F(TutorialTest, ScanAndMoveFadeInCarryAndFadeOut) {
    for (int level : {42, 43}) {
        SCOPED_TRACE(::testing::Message() << "Level" << level);
        Open(level);
        if (level == 42)
            tutorial->PlayScanTutorial(Level());
        else
            tutorial->PlayMoveTutorial(Level());
        EXPECT_FALSE(sorting->overrideSorting);
        EXPECT_NEAR(image->Alpha(), 0, 1e-3);
        rig.tw.Run(0.4);
        EXPECT_NEAR(image->Alpha(), 1, 1e-3);
        // The scan hand holds the scanner: its fingertip goes a lift below the scanner's way.
        const Vec2 drop{0, level == 42 ? UserControl::kScanLift * kUnit : 0};
        EXPECT_TRUE(Near(Hand(), Vec2{-576, -768} - drop, 0.5f));
        rig.tw.Run(2);  // 10 units at 5 a second
        EXPECT_TRUE(Near(Hand(), Vec2{576, 768} - drop, 0.5f));
        EXPECT_NEAR(image->Alpha(), 1, 1e-3);
        if (level == 42) {
            auto* scan = dynamic_cast<ScanLevelControl*>(Level());
            ASSERT_TRUE(scan);
            EXPECT_TRUE(Near(CanvasAt(*scan->ScanTool), {576, 768}, 0.5f)) << "the lens on it";
            rig.tw.Run(TutorialControl::kScanRest);  // resting there as a player must
            EXPECT_NEAR(image->Alpha(), 1, 1e-3);
        }
        rig.tw.Run(0.2);
        EXPECT_NEAR(image->Alpha(), 0.5f, 0.02f);
        EXPECT_TRUE(Near(Hand(), Vec2{576, 768} - drop, 0.5f));
        tutorial->StopTutorial();
    }
}

TEST_F(TutorialTest, TheDrawTraceFollowsTheHiddenHintLineAboveTheLevelWithoutEnteringIt) {
    Open(41);
    engine::Node* hint = InLevel("Hint");
    ASSERT_NE(hint, nullptr);
    ASSERT_FALSE(hint->ActiveInTree());  // a draw level hides its hint until one is used
    engine::Node* parentBefore = handNode->Parent();
    tutorial->PlayDrawTutorial(Level());
    EXPECT_EQ(handNode->Parent(), parentBefore);
    EXPECT_FALSE(tutorial->preParent);
    EXPECT_TRUE(sorting->overrideSorting);
    EXPECT_NEAR(image->Alpha(), 1, 1e-3);
    EXPECT_EQ(rig.log.CountContaining("PathPoints"), 3);
    EXPECT_TRUE(rig.log.Has("PathPoints(-300, 0)"));
    // The line's points are in the hint's own space, which sits 200 units up.
    EXPECT_TRUE(Near(Hand(), {-300, 200}, 0.5f));
    rig.tw.Run(0.5);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(tutorial->IsAnimating());
    EXPECT_TRUE(Near(Hand(), {-150, 200}, 3));
    rig.tw.Run(1.5 - kFrame);
    EXPECT_TRUE(Near(Hand(), {300, 200}, 6));
    tutorial->StopTutorial();
    EXPECT_EQ(handNode->Parent(), parentBefore);
    EXPECT_FALSE(tutorial->IsAnimating());
}

TEST_F(TutorialTest, AFingerOnTheLevelHidesTheHandAndItsTrailAndLiftingItStartsAfresh) {
    Open(40);
    tutorial->PlayEraseTutorial(Level());
    rig.tw.Run(1.9);
    ASSERT_GT(StampedIn(*rig.tw, {-240, -100}, {240, 100}), 0);

    // Down well above the sweep, outside the pass box.
    rig.Down({0, 450});
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tutorial->IsAnimating());
    EXPECT_TRUE(tutorial->IsTutorialOn);
    // The hand's strokes are gone; only the finger's own dot is there.
    EXPECT_EQ(StampedIn(*rig.tw, {-240, -100}, {240, 100}), 0);
    EXPECT_GT(StampedIn(*rig.tw, {-60, 390}, {60, 510}), 0);
    rig.MoveTo({100, 450});
    rig.tw.Run(1);
    EXPECT_FALSE(Shown());

    rig.Up();
    EXPECT_EQ(rig.resumes, 1);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(tutorial->IsAnimating());
    EXPECT_TRUE(Near(Hand(), {-200, 0}, 0.5f));
    EXPECT_NEAR(image->Alpha(), 0, 1e-3);
    rig.tw.Run(1.9);
    EXPECT_TRUE(Near(Hand(), {0, 0}, 4));
}

TEST_F(TutorialTest, AfterAWinLiftingTheFingerDoesNotBringTheHandBack) {
    Open(40);
    tutorial->PlayEraseTutorial(Level());
    rig.tw.Run(1);
    rig.Stroke({{-240, 0}, {240, 0}});  // through every checkpoint: solved at release
    EXPECT_EQ(rig.wins, 1);
    EXPECT_EQ(rig.resumes, 1);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tutorial->IsAnimating());
    rig.tw.Run(1);
    EXPECT_FALSE(Shown());
}

TEST_F(TutorialTest, OnTheHintLevelTheHandKeepsPointingThroughATouchUntilStopped) {
    Open(40, 3);
    tutorial->PlayHintTutorial(button);
    EXPECT_NEAR(handNode->LocalEuler().z, TutorialControl::kHintTurn, 1e-3);
    rig.tw.Run(0.5);
    rig.Down({0, 450});
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(tutorial->IsAnimating());
    rig.tw.Run(0.5);  // 1 s: furthest from the button
    EXPECT_TRUE(Near(Hand(), {150 + TutorialControl::kHintFar * kUnit, -800 + 75 - 90}, 1));
    rig.Up();
    // Not restarted by the release either: it goes on back towards the button.
    rig.tw.Run(0.5);
    EXPECT_TRUE(Near(Hand(),
                     {150 + (TutorialControl::kHintNear + TutorialControl::kHintFar) / 2 * kUnit,
                      -800 + 75 - 90},
                     3));

    rig.log.Clear();
    tutorial->StopTutorial();
    EXPECT_TRUE(rig.log.Has("StopTutorial"));
    EXPECT_FALSE(tutorial->IsTutorialOn);
    EXPECT_FALSE(tutorial->IsAnimating());
}

TEST_F(TutorialTest, HidingTheHandStopsTheAnimationButKeepsTheTutorialOn) {
    Open(40);
    tutorial->PlayEraseTutorial(Level());
    rig.tw.Run(1.5);
    ASSERT_GT(Trail(), 2);
    handNode->SetActive(false);
    EXPECT_FALSE(tutorial->IsAnimating());
    EXPECT_TRUE(tutorial->IsTutorialOn);
    EXPECT_EQ(Trail(), 0);
    rig.tw.Step();
    EXPECT_EQ(StampedAnywhere(*rig.tw), 0);
    // Shown again, it stands still until the next release starts it.
    handNode->SetActive(true);
    const Vec2 stood = Hand();
    rig.tw.Run(0.5);
    EXPECT_TRUE(Near(Hand(), {stood.x, stood.y}, 0.01f));
    rig.Down({0, 450});
    rig.Up();
    EXPECT_TRUE(tutorial->IsAnimating());
    EXPECT_TRUE(Near(Hand(), {-200, 0}, 0.5f));
}

TEST_F(TutorialTest, HidingTheWholeScreenStopsTheHandToo) {
    Open(40);
    tutorial->PlayEraseTutorial(Level());
    rig.tw.Run(1.5);
    engine::Node* screen = handNode->Parent();
    screen->SetActive(false);
    EXPECT_FALSE(tutorial->IsAnimating());
    EXPECT_TRUE(tutorial->IsTutorialOn);
    EXPECT_EQ(Trail(), 0);
    screen->SetActive(true);
    rig.tw.Run(0.5);
    EXPECT_FALSE(tutorial->IsAnimating());
}

TEST_F(TutorialTest, ALevelDestroyedBehindTheGameplayControllersBackIsNotResumedOn) {
    Open(40);
    tutorial->PlayEraseTutorial(Level());
    rig.tw.Run(0.5);
    handNode->SetActive(false);  // paused, as under a finger
    Level()->GetNode().Destroy();
    rig.tw.Step();
    rig.log.Clear();
    tutorial->ResumeTutorial();
    EXPECT_TRUE(rig.log.HasContaining("the level is gone"));
    EXPECT_FALSE(tutorial->IsAnimating());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(tutorial->IsTutorialOn);
    rig.tw.Run(0.5);
    EXPECT_FALSE(tutorial->IsAnimating());
}

TEST_F(TutorialTest, ALevelThatCannotBeDemonstratedGetsALogLineAndNoHand) {
    struct Case {
        const char* name;
        int level;
        Demo demo;
        bool withLevel = true;
    };
    const Case cases[] = {
        {"erase without checkpoints", 44, Demo::Erase},
        {"draw without a hint line", 45, Demo::Draw},
        {"scan without find items", 46, Demo::Scan},
        {"move without a WinPoint", 47, Demo::Move},
        {"scan on an erase level", 40, Demo::Scan},
        {"move on a draw level", 41, Demo::Move},
        {"erase on a scan level", 42, Demo::Erase},
        {"draw on a move level", 43, Demo::Draw},
        {"erase without a level", 40, Demo::Erase, false},
        {"hint without a button", 40, Demo::Hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.level);
        // A demonstration already running goes too.
        tutorial->PlayHintTutorial(button);
        ASSERT_TRUE(tutorial->IsAnimating());
        rig.log.Clear();
        Play(*tutorial, c.demo, c.withLevel ? Level() : nullptr, nullptr);
        EXPECT_EQ(rig.log.CountContaining("no demonstration"), 1) << rig.log.Text();
        EXPECT_FALSE(Shown());
        EXPECT_FALSE(tutorial->IsAnimating());
        rig.tw.Run(0.5);
        EXPECT_FALSE(Shown());
    }
}

TEST_F(TutorialTest, ResumingOnAFindItemLevelShowsTheHandStill) {
    Open(40);
    tutorial->PlayEraseTutorial(Level());
    handNode->SetActive(false);
    rig.Gameplay().NoSexyLevelOrder.assign(20, 1);
    rig.Gameplay().SexyLevelOrder.assign(20, 1);
    ASSERT_TRUE(rig.Open(1, GameplayType::FindItem));
    ASSERT_EQ(Level()->levelType, LevelType::FindItem);
    tutorial->ResumeTutorial();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(tutorial->IsAnimating());
    EXPECT_NEAR(image->Alpha(), 1, 1e-3);
}

// --- the developer frame ----------------------------------------------------------------------

class FrameTutorialTest : public ::testing::Test {
  protected:
    void Load(int level, bool tutorial = true) {
        RegisterGameComponents();
        ASSERT_TRUE(LoadLevelFrame(*tw, level, GameplayType::Endless, tutorial));
        tw.Step();
        frame = FindLevelFrame(*tw);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->TutorialHand, nullptr);
        hand = frame->TutorialHand;
        GameplayControl::Ins->Win += [this] { ++wins; };
    }
    engine::Input& Input() { return tw->Service<engine::Input>(); }
    void Tap(Vec2 p) {
        Input().PointerDown(0, p);
        tw.Step();
        Input().PointerUp(0, p);
        tw.Step();
    }
    void Press(engine::Button* button) { Tap(CanvasAt(button->GetNode())); }
    // Touches along the stroke in frames of at most 16 canvas units.
    void Play(const testing_support::Stroke& stroke) {
        Input().PointerDown(0, stroke.front());
        tw.Step();
        for (size_t i = 1; i < stroke.size(); ++i) {
            const Vec2 from = stroke[i - 1], to = stroke[i];
            const int steps =
                std::max(1, static_cast<int>(std::ceil(Vec2::Distance(from, to) / 16)));
            for (int k = 1; k <= steps; ++k) {
                Input().PointerMove(0, from + (to - from) * (static_cast<float>(k) / steps));
                tw.Step();
            }
        }
        Input().PointerUp(0, stroke.back());
        tw.Step();
    }
    bool Shown() const { return hand->HandNode()->ActiveInTree(); }
    BaseLevelControl* Level() const { return GameplayControl::Ins->curLevel; }

    testing_support::TestWorld tw;
    engine::LogCapture log;
    DevLevelFrame* frame = nullptr;
    TutorialControl* hand = nullptr;
    int wins = 0;
};

TEST_F(FrameTutorialTest, WithoutTheFlagTheHandStaysAway) {
    Load(2, false);
    EXPECT_FALSE(Shown());
    Tap({0, 300});
    tw.Run(1);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hand->IsTutorialOn);
}

TEST_F(FrameTutorialTest, LevelTwoSweepsUntilWonThenStops) {
    Load(2);
    tw.Run(2);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hand->IsAnimating());
    EXPECT_GT(UserControl::Ins->EraseLine->PositionCount(), 2);
    // A touch pauses it (and rubs out its trail), a release starts it again.
    Tap({0, 300});
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hand->IsAnimating());

    const auto strokes = testing_support::SolveFromTemplate(*Level());
    ASSERT_EQ(strokes.size(), 1u);
    Play(strokes[0]);
    ASSERT_EQ(wins, 1);
    EXPECT_TRUE(log.Has("StopTutorial"));
    EXPECT_FALSE(hand->IsTutorialOn);
    EXPECT_FALSE(Shown());
    tw.Run(1);
    EXPECT_FALSE(Shown());

    // Again: the level opens anew with its demonstration.
    Press(frame->ReplayButton);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hand->IsAnimating());
}

TEST_F(FrameTutorialTest, LevelThreePointsAtTheHintButtonUntilItIsPressed) {
    Load(2);
    Press(frame->NextButton);
    ASSERT_EQ(GameplayControl::Ins->curLevelIndex, 3);
    EXPECT_TRUE(Shown());
    const Vec2 button = CanvasAt(frame->HintButton->GetNode());
    // Beside the button, at its height, pointing at it.
    const Vec2 tip = CanvasAt(*hand->HandNode());
    EXPECT_GT(tip.x, button.x + frame->HintButton->GetNode().RectSize().x / 2);
    EXPECT_NEAR(tip.y, button.y, frame->HintButton->GetNode().RectSize().y / 2);
    // A touch on the level leaves it pointing.
    Tap({0, 300});
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hand->IsAnimating());

    auto* draw = dynamic_cast<DrawLevelControl*>(Level());
    ASSERT_NE(draw, nullptr);
    ASSERT_FALSE(draw->Hint->ActiveSelf());
    log.Clear();
    Press(frame->HintButton);
    EXPECT_TRUE(log.Has("StopTutorial"));
    EXPECT_FALSE(hand->IsTutorialOn);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(draw->Hint->ActiveSelf());

    // Back to level 2: its sweep starts again.
    Press(frame->PrevButton);
    ASSERT_EQ(GameplayControl::Ins->curLevelIndex, 2);
    EXPECT_TRUE(Shown());
    EXPECT_NEAR(hand->HandNode()->LocalEuler().z, 0, 1e-3);
}

TEST_F(FrameTutorialTest, ADrawLevelIsTracedAndALevelChangeBringsTheHandHome) {
    Load(9);
    auto* draw = dynamic_cast<DrawLevelControl*>(Level());
    ASSERT_NE(draw, nullptr);
    const auto strokes = testing_support::SolveFromTemplate(*draw);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hand->IsAnimating());
    EXPECT_NEAR(Vec2::Distance(CanvasAt(*hand->HandNode()), strokes[0].front()), 0, 1);

    // Even a hand that something moved into the level comes back under the frame on a change,
    // and survives the old level.
    const engine::Ref<TutorialControl> alive(hand);
    hand->HandNode()->SetParent(&Level()->GetNode());
    Press(frame->ReplayButton);
    tw.Step();
    ASSERT_TRUE(alive);
    EXPECT_EQ(hand->HandNode()->Parent(), &frame->GetNode());
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hand->IsAnimating());
}

TEST_F(FrameTutorialTest, ALevelChangeThatFailsOnAWonLevelKeepsTheHandAwayAndTheCheckMark) {
    Load(1);
    GameplayControl::Ins->CheatWin();
    ASSERT_EQ(wins, 1);
    EXPECT_FALSE(Shown());
    // There is no level before the first: the won level stays.
    Press(frame->PrevButton);
    ASSERT_EQ(GameplayControl::Ins->curLevelIndex, 1);
    ASSERT_TRUE(GameplayControl::Ins->IsWin);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hand->IsAnimating());
    EXPECT_TRUE(frame->CheckIcon->ActiveSelf());
    tw.Run(1);
    EXPECT_FALSE(Shown());
}

TEST_F(FrameTutorialTest, TheFrameGoesOnWithoutAHandThatWasDestroyed) {
    Load(2);
    tw.Run(1);
    hand->HandNode()->Destroy();
    tw.Step();
    // Every use of the hand: a touch, a level change, the hint on level 3, a win.
    Tap({0, 300});
    Press(frame->NextButton);
    ASSERT_EQ(GameplayControl::Ins->curLevelIndex, 3);
    Press(frame->HintButton);
    GameplayControl::Ins->CheatWin();
    EXPECT_EQ(wins, 1);
    Press(frame->ReplayButton);
    tw.Run(1);
    EXPECT_EQ(GameplayControl::Ins->curLevelIndex, 3);
    EXPECT_FALSE(GameplayControl::Ins->IsWin);
}

}  // namespace
