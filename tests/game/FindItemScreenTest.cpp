// The find-item gameplay screen in the whole game: the tutorial popup of the first levels
// whichever way they are reached, hints paid by a video or free without an ad manager, the win
// up to the screen's own next button, and its guards.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/input/InputField.h"
#include "game/GameplayScreenRig.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "services/AdManager.h"
#include "services/RemoteConfigManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

using testing_support::GameplayScreenRig;

namespace {

// Public: the table test of the next button builds one per case.
class FindItemScreenTest : public GameplayScreenRig<FindItemGameplayUIControl> {
  public:
    FindItemScreenTest() : GameplayScreenRig(UIConfig::FindItemGameplayPanel) {}

    FindItemLevelControl* Level() {
        // Null when the live level is of another kind, so Circled needs a find-item level to be
        // open.
        return dynamic_cast<FindItemLevelControl*>(Gameplay().LiveLevel());
    }
    // Counts every opening logged so far, including the automatic one when a level is opened;
    // callers compare against an earlier count or allow for it.
    int TutorialPopups() { return rig.log.Count("OpenUI TutorialPopup"); }
    void CloseTutorialPopup() {
        if (BaseUIMenu* popup = rig.Screen(UIConfig::TutorialPopup)) popup->Close();
    }
    int Circled() {
        int n = 0;
        for (const engine::Image* circle : Level()->FindCircle) n += circle->GetNode().ActiveSelf();
        return n;
    }
    void WithoutAdManager() {
        ASSERT_TRUE(AdManager::Ins);
        // The frame stepped after this lets the destruction take effect before Ins is checked. An
        // ASSERT that fails here leaves only this helper, not the calling test.
        AdManager::Ins->GetNode().Destroy();
        rig.tw.Step();
        ASSERT_FALSE(AdManager::Ins);
    }
};

TEST_F(FindItemScreenTest, TheFirstTwoLevelsExplainTheirTaskHoweverTheyAreReached) {
    // A third find-item level, from the first template, so that a level past the tutorial
    // exists.
    DynamicDataControl::Ins->findItemTotalLevelNum = 3;
    // Levels count from 1 and these arrays from 0, so index 2 belongs to level 3.
    Gameplay().NoSexyLevelOrder[2] = 1;
    Gameplay().SexyLevelOrder[2] = 1;
    struct Case {
        const char* name;
        int from;  // 0: nothing opened before
        std::function<void(FindItemGameplayUIControl&)> move;
        int arrivesAt;
    };
    auto open = [this](int level) {
        return [this, level](FindItemGameplayUIControl&) { Open(level); };
    };
    // Next from level 3 arrives at 1 because the limit was set to 3. Replaying level 2 explains it
    // again, so the popup depends on the level reached and not on a first visit.
    const Case cases[] = {
        {"opened on 1", 0, open(1), 1},
        {"opened on 2", 0, open(2), 2},
        {"opened on 3", 0, open(3), 3},
        {"next from 1", 1, [](FindItemGameplayUIControl& s) { s.NextLevel(); }, 2},
        {"next from 2", 2, [](FindItemGameplayUIControl& s) { s.NextLevel(); }, 3},
        {"next from the last", 3, [](FindItemGameplayUIControl& s) { s.NextLevel(); }, 1},
        {"replay of 2", 2, [](FindItemGameplayUIControl& s) { s.OnReplayLevelButtonClick(); }, 2},
        {"replay of 3", 3, [](FindItemGameplayUIControl& s) { s.OnReplayLevelButtonClick(); }, 3},
        {"back from 3", 3, [](FindItemGameplayUIControl& s) { s.OnPreLevelButtonClick(); }, 2},
        {"go to 1", 3,
         [](FindItemGameplayUIControl& s) {
             s.LevelInput->SetText("1");
             s.Golv100();
         },
         1},
    };
    // A level is opened first so that the screen exists and can be given its input field.
    ASSERT_TRUE(Open(3));
    // The shipped screen has no developer field for the go-to control.
    screen->LevelInput =
        rig.tw->CreateNode("LevelInput", &screen->GetNode())->AddComponent<engine::InputField>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 0 the case starts from whatever level the previous one left open.
        if (c.from) Open(c.from);
        // Closed before counting, so a popup seen after the move can only come from that move.
        CloseTutorialPopup();
        const int before = TutorialPopups();
        c.move(*screen);
        ASSERT_EQ(Gameplay().curLevelIndex, c.arrivesAt);
        EXPECT_EQ(screen->LevelText->GetText(), "LEVEL " + std::to_string(c.arrivesAt));
        EXPECT_EQ(screen->LevelCommentText->GetText(), Level()->levelComment);
        const bool explains = c.arrivesAt <= 2;
        // Exactly one opening is expected, which also catches a popup opened twice by the same
        // move.
        EXPECT_EQ(TutorialPopups() - before, explains ? 1 : 0);
        EXPECT_EQ(rig.IsShown(UIConfig::TutorialPopup), explains);
    }
}

TEST_F(FindItemScreenTest, TheInfoButtonExplainsAnyLevelButNotDuringAWin) {
    ASSERT_TRUE(Open(2));
    CloseTutorialPopup();
    rig.Tap(screen->InfoButton);
    // One opening came with level 2 itself and the second from the tap.
    EXPECT_EQ(TutorialPopups(), 2);
    EXPECT_TRUE(rig.IsShown(UIConfig::TutorialPopup));
    CloseTutorialPopup();
    // The win starts the celebration, during which the screen ignores its controls. Hint and next
    // are called directly because their buttons are hidden at this point and a tap would not test
    // the guards.
    Gameplay().CheatWin();
    rig.Tap(screen->InfoButton);
    rig.Tap(screen->SettingButton);
    screen->OnHintButtonClick();
    screen->OnNextButtonClick();
    EXPECT_EQ(TutorialPopups(), 2);
    EXPECT_EQ(rig.log.Count("OpenUI SettingPopup"), 0);
    EXPECT_EQ(sdk->rewardShows, 0);
    EXPECT_EQ(Gameplay().curLevelIndex, 2);
}

TEST_F(FindItemScreenTest, WithoutAnAdManagerEveryHintIsFreeUntilEveryItemIsCircled) {
    WithoutAdManager();
    ASSERT_TRUE(Open(1));
    CloseTutorialPopup();
    const int items = static_cast<int>(Level()->FindItem.size());
    // At least two items are needed for the loop to see the button both stay and disappear.
    ASSERT_GE(items, 2);
    for (int i = 1; i <= items; ++i) {
        SCOPED_TRACE("hint " + std::to_string(i));
        rig.Tap(screen->HintButton);
        EXPECT_EQ(Circled(), i);
        // The button goes with the last circle: with three items it is shown after hints 1 and 2
        // and hidden after 3.
        EXPECT_EQ(Shown(screen->HintButton), i < items);
    }
    EXPECT_FALSE(Gameplay().IsWin) << "circles show where, the player still finds";
}

TEST_F(FindItemScreenTest, WithAnAdManagerAHintWaitsForAWatchedVideo) {
    ASSERT_TRUE(Open(1));
    CloseTutorialPopup();
    sdk->rewardReady = true;
    rig.Tap(screen->HintButton);
    EXPECT_EQ(LastVideoPlacement(), "use_hint");
    EXPECT_EQ(Circled(), 0);
    // Hidden without RewardReceived stands for a video closed early, which must not pay out a
    // hint.
    sdk->Rewarded.Hidden.Raise();
    rig.tw.Step(2);
    EXPECT_EQ(Circled(), 0) << "closed before the reward";

    sdk->rewardReady = true;
    rig.Tap(screen->HintButton);
    // The reward arrives before the video closes, and the hint is checked only after both events
    // and two frames.
    sdk->Rewarded.RewardReceived.Raise();
    sdk->Rewarded.Hidden.Raise();
    rig.tw.Step(2);
    EXPECT_EQ(Circled(), 1);
    EXPECT_TRUE(Shown(screen->HintButton));
}

TEST(FindItemNextButtonTest, TheNextButtonComesAfterTheCelebrationAndMovesOn) {
    struct Case {
        const char* name;
        bool adManager;
        int framesAfter;  // frames after the 1.5 s until the button shows
    };
    const Case cases[] = {{"without an ad manager", false, 0}, {"with one", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh fixture, so one is built by hand. The empty TestBody is required
        // because testing::Test declares it pure virtual.
        struct Rig : FindItemScreenTest {
            void TestBody() override {}
        } t;
        // GoogleTest calls SetUp only on fixtures it creates itself, so it is called here.
        t.SetUp();
        if (!c.adManager) t.WithoutAdManager();
        ASSERT_TRUE(t.Open(1));
        t.CloseTutorialPopup();
        FindItemGameplayUIControl& s = *t.screen;
        t.Gameplay().CheatWin();
        EXPECT_TRUE(t.rig.log.Has("OnWinFindItem"));
        EXPECT_TRUE(FindItemGameplayUIControl::IsAnimRuning);
        EXPECT_TRUE(t.Shown(s.CheckIcon));
        EXPECT_FALSE(t.Shown(s.HintButton));
        EXPECT_TRUE(s.WinEffect->IsPlaying());
        ASSERT_TRUE(s.curEmojiEffect);
        // Stops just short of the 1.5 s celebration to prove the button does not come early; the
        // next 0.05 s completes it.
        t.rig.tw.Run(1.45);
        EXPECT_FALSE(t.Shown(s.NextButton));
        t.rig.tw.Run(0.05);
        // The extra frame gives the delay room to finish, so one frame is run without an ad
        // manager and two with one.
        t.rig.tw.Step(c.framesAfter + 1);
        EXPECT_TRUE(t.Shown(s.NextButton));
        EXPECT_FALSE(FindItemGameplayUIControl::IsAnimRuning);
        EXPECT_FALSE(t.rig.IsShown(UIConfig::NextPopup)) << "no next-level popup in this mode";

        // Moving on must also clear what the win left behind: the check icon, the next button and
        // both particle effects.
        t.rig.Tap(s.NextButton);
        EXPECT_EQ(t.Gameplay().curLevelIndex, 2);
        EXPECT_FALSE(t.Shown(s.NextButton));
        EXPECT_FALSE(t.Shown(s.CheckIcon));
        EXPECT_TRUE(t.Shown(s.HintButton));
        EXPECT_FALSE(s.WinEffect->IsAlive());
        EXPECT_FALSE(s.curEmojiEffect->IsAlive());
    }
}

TEST_F(FindItemScreenTest, HidingTheScreenDuringTheCelebrationFreesItsGuardForGood) {
    ASSERT_TRUE(Open(1));
    CloseTutorialPopup();
    // An interstitial would show at once if the step came.
    RemoteConfigManager::Ins->fullCappingTime = 0;
    // With a full-screen ad ready and no waiting time between ads, a leftover step of the
    // celebration would be counted in fullShows.
    sdk->fullReady = true;
    Gameplay().CheatWin();
    rig.tw.Run(0.5);
    // Closed 0.5 s into the 1.5 s celebration. The guard is static and outlives the hidden screen,
    // so if it stayed set the controls would be ignored at the next opening.
    rig.Canvas().CloseUI(UIConfig::FindItemGameplayPanel);
    EXPECT_FALSE(FindItemGameplayUIControl::IsAnimRuning);
    // Long enough to pass the moment at which the cut celebration would have ended.
    rig.tw.Run(2);
    EXPECT_EQ(sdk->fullShows, 0) << "no interstitial step for a cut celebration";
    EXPECT_FALSE(Shown(screen->NextButton));
    EXPECT_FALSE(FindItemGameplayUIControl::IsAnimRuning);
}

TEST_F(FindItemScreenTest, AWinWhileTheEndlessScreenIsShownIsNotCelebratedHere) {
    ASSERT_TRUE(Open(1));
    CloseTutorialPopup();
    // The find-item screen still exists but is no longer the one shown, so the win must start only
    // the other screen's celebration.
    ShowInstead(UIConfig::GameplayPanel, 5);
    Gameplay().CheatWin();
    EXPECT_TRUE(rig.log.Has("OnWinFindItem"));
    EXPECT_FALSE(FindItemGameplayUIControl::IsAnimRuning);
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning) << "the endless screen celebrates";
    // Past the 1.5 s after which a celebration here would have shown its next button.
    rig.tw.Run(2);
    EXPECT_FALSE(Shown(screen->NextButton));
    EXPECT_FALSE(Shown(screen->CheckIcon));
}

}  // namespace
