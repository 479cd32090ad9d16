/*
 * Plays finger strokes on erase and draw levels and checks how they are judged, answered and
 * cleaned up. The fixtures hold a rig that opens a level, turns Down, MoveTo and Up into touches,
 * and counts wins, rumbles, tutorial pauses and resumes. Erase strokes are judged by the
 * checkpoints they pass inside a box, and draw strokes by the length of their line in world units.
 * A rig lives for one test, so tests that loop over cases reset a counter or compare it with an
 * earlier value. Two tests on faulty level data do without the rig and call the level component
 * directly.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Button.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/GameplayRig.h"
#include "gameplay/MultiEraseLevelControl.h"
#include "ui/GameplayUIControl.h"

using engine::Vec2;
using testing_support::GameplayRig;
using testing_support::ScriptedLevelControl;

namespace {

// Fixture level 1: checkpoints at x = -200, 0, 200 on y = 0 inside a 600 x 400 pass box
// (x, y within ±300, ±200). Level 2: the same box, no checkpoints.
constexpr int kEraseLevel = 1;
constexpr int kEraseWithoutPoints = 2;
constexpr int kMultiErase = 3;
constexpr int kDrawLevel = 4;
// Reached by writing it into NoSexyLevelOrder[0] and opening level 1. Its ScriptedLevelControl
// records the values each check was sent, so a test can read them.
constexpr int kScriptedDraw = 8;

class EraseTouchTest : public ::testing::Test {
  protected:
    GameplayRig rig;
};

TEST_F(EraseTouchTest, StrokesAreJudgedAtRelease) {
    struct Case {
        const char* what;
        int level;
        std::vector<Vec2> stroke;
        bool wins;
    };
    // The failing strokes each break one rule. Ending at x = 100 misses the checkpoint at 200,
    // starting at x = -400 lies outside the box's edge at -300, and y = 260 is above its top at
    // 200. Going twice over -200 and 0 makes four passes but two different checkpoints, which must
    // not add up to three. Without checkpoints even a stroke outside the box wins.
    const std::vector<Case> cases{
        {"through every checkpoint", kEraseLevel, {{-260, 0}, {260, 0}}, true},
        {"one checkpoint short", kEraseLevel, {{-260, 0}, {100, 0}}, false},
        {"starting outside the pass box", kEraseLevel, {{-400, 0}, {260, 0}}, false},
        {"leaving the pass box halfway",
         kEraseLevel,
         {{-260, 0}, {-100, 0}, {-100, 260}, {260, 260}, {260, 0}},
         false},
        {"the same checkpoints twice",
         kEraseLevel,
         {{-260, 0}, {60, 0}, {-260, 0}, {60, 0}},
         false},
        {"no checkpoints to pass", kEraseWithoutPoints, {{-100, 0}, {100, 0}}, true},
        {"no checkpoints, outside the box", kEraseWithoutPoints, {{-500, 500}, {-450, 500}}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.Open(c.level)) << c.what;
        // The rig is shared by all cases, so the count of an earlier win must not carry over.
        rig.wins = 0;
        rig.Down(c.stroke.front());
        for (size_t i = 1; i < c.stroke.size(); ++i) rig.MoveTo(c.stroke[i]);
        EXPECT_EQ(rig.wins, 0) << c.what << ": nothing is judged before release";
        rig.Up();
        EXPECT_EQ(rig.wins, c.wins ? 1 : 0) << c.what;
    }
}

TEST_F(EraseTouchTest, AWinShowsTheSolutionBeforeItIsReported) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    auto* level = rig.Level<EraseLevelControl>();
    bool solutionShownAtReport = false;
    // The handler runs at the moment the win is reported, so it records what the level showed
    // then. Looking after the stroke could not tell which of the two came first.
    rig.Gameplay().Win +=
        [&] { solutionShownAtReport = level->Win->ActiveSelf() && !level->Base->ActiveSelf(); };
    rig.Stroke({{-260, 0}, {260, 0}});
    EXPECT_TRUE(solutionShownAtReport);
    EXPECT_EQ(rig.Events("level_passed001"), 1);
    EXPECT_EQ(rig.Data().CurLevel(), 2);
}

TEST_F(EraseTouchTest, AFailedStrokeBuzzesAndSwitchesTheCheckpointsBackOn) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    auto* level = rig.Level<EraseLevelControl>();
    rig.Down({-260, 0});
    rig.MoveTo({100, 0});
    int off = 0;
    // The stroke from -260 to 100 passes the checkpoints at -200 and 0, and each is switched off
    // as it counts. That is what keeps a second pass from counting again.
    for (auto* point : level->Point) off += !point->Enabled();
    EXPECT_EQ(off, 2) << "counted checkpoints stop counting during the stroke";
    rig.Up();
    for (auto* point : level->Point) EXPECT_TRUE(point->Enabled());
    EXPECT_EQ(rig.Events("level_failed_001"), 1);
    EXPECT_GE(rig.rumbles, 1);
    EXPECT_EQ(rig.wins, 0);
    // The next stroke must pass all three again, and may.
    rig.Stroke({{-260, 0}, {260, 0}});
    EXPECT_EQ(rig.wins, 1);
}

TEST_F(EraseTouchTest, AStrokeOutsideThePassAreaIsAnsweredOnce) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    // Opening the level may log too, so the log is emptied to count this stroke's entries alone.
    rig.log.Clear();
    rig.Stroke({{-400, 0}, {260, 0}});
    // The stroke is checked as passing nothing, and the level's failure is its one answer.
    EXPECT_EQ(rig.rumbles, 1);
    EXPECT_EQ(rig.log.Count("VibrateHere"), 1);
    EXPECT_EQ(rig.Events("level_failed_001"), 1);
    // The path does cross the checkpoints, but its start at x = -400 is off the box, so the number
    // sent to the check is 0. Unlike a draw stroke that leaves its area, it is still checked and
    // logs a failure event.
    EXPECT_TRUE(rig.log.Has("NumColliderHit0"));
}

TEST_F(EraseTouchTest, ATapDrawsNoLineAndPlaysNoSoundButCountsItsCheckpoint) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    // Touching down is enough to count a checkpoint: the one at x = 0 is off before the finger
    // moves or lifts.
    rig.Down({0, 0});
    EXPECT_TRUE(rig.log.Has("NumColliderHit2")) << "the pass box and the middle checkpoint";
    EXPECT_EQ(rig.User().EraseLine->PositionCount(), 2);
    EXPECT_FALSE(rig.Level<EraseLevelControl>()->Point[1]->Enabled());
    EXPECT_TRUE(rig.User().EraseEraser->ActiveSelf()) << "the eraser shows under the finger";
    rig.Up();
    EXPECT_EQ(rig.Events("level_failed_001"), 1) << "one of three is not enough";
    EXPECT_FALSE(rig.User().EraseEraser->ActiveSelf());
}

TEST_F(EraseTouchTest, TheStrokeSoundLoopsFromTheFirstMoveUntilRelease) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    rig.Down({-100, 0});
    const size_t points = static_cast<size_t>(rig.User().EraseLine->PositionCount());
    rig.MoveTo({-80, 0});
    EXPECT_GT(static_cast<size_t>(rig.User().EraseLine->PositionCount()), points);
    // The voice that plays the loop is the only one in the pool set to loop.
    engine::AudioSource* loop = nullptr;
    // Any pooled voice may carry the loop, so it is found by its state rather than by its place in
    // the pool.
    for (auto* voice : SoundManager::Ins->sourcePool)
        if (voice->loop && voice->IsPlaying()) loop = voice;
    ASSERT_NE(loop, nullptr);
    rig.Up();
    // Its voice may be taken at once by another sound (the answer to the stroke), never looping.
    EXPECT_FALSE(loop->IsPlaying() && loop->loop);
    EXPECT_EQ(rig.User().EraseLine->PositionCount(), 0);
}

TEST_F(EraseTouchTest, TheTutorialIsPausedWhileTheFingerIsDown) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    rig.Down({-100, 0});
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_EQ(rig.resumes, 0);
    rig.Up();
    EXPECT_EQ(rig.resumes, 1);
    EXPECT_TRUE(rig.log.Has("ResumeTutorial"));
}

TEST_F(EraseTouchTest, ATouchThatStartsOnAButtonIsIgnoredWhereverItGoes) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    // The touch begins at y = -800, far below the pass box, and then runs through all three
    // checkpoints. It would win if the touch were picked up once it left the button, so where it
    // starts decides for its whole length.
    rig.Stroke({{0, -800}, {-260, 0}, {260, 0}});
    EXPECT_EQ(rig.pauses, 0);
    EXPECT_EQ(rig.resumes, 0);
    EXPECT_EQ(rig.wins, 0);
    EXPECT_EQ(rig.Events("level_failed_001"), 0);
    EXPECT_FALSE(rig.User().EraseEraser->ActiveSelf());
}

TEST_F(EraseTouchTest, OnlyTheFirstFingerIsFollowed) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    rig.Down({-260, 0}, 0);
    rig.Input().PointerDown(1, {-400, 300});  // outside the pass box
    rig.tw.Step();
    // The second finger moves from y = 300 down to 260, above the box's top at 200 throughout.
    // Were it followed, the stroke would count as leaving the box and the first finger could not
    // win.
    for (int i = 0; i < 5; ++i) {
        rig.Input().PointerMove(1, {-400, 300 - 10.0f * i});
        rig.tw.Step();
    }
    rig.MoveTo({260, 0}, 0);
    rig.Up(0);
    EXPECT_EQ(rig.wins, 1);
}

TEST_F(EraseTouchTest, NothingIsProcessedAfterAWin) {
    ASSERT_TRUE(rig.Open(kEraseLevel));
    rig.Stroke({{-260, 0}, {260, 0}});
    ASSERT_EQ(rig.wins, 1);
    // The winning stroke has itself paused the tutorial, so later strokes are measured against
    // this value: unchanged while the level is over, one more after the next level opens.
    const int pauses = rig.pauses;
    rig.Stroke({{-260, 0}, {260, 0}});
    EXPECT_EQ(rig.pauses, pauses);
    EXPECT_EQ(rig.wins, 1);
    ASSERT_TRUE(rig.Open(kEraseLevel));
    rig.Down({-100, 0});
    EXPECT_EQ(rig.pauses, pauses + 1) << "the next level listens again";
}

// The voice that plays a stroke's loop: the only one in the pool set to loop.
engine::AudioSource* StrokeLoop() {
    for (auto* voice : SoundManager::Ins->sourcePool)
        if (voice->loop && voice->IsPlaying()) return voice;
    // Null means that no loop is playing, which ExpectStrokeGone asks for after a stroke has
    // ended.
    return nullptr;
}

// A stroke that does not end in a release: the level ends under the finger, or the platform
// takes the touch away (the window loses focus, say).
class UnfinishedStrokeTest : public ::testing::Test {
  protected:
    struct Case {
        const char* what;
        int level;
        bool erase;
    };
    // Both tests run the same steps for each kind; the flag selects which tool, line and level
    // type belong to it.
    const std::vector<Case> kinds{{"erase", kEraseLevel, true}, {"draw", kDrawLevel, false}};
    engine::Node* Tool(const Case& c) {
        return c.erase ? rig.User().EraseEraser : rig.User().DrawPen;
    }
    engine::LineRenderer* Line(const Case& c) {
        return c.erase ? rig.User().EraseLine : rig.User().DrawLine;
    }
    // Down and halfway along: the loop plays and the tool shows.
    void StartStroke(const Case& c) {
        // A fatal googletest assertion returns from the function it stands in, so it can be used
        // only where the return type is void.
        ASSERT_TRUE(rig.Open(c.level)) << c.what;
        rig.Down({-260, 0});
        rig.MoveTo({-100, 0});
        ASSERT_NE(StrokeLoop(), nullptr) << c.what;
        ASSERT_TRUE(Tool(c)->ActiveSelf()) << c.what;
    }
    void ExpectStrokeGone(const Case& c) {
        EXPECT_EQ(StrokeLoop(), nullptr) << c.what << ": the loop stops";
        EXPECT_FALSE(Tool(c)->ActiveSelf()) << c.what << ": the tool goes";
        EXPECT_EQ(Line(c)->PositionCount(), 0) << c.what << ": the line goes";
    }
    GameplayRig rig;
};

TEST_F(UnfinishedStrokeTest, ALevelEndingUnderTheFingerEndsTheStroke) {
    for (const Case& c : kinds) {
        StartStroke(c);
        // The level is won while the finger is still down, and one frame passes so that the stroke
        // can be cleared before the release.
        rig.Gameplay().CheatWin();
        rig.tw.Step();
        ExpectStrokeGone(c);
        // Zeroed here so that only the release is measured. The half stroke would fail if it were
        // judged: it has passed one of three checkpoints, or drawn 160 / 192, about 0.83 units,
        // where 3.4 are needed.
        rig.rumbles = 0;
        rig.Up();
        EXPECT_EQ(rig.rumbles, 0) << c.what << ": nothing is left to judge";
    }
}

TEST_F(UnfinishedStrokeTest, ACancelledTouchEndsTheStrokeLikeARelease) {
    for (const Case& c : kinds) {
        StartStroke(c);
        // The count runs on from the erase case to the draw case, so each compares with its own
        // starting value.
        const int resumes = rig.resumes;
        rig.Input().PointerCancel(0);
        rig.tw.Step();
        ExpectStrokeGone(c);
        EXPECT_EQ(rig.resumes, resumes + 1) << c.what;
        EXPECT_FALSE(rig.User().IsTouched) << c.what;
        if (c.erase) {
            // The half stroke had switched off the checkpoint at x = -200. A cancelled touch must
            // switch it on again, or the next stroke could no longer reach the full count.
            for (auto* point : rig.Level<EraseLevelControl>()->Point)
                EXPECT_TRUE(point->Enabled()) << "the counted checkpoints count again";
        }
    }
}

class MultiEraseTest : public ::testing::Test {
  protected:
    // The screen and its hint button are built and given a frame before the level opens, so they
    // are in place when the first stage is won.
    void SetUp() override {
        // The gameplay screen's hint button, which each new stage shows again.
        engine::Node* screen = rig.tw->CreateNode("GameplayScreen");
        engine::Node* hint = rig.tw->CreateNode("HintButton", screen);
        ui = screen->AddComponent<GameplayUIControl>();
        ui->HintButton = hint->AddComponent<engine::Button>();
        rig.tw.Step();
        ASSERT_TRUE(rig.Open(kMultiErase));
        level = rig.Level<MultiEraseLevelControl>();
        ASSERT_NE(level, nullptr);
    }
    // Runs the full width of a row inside its pass box, which wins the stage when that row is the
    // current one. The rows lie at y = 300, 0 and -300, in stage order.
    void StrokeRow(float y) { rig.Stroke({{-260, y}, {260, y}}); }
    bool Shown(engine::Node* node) { return node->ActiveSelf(); }
    GameplayRig rig;
    GameplayUIControl* ui = nullptr;
    MultiEraseLevelControl* level = nullptr;
};

// Each won stage hides its own picture, brings up the next one with its pass box and shows a small
// tick. The last stage reports the win and shows the solution instead, so three stages have two
// ticks.
TEST_F(MultiEraseTest, ThreeStagesLeaveTwoTicksAndOneWin) {
    EXPECT_TRUE(Shown(level->BaseMulti[0]));
    EXPECT_FALSE(Shown(level->BaseMulti[1]));
    EXPECT_FALSE(Shown(level->SmallTick[0]));
    EXPECT_FALSE(Shown(level->Win));

    StrokeRow(300);
    EXPECT_EQ(level->CurLevelStep(), 1);
    EXPECT_TRUE(Shown(level->SmallTick[0]));
    EXPECT_FALSE(Shown(level->BaseMulti[0]));
    EXPECT_TRUE(Shown(level->BaseMulti[1]));
    EXPECT_TRUE(Shown(level->PassBox[1]));
    EXPECT_FALSE(Shown(level->PassBox[0]));
    EXPECT_EQ(rig.wins, 0);
    // Moving on to the next stage is silent: no event is logged and the phone does not buzz, in
    // contrast to the failed stroke that follows.
    EXPECT_EQ(rig.analytics->analytics.size(), 0u) << "a finished stage is no answer";
    EXPECT_EQ(rig.rumbles, 0);

    StrokeRow(300);  // the first row's pass box is gone: this stroke is invalid
    EXPECT_EQ(level->CurLevelStep(), 1);
    EXPECT_EQ(rig.Events("level_failed_003"), 1);

    StrokeRow(0);
    EXPECT_TRUE(Shown(level->SmallTick[1]));
    EXPECT_EQ(rig.wins, 0);
    StrokeRow(-300);
    EXPECT_EQ(rig.wins, 1);
    EXPECT_TRUE(Shown(level->Win));
    for (auto* base : level->BaseMulti) EXPECT_FALSE(Shown(base));
}

TEST_F(MultiEraseTest, AFailedStrokeKeepsTheStageAndResetsOnlyItsCheckpoints) {
    StrokeRow(300);
    rig.Stroke({{-260, 0}, {0, 0}});  // one of the two
    EXPECT_EQ(level->CurLevelStep(), 1);
    // The list holds the points of all stages, so those outside the active stage are skipped here.
    for (auto* point : level->PointMulti) {
        if (point->GetNode().ActiveInTree()) {
            EXPECT_TRUE(point->Enabled());
        }
    }
    // The first stage's checkpoints were switched off when they counted and stay so.
    EXPECT_FALSE(level->PointMulti[0]->Enabled());
}

TEST_F(MultiEraseTest, EachStageBringsTheHintButtonBack) {
    level->OnUseHint();
    EXPECT_TRUE(Shown(level->HintMulti[0]));
    // Hidden by hand, as if the hint had been used up, so that the next line shows the won stage
    // bringing it back. The hint of the finished stage goes at the same time, and OnUseHint then
    // picks the one for the new stage.
    ui->HintButton->GetNode().SetActive(false);
    StrokeRow(300);
    EXPECT_TRUE(ui->HintButton->GetNode().ActiveSelf());
    EXPECT_FALSE(Shown(level->HintMulti[0]));
    level->OnUseHint();
    EXPECT_TRUE(Shown(level->HintMulti[1]));
}

// The tick reaches scale 0.7 and full opacity within 0.6 s, holds, and fades between 3 and 4 s, so
// at 3.5 s it is half gone. The tolerance of 0.05 leaves room for about three frames, since one
// frame of a one-second fade changes the opacity by 1/60, about 0.017.
TEST_F(MultiEraseTest, ATickGrowsInThenFadesOutBetweenThreeAndFourSeconds) {
    StrokeRow(300);
    engine::Node* tick = level->SmallTick[0];
    auto* image = tick->GetComponent<engine::Image>();
    EXPECT_NEAR(image->color.a, 0, 0.05);
    rig.tw.Run(0.6);
    EXPECT_NEAR(tick->LocalScale().x, 0.7, 1e-3);
    EXPECT_NEAR(image->color.a, 1, 1e-3);
    rig.tw.Run(2.9);  // 3.5 s in
    EXPECT_NEAR(image->color.a, 0.5, 0.05);
    rig.tw.Run(0.6);
    EXPECT_NEAR(image->color.a, 0, 1e-3);
}

// Stage lists that do not fit TotalLevelStep, or hold holes: logged at start, played through
// without touching what is not there.
TEST(MultiEraseLevelData, BadStageListsAreLoggedAndPlayable) {
    struct Case {
        const char* what;
        int totalSteps;
        bool holes;
        int goodStrokesToWin;
    };
    // The lists built below always have two entries. Five stages still take five good strokes
    // although three have no entry, zero stages are won by the first stroke, and a null second
    // entry still counts as a stage.
    for (const Case& c : {Case{"more stages than lists", 5, false, 5},
                          Case{"no stages", 0, false, 1}, Case{"null entries", 2, true, 2}}) {
        testing_support::TestWorld tw;
        engine::LogCapture log;
        engine::Node* root = tw->CreateNode("Level");
        auto* level = root->AddComponent<MultiEraseLevelControl>();
        level->TotalLevelStep = c.totalSteps;
        for (int s = 0; s < 2; ++s) {
            engine::Node* points = tw->CreateNode("Points", root);
            tw->CreateNode("P", points);
            const bool hole = c.holes && s == 1;
            level->PointParent.push_back(hole ? nullptr : points);
            level->BaseMulti.push_back(hole ? nullptr : tw->CreateNode("Base", root));
            // No case has a hint node, so each OnUseHint call below also meets a missing entry.
            level->HintMulti.push_back(nullptr);
        }
        level->OnLevelStart();
        EXPECT_GE(log.CountAt(engine::LogLevel::Warning), 1) << c.what;
        int answers = 0, strokes = 0;
        // A good stroke that only finishes a stage gives no answer, so the loop repeats until one
        // comes. The limit of 10 ends it if none does.
        while (answers == 0 && strokes < 10) {
            ++strokes;
            // A yes adds 1 and a no adds 100, so a total of 1 means exactly one answer and that it
            // was yes. Each stage has a single point, hence the count of 1 that is sent.
            level->CheckWin({1}, [&](bool ok) { answers += ok ? 1 : 100; });
            level->OnUseHint();
        }
        EXPECT_EQ(answers, 1) << c.what;
        EXPECT_EQ(strokes, c.goodStrokesToWin) << c.what;
    }
}

class DrawTouchTest : public ::testing::Test {
  protected:
    GameplayRig rig;
};

TEST_F(DrawTouchTest, TheLengthBandIncludesBothEnds) {
    // minLength 4, maxLength 6: the band is [3.4, 6].
    struct Case {
        float length;
        bool wins;
    };
    // Values just inside and just outside each end pin the limits: 3.4 and 6.0 win, 3.39 and 6.01
    // do not. NaN compares false with everything, so a check that only rejected lengths below or
    // above the band would let it win.
    for (const Case& c : {Case{3.4f, true}, Case{3.39f, false}, Case{6.0f, true},
                          Case{6.01f, false}, Case{5.0f, true}, Case{0.0f, false},
                          Case{std::numeric_limits<float>::quiet_NaN(), false}}) {
        // Opened afresh for each length, because a won level takes no further attempts.
        ASSERT_TRUE(rig.Open(kDrawLevel));
        rig.wins = 0;
        rig.Gameplay().CheckWin({c.length});
        EXPECT_EQ(rig.wins, c.wins ? 1 : 0) << c.length;
    }
}

TEST(DrawLevelData, ABandNoLineCanMeetIsLogged) {
    struct Case {
        float minLength, maxLength;
        bool warns;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With 4 and 3.4 the maximum meets the band's lower end, so one length still fits and nothing
    // is logged. With 10 and 5 the band is empty, and a NaN limit cannot be met by any length.
    for (const Case& c : {Case{4, 6, false}, Case{4, 3.4f, false}, Case{10, 5, true},
                          Case{nan, 15, true}, Case{0.5f, nan, true}}) {
        testing_support::TestWorld tw;
        engine::LogCapture log;
        auto* level = tw->CreateNode("Level")->AddComponent<DrawLevelControl>();
        level->minLength = c.minLength;
        level->maxLength = c.maxLength;
        level->OnLevelStart();
        EXPECT_EQ(log.CountAt(engine::LogLevel::Warning) > 0, c.warns)
            << c.minLength << " " << c.maxLength;
    }
}

TEST_F(DrawTouchTest, ADrawnLineIsJudgedByItsLength) {
    struct Case {
        float worldLength;
        bool wins;
    };
    for (const Case& c : {Case{5.0f, true}, Case{3.0f, false}, Case{4.5f, true}}) {
        ASSERT_TRUE(rig.Open(kDrawLevel));
        auto* level = rig.Level<DrawLevelControl>();
        rig.wins = 0;
        // One world unit is 192 canvas units, and half the length goes to each side of x = 0: 5.0
        // units run from -480 to 480.
        const float half = c.worldLength * 192 / 2;
        rig.Stroke({{-half, -100}, {half, -100}});
        EXPECT_EQ(rig.wins, c.wins ? 1 : 0) << c.worldLength;
        EXPECT_EQ(level->Win->ActiveSelf(), c.wins) << c.worldLength;
        EXPECT_EQ(level->Base->ActiveSelf(), !c.wins) << c.worldLength;
        EXPECT_EQ(rig.User().DrawLine->PositionCount(), 0) << "the line goes at release";
    }
}

TEST_F(DrawTouchTest, TheLevelIsSentTheLengthAsAFloat) {
    rig.Gameplay().NoSexyLevelOrder[0] = kScriptedDraw;
    ASSERT_TRUE(rig.Open(1));
    rig.Stroke({{-288, 0}, {0, 100}, {288, 0}});  // two segments, each about 1.6 units
    auto* level = rig.Level<ScriptedLevelControl>();
    ASSERT_EQ(level->checks.size(), 1u);
    ASSERT_TRUE(level->checks[0][0].Is<float>());
    const float expected = 2 * std::hypot(1.5f, 100.0f / 192);
    EXPECT_NEAR(level->checks[0][0].AsFloat(), expected, 1e-3);

    // The second length is 3.125 on its own, so measuring starts from zero with each stroke.
    rig.Stroke({{-300, 0}, {300, 0}});  // straight, 3.125 units
    ASSERT_EQ(level->checks.size(), 2u);
    EXPECT_NEAR(level->checks[1][0].AsFloat(), 600.0f / 192, 1e-3);
}

TEST_F(DrawTouchTest, AStrokeThatLeavesTheAreaOnlyBuzzes) {
    ASSERT_TRUE(rig.Open(kDrawLevel));
    rig.Down({0, 0});
    rig.MoveTo({0, 500});
    EXPECT_TRUE(rig.User().DrawPen->ActiveSelf());
    // Leaving the area once loses the stroke for good, even though it is released back on the
    // area. No length is sent to the level, so the buzz comes without a failure event.
    rig.MoveTo({0, 700});  // beyond the area's top at 600
    rig.MoveTo({0, 100});  // back on it: the stroke stays lost
    rig.Up();
    EXPECT_EQ(rig.rumbles, 1);
    EXPECT_EQ(rig.wins, 0);
    EXPECT_EQ(rig.Events("level_failed_001"), 0) << "no check, so no failure event";
    EXPECT_FALSE(rig.User().DrawPen->ActiveSelf());
    EXPECT_EQ(rig.User().DrawLine->PositionCount(), 0);
}

TEST_F(DrawTouchTest, AStrokeStartingOffTheAreaIsNeverChecked) {
    rig.Gameplay().NoSexyLevelOrder[0] = kScriptedDraw;
    ASSERT_TRUE(rig.Open(1));
    // On this level y = 500 is already above the area, though level 4's reaches 600. Moving onto
    // the area later does not make the stroke count, and the empty list of checks proves that the
    // level was not asked.
    rig.Stroke({{0, 500}, {0, 300}});  // from above its area onto it
    EXPECT_EQ(rig.Level<ScriptedLevelControl>()->checks.size(), 0u);
    EXPECT_EQ(rig.rumbles, 1);
}

}  // namespace
