// Every attempt that does not count is answered once, whatever the vibration switch says: the
// "not this" sound and a shake of the level (and a buzz when vibration is on). A rubbed picture
// never keeps the rubbing of a stroke that did not count, and a draw level may say where its line
// begins and ends.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Button.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/Renderer.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/GameplayRig.h"
#include "gameplay/MultiEraseLevelControl.h"
#include "gameplay/WrongAttemptCue.h"
#include "ui/GameplayUIControl.h"

using engine::Vec2;
using testing_support::GameplayRig;

namespace {

// Fixture levels (see their _comment).
constexpr int kEraseLevel = 1;      // checkpoints at x = -200, 0, 200 on y = 0, box ±300 x ±200
constexpr int kMultiErase = 3;      // three stages, one row each: y = 300, 0, -300
constexpr int kDrawLevel = 4;       // a line of 4 to 6 units anywhere on its area
constexpr int kDrawWithEnds = 30;   // the same, from the square at x = -400 to the one at 400
constexpr int kScanLevel = 20;      // normal mode; the target under a finger at (0, -192)
constexpr int kFindItemLevel = 20;  // find-item mode
constexpr const char* kNotThis = "sounds/not_this.wav";

int NotThisPlaying() {
    int n = 0;
    for (engine::AudioSource* voice : SoundManager::Ins->sourcePool)
        n += voice->IsPlaying() && voice->clip.path == kNotThis;
    return n;
}

bool Shaking(GameplayRig& rig) {
    auto* cue = rig.Level()->GetNode().GetComponent<WrongAttemptCue>();
    return cue && cue->IsShaking();
}

TEST(AttemptAnswerTest, EveryWrongAttemptIsHeardAndSeenOnceAndBuzzesOnlyWithVibrationOn) {
    struct Case {
        const char* what;
        int level;
        GameplayType mode;
        std::vector<Vec2> touch;  // one point: a tap
        bool eventLogged;
    };
    const std::vector<Case> cases{
        {"an erase stroke one checkpoint short",
         kEraseLevel,
         GameplayType::Endless,
         {{-260, 0}, {100, 0}},
         true},
        {"an erase stroke off the pass box",
         kEraseLevel,
         GameplayType::Endless,
         {{-400, 0}, {260, 0}},
         true},
        {"a draw stroke too short", kDrawLevel, GameplayType::Endless, {{0, 0}, {300, 0}}, true},
        {"a draw stroke leaving the area",
         kDrawLevel,
         GameplayType::Endless,
         {{0, 0}, {0, 700}},
         false},
        {"a line with both ends on one square",
         kDrawWithEnds,
         GameplayType::Endless,
         {{-400, 0}, {-400, 300}, {-150, 300}, {-380, 30}},
         false},
        {"a tap on the empty picture of a find-item level",
         kFindItemLevel,
         GameplayType::FindItem,
         {{0, 400}},
         false},
    };
    for (const bool vibration : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (vibration ? ", vibration on" : ", vibration off"));
            GameplayRig rig;
            if (rig.Gameplay().IsVibrateOn != vibration) rig.Gameplay().TurnOnOffVibrate();
            ASSERT_TRUE(rig.OpenTemplate(c.level, c.mode));
            const Vec2 rest = rig.Level()->GetNode().AnchoredPosition();
            rig.log.Clear();
            rig.Stroke(c.touch);
            EXPECT_EQ(rig.wins, 0);
            EXPECT_EQ(NotThisPlaying(), 1);
            EXPECT_TRUE(Shaking(rig));
            EXPECT_EQ(rig.rumbles, vibration ? 1 : 0);
            EXPECT_EQ(rig.analytics->analytics.size(), c.eventLogged ? 1u : 0u);
            EXPECT_LE(rig.log.Count("VibrateHere"), 1);
            // The shake is short and leaves the level exactly where it stood.
            rig.tw.Run(WrongAttemptCue::kShakeSeconds + 0.05);
            EXPECT_FALSE(Shaking(rig));
            EXPECT_EQ(rig.Level()->GetNode().AnchoredPosition(), rest);
        }
    }
}

TEST(AttemptAnswerTest, AScanLevelStaysSilentWhenItDoesNotAnswerYes) {
    GameplayRig rig;
    ASSERT_TRUE(rig.OpenTemplate(kScanLevel));
    rig.Gameplay().CheckWin({0, 0});  // a count short of the level's, answered no
    EXPECT_EQ(NotThisPlaying(), 0);
    EXPECT_FALSE(Shaking(rig));
    EXPECT_EQ(rig.rumbles, 0);
}

TEST(AttemptAnswerTest, TwoWrongAttemptsInARowShakeAroundTheSamePlace) {
    GameplayRig rig;
    ASSERT_TRUE(rig.OpenTemplate(kDrawLevel));
    const Vec2 rest = rig.Level()->GetNode().AnchoredPosition();
    rig.Stroke({{0, 0}, {0, 700}});
    rig.tw.Step(3);  // mid-shake
    rig.Stroke({{0, 0}, {0, 700}});
    rig.tw.Run(1);
    EXPECT_EQ(rig.Level()->GetNode().AnchoredPosition(), rest);
    EXPECT_EQ(rig.rumbles, 2);
}

// The erase picture's coverage at a canvas point: 0 untouched, 255 rubbed out.
int Rubbed(GameplayRig& rig, Vec2 canvas) {
    engine::RenderTarget* target =
        rig.tw->Service<engine::RenderTargets>().Find(UserControl::kEraseTextureName);
    if (!target) return -1;
    const int x = static_cast<int>((canvas.x + engine::kCanvasWidth / 2.0f) * target->Width() /
                                   engine::kCanvasWidth);
    const int y = static_cast<int>((engine::kCanvasHeight / 2.0f - canvas.y) * target->Height() /
                                   engine::kCanvasHeight);
    return target->Pixels()[(static_cast<size_t>(y) * target->Width() + x) * 4 + 3];
}

TEST(ErasePictureTest, AFailedStrokeFadesBackAndAWinningOneStays) {
    GameplayRig rig;
    ASSERT_TRUE(rig.OpenTemplate(kEraseLevel));
    rig.Stroke({{-260, 0}, {100, 0}});  // two of three
    EXPECT_GT(Rubbed(rig, {-100, 0}), 220) << "the stroke shows as it is judged, then fades";
    rig.tw.Run(UserControl::kEraseFadeBack / 2);
    const int halfway = Rubbed(rig, {-100, 0});
    EXPECT_GT(halfway, 40);
    EXPECT_LT(halfway, 215);
    rig.tw.Run(UserControl::kEraseFadeBack / 2 + 0.05);
    EXPECT_EQ(Rubbed(rig, {-100, 0}), 0) << "the cover is whole again";
    EXPECT_EQ(Rubbed(rig, {-260, 0}), 0);

    rig.Stroke({{-260, 0}, {260, 0}});
    EXPECT_EQ(rig.wins, 1);
    rig.tw.Run(1);
    EXPECT_EQ(Rubbed(rig, {-100, 0}), 255) << "a stroke that won keeps its rubbing";
    EXPECT_EQ(Rubbed(rig, {240, 0}), 255);
}

TEST(ErasePictureTest, ANewStrokeDuringTheFadeStartsFromTheTakenPicture) {
    GameplayRig rig;
    ASSERT_TRUE(rig.OpenTemplate(kEraseLevel));
    rig.Stroke({{-260, 0}, {100, 0}});
    rig.tw.Step(2);
    rig.Stroke({{-260, 100}, {-200, 100}});  // fails too, elsewhere
    rig.tw.Run(1);
    EXPECT_EQ(Rubbed(rig, {-100, 0}), 0);
    EXPECT_EQ(Rubbed(rig, {-230, 100}), 0);
}

TEST(ErasePictureTest, StagesWonStayRubbedWhenALaterStrokeFails) {
    GameplayRig rig;
    engine::Node* screen = rig.tw->CreateNode("GameplayScreen");
    auto* ui = screen->AddComponent<GameplayUIControl>();
    ui->HintButton = rig.tw->CreateNode("HintButton", screen)->AddComponent<engine::Button>();
    rig.tw.Step();
    ASSERT_TRUE(rig.OpenTemplate(kMultiErase));
    rig.Stroke({{-260, 300}, {260, 300}});  // stage 1 of 3
    ASSERT_EQ(rig.Level<MultiEraseLevelControl>()->CurLevelStep(), 1);
    // What the tutorial hand's trail takes back is only its own.
    rig.User().TakeBackUnjudgedRubbing();
    EXPECT_EQ(Rubbed(rig, {0, 300}), 255);
    rig.Stroke({{-260, 0}, {0, 0}});  // one of the second stage's two
    rig.tw.Run(1);
    EXPECT_EQ(Rubbed(rig, {0, 300}), 255) << "the won stage stays rubbed out";
    EXPECT_EQ(Rubbed(rig, {-100, 0}), 0) << "the failed stroke does not";
    EXPECT_EQ(rig.wins, 0);
}

TEST(DrawEndsTest, ALineMustRunFromOneEndAreaToTheOtherWhereTheLevelSetsThem) {
    struct Case {
        const char* what;
        int level;
        std::vector<Vec2> stroke;
        bool wins;
    };
    const std::vector<Case> cases{
        {"left square to right square", kDrawWithEnds, {{-400, 0}, {400, 0}}, true},
        {"right square to left square", kDrawWithEnds, {{400, 20}, {-400, 20}}, true},
        {"a loop from the left square back to it",
         kDrawWithEnds,
         {{-400, 0}, {-400, 300}, {-150, 300}, {-380, 30}},
         false},
        {"from off both squares to the right one", kDrawWithEnds, {{-400, 450}, {400, 0}}, false},
        {"from the left square to off both", kDrawWithEnds, {{-400, 0}, {400, 350}}, false},
        // Without end areas a line of the right length may begin and end anywhere, as ever.
        {"a loop, no end areas",
         kDrawLevel,
         {{-400, 0}, {-400, 300}, {-150, 300}, {-380, 30}},
         true},
        {"off-centre, no end areas", kDrawLevel, {{-400, 450}, {400, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameplayRig rig;
        ASSERT_TRUE(rig.OpenTemplate(c.level));
        rig.Stroke(c.stroke);
        EXPECT_EQ(rig.wins, c.wins ? 1 : 0);
        if (!c.wins) {
            EXPECT_EQ(rig.Events("level_failed_001"), 0) << "answered as a line off the area";
            EXPECT_EQ(rig.rumbles, 1);
        }
    }
}

TEST(DrawEndsTest, OneEndAreaAloneAsksForOneEndOnIt) {
    GameplayRig rig;
    ASSERT_TRUE(rig.OpenTemplate(kDrawWithEnds));
    auto* level = rig.Level<DrawLevelControl>();
    level->EndArea = nullptr;
    const Vec2 onLeft = Vec2{-400, 0} / engine::kCanvasUnitsPerWorldUnit;
    const Vec2 elsewhere = Vec2{0, 300} / engine::kCanvasUnitsPerWorldUnit;
    EXPECT_TRUE(level->LineEndsFit(onLeft, elsewhere));
    EXPECT_TRUE(level->LineEndsFit(elsewhere, onLeft));
    EXPECT_FALSE(level->LineEndsFit(elsewhere, elsewhere));
}

}  // namespace
