// Find-item levels under scripted taps: what a tap finds, when the level reports its win, how
// hints pick their circle, and how the markers pop in.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SoundManager.h"
#include "engine/tween/Ease.h"
#include "gameplay/FindItemControl.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/GameplayRig.h"

using engine::Vec2;
using testing_support::CheckSpy;
using testing_support::GameplayRig;

namespace {

using FindSpy = CheckSpy<FindItemLevelControl>;

// Fixture find-item levels (see their files): 20, three items (Cup, Bell, Key) with circles and
// ticks, an item in no list and a pass box without a marker; 21, lists of uneven length.
constexpr int kFindLevel = 20;
constexpr int kUnevenLevel = 21;
constexpr Vec2 kEmptyPlace{0, 450};
constexpr auto kFoundSound = static_cast<size_t>(SoundEffect::Success);

class FindItemTouchTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(kFindLevel); }
    void Open(int number) {
        ASSERT_TRUE(rig.OpenTemplate(number, GameplayType::FindItem));
        level = rig.Level<FindSpy>();
        ASSERT_NE(level, nullptr);
    }
    engine::Node* Item(size_t i) { return &level->FindItem[i]->GetNode(); }
    engine::Node* Circle(size_t i) { return &level->FindCircle[i]->GetNode(); }
    void Tap(Vec2 p) {
        rig.Down(p);
        rig.Up();
    }
    void TapItem(size_t i) { Tap(GameplayRig::At(*Item(i))); }
    FindSpy* level = nullptr;
    GameplayRig rig;
};

TEST_F(FindItemTouchTest, ATapOnAnItemTakesItOutAndMarksItsPlace) {
    // Only the found-item sound has a clip here, so any voice playing is that one.
    auto& clips = SoundManager::Ins->sfxClips;
    const engine::AudioClipRef found = clips[kFoundSound];
    for (auto& clip : clips) clip = {};
    clips[kFoundSound] = found;
    auto playing = [] {
        int n = 0;
        for (auto* voice : SoundManager::Ins->sourcePool) n += voice->IsPlaying();
        return n;
    };

    rig.Down(GameplayRig::At(*Item(0)));
    EXPECT_FALSE(Item(0)->ActiveSelf());
    EXPECT_TRUE(Circle(0)->ActiveSelf());
    EXPECT_TRUE(level->Tick[0]->ActiveSelf());
    EXPECT_FALSE(Circle(1)->ActiveSelf());
    EXPECT_FALSE(level->Tick[1]->ActiveSelf());
    EXPECT_EQ(level->numItemFind, 1);
    EXPECT_EQ(playing(), 1);
    ASSERT_EQ(level->checks.size(), 1u);
    EXPECT_EQ(level->checks[0].IntAt(0), 0);
    // The tap is over at once: sliding on to the Bell finds nothing.
    EXPECT_FALSE(rig.User().IsTouched);
    rig.MoveTo(GameplayRig::At(*Item(1)));
    rig.Up();
    EXPECT_TRUE(Item(1)->ActiveSelf());
    EXPECT_EQ(level->checks.size(), 1u);
    EXPECT_EQ(rig.rumbles, 0);
    rig.Hold(10);
    TapItem(1);
    EXPECT_EQ(playing(), 1) << "every item found sounds";
}

TEST_F(FindItemTouchTest, ATapOnTheEmptyPictureBuzzesIfVibrationIsOnAndSendsNothing) {
    for (bool vibrate : {true, false}) {
        Open(kFindLevel);
        rig.Gameplay().IsVibrateOn = vibrate;
        rig.rumbles = 0;
        Tap(kEmptyPlace);
        EXPECT_EQ(rig.rumbles, vibrate ? 1 : 0) << vibrate;
        EXPECT_TRUE(level->checks.empty()) << vibrate;
        EXPECT_EQ(level->numItemFind, 0) << vibrate;
    }
}

TEST_F(FindItemTouchTest, TheWinIsReportedHalfASecondAfterTheLastItemThenTheLevelEnds) {
    bool pictureAtReport = false;
    rig.Gameplay().Win += [&] { pictureAtReport = level->Base->ActiveSelf(); };
    TapItem(0);
    TapItem(1);
    EXPECT_TRUE(level->answers.empty()) << "the first finds give no answer at all";
    rig.Hold(60);
    EXPECT_TRUE(level->answers.empty());
    TapItem(2);  // the tap and the release: two frames
    rig.Hold(27);
    EXPECT_EQ(rig.wins, 0);
    rig.Hold(2);
    EXPECT_EQ(rig.wins, 1);
    EXPECT_EQ(level->answers, std::vector<bool>{true});
    EXPECT_TRUE(pictureAtReport) << "the report comes before the solved picture";
    EXPECT_FALSE(level->Base->ActiveSelf());
    EXPECT_TRUE(level->Win->ActiveSelf());
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Circle(i)->ActiveSelf()) << i;
    EXPECT_EQ(rig.Data().FindItemCurLevel(), 2);
}

TEST_F(FindItemTouchTest, AHintCirclesTheFirstItemInListOrderWithoutACircle) {
    TapItem(1);
    EXPECT_TRUE(level->CanShowHint());
    rig.Gameplay().ShowHint();
    EXPECT_TRUE(Circle(0)->ActiveSelf());
    EXPECT_FALSE(Circle(2)->ActiveSelf());
    rig.Gameplay().ShowHint();
    EXPECT_TRUE(Circle(2)->ActiveSelf());
    EXPECT_FALSE(level->CanShowHint());
    rig.Gameplay().ShowHint();  // nothing is left to circle
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Circle(i)->ActiveSelf()) << i;
    EXPECT_EQ(level->numItemFind, 1);
    // A circled item still has to be found, and counts as usual.
    EXPECT_TRUE(Item(0)->ActiveSelf());
    TapItem(0);
    TapItem(2);
    EXPECT_EQ(level->numItemFind, 3);
    rig.Hold(40);
    EXPECT_EQ(rig.wins, 1);
}

TEST_F(FindItemTouchTest, AMarkerPopsInFromNothingEveryTimeItIsShown) {
    struct Case {
        const char* what;
        engine::Node* marker;
        float size;
    };
    TapItem(0);  // shows circle 0 and tick 0
    for (const Case& c :
         {Case{"the tick", level->Tick[0], 0.5f}, Case{"the circle", Circle(0), 1}}) {
        c.marker->SetActive(false);
        rig.Hold(1);
        c.marker->SetActive(true);
        EXPECT_FLOAT_EQ(c.marker->LocalScale().x, 0) << c.what;
        float largest = 0;
        for (int frame = 1; frame <= 18; ++frame) {  // 0.3 s
            rig.Hold(1);
            const float expected = c.size * engine::Evaluate(engine::Ease::OutBack, frame / 18.0f);
            EXPECT_NEAR(c.marker->LocalScale().x, expected, 1e-3)
                << c.what << " at frame " << frame;
            EXPECT_FLOAT_EQ(c.marker->LocalScale().y, c.marker->LocalScale().x) << c.what;
            largest = std::max(largest, c.marker->LocalScale().x);
        }
        EXPECT_GT(largest, c.size * 1.05f) << c.what << " overshoots a little";
        EXPECT_FLOAT_EQ(c.marker->LocalScale().x, c.size) << c.what;
        // Hidden halfway through and shown again, it starts over from nothing.
        c.marker->SetActive(false);
        c.marker->SetActive(true);
        rig.Hold(9);
        EXPECT_NEAR(c.marker->LocalScale().x,
                    c.size * engine::Evaluate(engine::Ease::OutBack, 0.5f), 1e-3)
            << c.what;
        c.marker->SetActive(false);
        rig.Hold(30);
        c.marker->SetActive(true);
        EXPECT_FLOAT_EQ(c.marker->LocalScale().x, 0) << c.what << ": a hidden marker stops growing";
    }
}

TEST_F(FindItemTouchTest, BadIdsAndUnmarkedTargetsChangeNothing) {
    TapItem(0);
    for (const engine::Args& par : {engine::Args{-1}, engine::Args{3}, engine::Args{7},
                                    engine::Args{0}, engine::Args{}, engine::Args{"Cup"}}) {
        rig.Gameplay().CheckWin(par);
    }
    Tap(GameplayRig::At(*rig.Find("Base/Items/Odd")));  // an item in no list, with Id 7
    rig.log.Clear();
    Tap(GameplayRig::At(*rig.Find("Base/Items/Stray")));  // a target without a marker
    EXPECT_TRUE(rig.log.HasContaining("FindItemControl")) << rig.log.Text();
    EXPECT_EQ(level->numItemFind, 1);
    EXPECT_TRUE(Item(1)->ActiveSelf());
    EXPECT_TRUE(Item(2)->ActiveSelf());
    EXPECT_TRUE(level->answers.empty());
    EXPECT_EQ(rig.rumbles, 0) << "a tap on a target is no miss";
    TapItem(1);
    TapItem(2);
    rig.Hold(40);
    EXPECT_EQ(rig.wins, 1) << "the level still plays to its end";
}

TEST_F(FindItemTouchTest, ALevelWithUnevenListsStillPlays) {
    rig.log.Clear();
    Open(kUnevenLevel);
    EXPECT_GE(rig.log.CountAt(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(level->CanShowHint());
    rig.Gameplay().ShowHint();
    rig.Gameplay().ShowHint();
    EXPECT_FALSE(level->CanShowHint()) << "the missing circle is no circle to show";
    TapItem(0);
    EXPECT_TRUE(level->Tick[0]->ActiveSelf());
    TapItem(1);  // no tick of its own
    rig.Hold(40);
    EXPECT_EQ(rig.wins, 1);
    EXPECT_TRUE(level->Win->ActiveSelf());
}

}  // namespace
