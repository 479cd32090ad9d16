// The endless gameplay screen in the whole game: the tutorial levels, the win on the game clock
// up to the next-level popup, its guards, the hint and reward videos, moving on, and a tutorial
// left behind without a win.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/input/InputField.h"
#include "engine/platform/PrefStore.h"
#include "game/GameplayScreenRig.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/TutorialControl.h"
#include "gameplay/UserControl.h"
#include "services/RemoteConfigManager.h"
#include "support/LevelTotals.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/NextPopupControl.h"

using testing_support::GameplayScreenRig;
using testing_support::ScreenRig;

namespace {

// The level's own hint picture, whatever its kind; null for a kind without one.
engine::Node* LevelHint(BaseLevelControl* level) {
    // A null level fails the four casts as well and gives null, so callers may pass the live level
    // without checking it first.
    if (auto* l = dynamic_cast<ScanLevelControl*>(level)) return l->Hint;
    if (auto* l = dynamic_cast<EraseLevelControl*>(level)) return l->Hint;
    if (auto* l = dynamic_cast<DrawLevelControl*>(level)) return l->Hint;
    if (auto* l = dynamic_cast<MoveLevelControl*>(level)) return l->Hint;
    return nullptr;
}

// Screen, hand and hand node are reached through pointers that stay null until Open has run, so a
// test calls Open before it uses Hand(), HandNode() or EmojisAlive(). Level(), in contrast, asks
// the shared gameplay control, and follows it to whatever level is live at the moment of the call.
class GameplayScreenTest : public GameplayScreenRig<GameplayUIControl> {
  protected:
    GameplayScreenTest() : GameplayScreenRig(UIConfig::GameplayPanel) {}

    DynamicDataControl& Data() { return *DynamicDataControl::Ins; }
    BaseLevelControl* Level() { return Gameplay().LiveLevel(); }
    TutorialControl& Hand() { return *screen->TutorialHand; }
    engine::Node& HandNode() { return *Hand().HandNode(); }
    // A level without a hint picture counts as not shown. The picture's own active flag is read,
    // not that of its parents, so the answer stays the same while the screen around it is hidden.
    bool LevelHintShown() {
        engine::Node* hint = LevelHint(Level());
        return hint && hint->ActiveSelf();
    }
    int EmojisAlive() {
        int n = 0;
        for (const engine::UIParticleEffect* e : screen->EmojiEffect) n += e->IsAlive();
        return n;
    }
    // The rewarded video that is showing ends, with or without its reward.
    void EndVideo(bool rewarded) {
        // The reward is raised before the hidden event. Leaving it out is how a test plays a video
        // closed early: the screen then hears that the video has gone, but not that it was earned.
        // The two frames afterwards give work put off to a later frame time to finish before the
        // test looks.
        if (rewarded) sdk->Rewarded.RewardReceived.Raise();
        sdk->Rewarded.Hidden.Raise();
        rig.tw.Step(2);
    }
    // Interstitials are shown whenever one is ready.
    void NoCapping() { RemoteConfigManager::Ins->fullCappingTime = 0; }
};

// What the hand is expected to do on a level. The checks below tell apart None, Hint and the rest;
// Scan, Erase, Move and Draw share the same expectations and say in the table which gesture is
// meant.
enum class Demo { None, Scan, Erase, Hint, Move, Draw };

TEST_F(GameplayScreenTest, TutorialLevelsShowTheirHintAtOnceAndTheHandDemonstrates) {
    struct Case {
        int level;
        bool hintButton;  // shown
        bool levelHint;   // shown at once
        Demo demo;
    };
    // The order matters, because one screen is reused. Level 4 comes right after the hand has
    // pointed at the hint button on 3, and level 7 right after the draw demonstration on 15, so a
    // hand, turn or hint left over from a tutorial shows up on a level that expects none.
    const Case cases[] = {
        {1, false, true, Demo::Scan}, {2, false, true, Demo::Erase}, {3, true, false, Demo::Hint},
        {4, true, false, Demo::None}, {6, false, true, Demo::Move},  {15, false, true, Demo::Draw},
        {7, true, false, Demo::None},
    };
    // Until the shipped levels reach 15, level 15 plays the draw level of template 3 here.
    if (Data().totalLevelNum < 15) Gameplay().NoSexyLevelOrder[14] = 3;
    // Level 4 is opened first just to get a live screen whose sprite list can be copied. The list
    // is indexed by level type further down, which is why its size is asserted before the loop.
    ASSERT_TRUE(Open(4));
    const std::vector<std::string> kindSprites = screen->GameTypeSprites;
    ASSERT_EQ(kindSprites.size(), 5u);
    // One screen reopened again and again: every Init must reset what the last level left.
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ASSERT_TRUE(Open(c.level));
        // A level number that does not exist lands on level 1, so this has to hold before the rest
        // of the row means anything.
        ASSERT_EQ(Gameplay().curLevelIndex, c.level);
        BaseLevelControl* level = Level();
        ASSERT_TRUE(level);

        EXPECT_EQ(screen->LevelText->GetText(), "LEVEL " + std::to_string(c.level));
        EXPECT_EQ(screen->LevelCommentText->GetText(), level->levelComment);
        EXPECT_EQ(screen->GameTypeText->GetText(), LevelTypeName(level->levelType));
        EXPECT_EQ(screen->GameTypeIcon->Sprite(),
                  kindSprites[static_cast<size_t>(level->levelType)]);

        EXPECT_EQ(Shown(screen->HintButton), c.hintButton);
        EXPECT_EQ(LevelHintShown(), c.levelHint);
        EXPECT_FALSE(Shown(screen->CheckIcon));
        // Three separate facts have to agree: the hand is visible including its parents, the
        // tutorial is flagged as on, and a motion is really running. A hand that is visible but
        // idle, or animating while hidden, fails one of them.
        EXPECT_EQ(HandNode().ActiveInTree(), c.demo != Demo::None);
        EXPECT_EQ(Hand().IsTutorialOn, c.demo != Demo::None);
        EXPECT_EQ(Hand().IsAnimating(), c.demo != Demo::None);
        if (c.demo == Demo::Hint) {
            EXPECT_FLOAT_EQ(HandNode().LocalEuler().z, TutorialControl::kHintTurn);
        }
    }
}

TEST_F(GameplayScreenTest, TheHintOnLevelThreeIsFreeAndEndsThePointing) {
    ASSERT_TRUE(Open(3));
    // With a video ready, a count of 0 shows that the screen did not ask for one. Without this
    // line the count would be 0 even if it had asked.
    sdk->rewardReady = true;
    rig.Tap(screen->HintButton);
    EXPECT_EQ(sdk->rewardShows, 0) << "no video on the hint level";
    EXPECT_TRUE(LevelHintShown());
    EXPECT_FALSE(Shown(screen->HintButton));
    EXPECT_FALSE(Hand().IsTutorialOn);
    EXPECT_FALSE(HandNode().ActiveInTree());
    EXPECT_TRUE(rig.log.Has("StopTutorial"));
}

TEST_F(GameplayScreenTest, APaidHintComesOnlyWithAWatchedVideo) {
    struct Case {
        const char* name;
        bool ready, rewarded, hinted;
    };
    // The first two rows differ just in the reward event, so the hint must depend on that event
    // and not on the video closing. In the last row no video starts, so EndVideo is skipped as
    // well.
    const Case cases[] = {
        {"watched to the end", true, true, true},
        {"closed before the reward", true, false, false},
        {"no video to show", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(4));
        // The first case leaves level 4 with its hint shown. Reopening the same level has to hide
        // it again, or the later cases would start already hinted.
        ASSERT_FALSE(LevelHintShown());
        // The count runs on through the cases, so each one compares with the value just before its
        // own tap.
        const int shows = sdk->rewardShows;
        sdk->rewardReady = c.ready;
        rig.Tap(screen->HintButton);
        EXPECT_EQ(sdk->rewardShows - shows, c.ready ? 1 : 0);
        EXPECT_EQ(LastVideoPlacement(), "hint");
        if (c.ready) EndVideo(c.rewarded);
        EXPECT_EQ(LevelHintShown(), c.hinted);
        EXPECT_EQ(Shown(screen->HintButton), !c.hinted);
        EXPECT_EQ(Data().Lamp(), 50) << "hints never cost lamps";
    }
}

TEST_F(GameplayScreenTest, AWinCelebratesThenAsksForAnInterstitialThenOpensTheNextPopup) {
    ASSERT_TRUE(Open(5));
    NoCapping();
    sdk->fullReady = true;
    Gameplay().CheatWin();

    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);
    EXPECT_FALSE(Shown(screen->HintButton));
    ASSERT_TRUE(Shown(screen->CheckIcon));
    // The check icon is already active but has no size yet: it grows from 0, passes half size by
    // 0.3 s and is at full size by 0.65 s.
    EXPECT_FLOAT_EQ(screen->CheckIcon->GetNode().LocalScale().x, 0);
    EXPECT_TRUE(screen->WinEffect->IsPlaying());
    EXPECT_EQ(EmojisAlive(), 1) << "one emoji burst, not all of them";
    ASSERT_TRUE(screen->curEmojiEffect);
    EXPECT_TRUE(screen->curEmojiEffect->IsAlive());

    // Time since the win at the checks that follow: 0.3 s, 0.3 + 0.35 = 0.65 s, then 1.4 s and
    // 1.55 s. The last two lie on either side of the 1.5 s at which the interstitial is asked for.
    rig.tw.Run(0.3);
    EXPECT_GT(screen->CheckIcon->GetNode().LocalScale().x, 0.5f);
    rig.tw.Run(0.35);
    EXPECT_NEAR(screen->CheckIcon->GetNode().LocalScale().x, 1, 1e-4);

    rig.tw.Run(0.75);  // 1.4 s after the win
    EXPECT_EQ(sdk->fullShows, 0);
    EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup));
    rig.tw.Run(0.15);
    EXPECT_EQ(sdk->fullShows, 1) << "the interstitial step starts 1.5 s after the win";
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);
    rig.tw.Run(2);
    EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup)) << "the popup waits for the advert";

    // The advert's end, not the clock, releases the guard and opens the popup; the 2 s that passed
    // before this line changed nothing.
    sdk->Interstitial.Hidden.Raise();
    rig.tw.Step(2);
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    ASSERT_TRUE(rig.IsShown(UIConfig::NextPopup));
    auto* popup = rig.Screen<NextPopupControl>(UIConfig::NextPopup);
    ASSERT_TRUE(popup && popup->brain);
    rig.tw.Run(3.1);
    // The score is not one fixed number, so a range is checked: 270 is allowed, 299 is not. The
    // label drops the fraction instead of rounding, so 280.7 would read "IQ: 280".
    EXPECT_GE(popup->brain->iq, 270);
    EXPECT_LT(popup->brain->iq, 299);
    EXPECT_EQ(popup->brain->IQText->GetText(),
              "IQ: " + std::to_string(static_cast<int>(popup->brain->iq)));
}

TEST_F(GameplayScreenTest, WithoutAnAdvertTheNextPopupOpensOneFrameAfterTheInterstitialStep) {
    ASSERT_TRUE(Open(5));
    Gameplay().CheatWin();
    // No advert was made ready in this test, so the step at 1.5 s has nothing to wait for and the
    // popup follows from the frames stepped below, with no event raised by the test.
    rig.tw.Run(1.5);
    rig.tw.Step(2);
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    EXPECT_TRUE(rig.IsShown(UIConfig::NextPopup));
}

TEST_F(GameplayScreenTest, SettingsHintAndNextWaitForTheCelebrationAndTheAdvertButRewardsDoNot) {
    ASSERT_TRUE(Open(5));
    NoCapping();
    sdk->fullReady = true;
    Gameplay().CheatWin();
    // Runs twice, so it compares with counts taken on entry. The hint and next handlers are called
    // directly instead of tapped: a win hides the hint button, so a tap would not show that the
    // handler itself refuses.
    auto triesEverything = [this](const char* when) {
        SCOPED_TRACE(when);
        const int settings = rig.log.Count("OpenUI SettingPopup");
        const int videos = sdk->rewardShows;
        rig.Tap(screen->SettingButton);
        screen->OnHintButtonClick();
        screen->OnNextButtonClick();
        EXPECT_EQ(rig.log.Count("OpenUI SettingPopup"), settings);
        EXPECT_EQ(sdk->rewardShows, videos) << "no video for a hint";
        // Still level 5, so the next handler was refused too.
        EXPECT_EQ(Gameplay().curLevelIndex, 5);
        EXPECT_FALSE(LevelHintShown());

        const int lamps = Data().Lamp();
        sdk->rewardReady = true;
        rig.Tap(screen->RewardButton);
        EXPECT_EQ(sdk->rewardShows, videos + 1);
        EndVideo(true);
        // The reward is paid while the guard is up. This is the one action here that must not look
        // at the guard, since it neither changes the level nor opens a screen.
        EXPECT_EQ(Data().Lamp(), lamps + 20);
    };
    rig.tw.Run(0.5);
    triesEverything("during the celebration");
    // At least 0.5 + 1.1 = 1.6 s after the win, past the 1.5 s step, so the advert is now on
    // screen and the guard is held by it instead of by the celebration.
    rig.tw.Run(1.1);
    ASSERT_EQ(sdk->fullShows, 1);
    triesEverything("during the advert");

    sdk->Interstitial.Hidden.Raise();
    rig.tw.Step(2);
    ASSERT_TRUE(rig.IsShown(UIConfig::NextPopup));
    screen->OnSettingButtonClick();
    EXPECT_EQ(rig.log.Count("OpenUI SettingPopup"), 1) << "free again once the popup is up";
}

TEST_F(GameplayScreenTest, EachWatchedRewardAddsTwentyAndTheCountUpStartsFromTheLastRefresh) {
    ASSERT_TRUE(Open(4));
    ASSERT_EQ(screen->lampFrame->countText->GetText(), "50");
    // Two rewards with no screen refresh between them: 50 + 20 + 20 = 90 is stored, while the
    // counter's own start value stays at 50. The running count-up therefore goes from 50 to 90 and
    // not from 70.
    for (int i = 0; i < 2; ++i) {
        sdk->rewardReady = true;
        rig.Tap(screen->RewardButton);
        EndVideo(true);
    }
    EXPECT_EQ(Data().Lamp(), 90);
    EXPECT_EQ(rig.tw->Prefs().GetInt("Lamp", 0), 90) << "stored at once";
    EXPECT_EQ(screen->lampFrame->lampCount, 50);
    bool flying = false;
    for (engine::Node* lamp : screen->lampFrame->effectPar) flying |= lamp->ActiveSelf();
    EXPECT_TRUE(flying);
    rig.tw.Run(1.1);
    EXPECT_EQ(screen->lampFrame->countText->GetText(), "90");

    // A video closed early, or none at all, gives nothing.
    sdk->rewardReady = true;
    rig.Tap(screen->RewardButton);
    EndVideo(false);
    sdk->rewardReady = false;
    rig.Tap(screen->RewardButton);
    rig.tw.Step(2);
    EXPECT_EQ(Data().Lamp(), 90);
}

TEST_F(GameplayScreenTest, NextLevelAfterTheLastGoesBackToLevelOneWithItsTutorial) {
    const int last = testing_support::ReadLevelTotals().endless;
    // With a single level, going on to level 1 would look the same as staying, so at least two are
    // needed.
    ASSERT_GE(last, 2);
    ASSERT_EQ(Data().totalLevelNum, last);
    ASSERT_TRUE(Open(last));
    Gameplay().CheatWin();
    // 1.6 s takes the win past the interstitial step. No advert is ready, so the celebration is
    // over when the next level is asked for.
    rig.tw.Run(1.6);
    // Values that differ from what a fresh game holds: the plays must go from 4 to 0, and the
    // counter, last refreshed at 50, must read 75 to prove that moving on refreshes it.
    Data().countPlay = 4;
    Data().SetLamp(75);
    screen->NextLevel();
    EXPECT_EQ(Gameplay().curLevelIndex, 1);
    EXPECT_EQ(screen->LevelText->GetText(), "LEVEL 1");
    EXPECT_EQ(Data().countPlay, 0);
    EXPECT_EQ(screen->lampFrame->countText->GetText(), "75");
    EXPECT_FALSE(Shown(screen->CheckIcon));
    EXPECT_FALSE(screen->WinEffect->IsAlive());
    EXPECT_EQ(EmojisAlive(), 0);
    EXPECT_FALSE(Shown(screen->NextButton));
    EXPECT_FALSE(Shown(screen->HintButton)) << "level 1 shows its hint at once";
    EXPECT_TRUE(LevelHintShown());
    EXPECT_TRUE(Hand().IsTutorialOn);
    EXPECT_TRUE(HandNode().ActiveInTree());
}

TEST_F(GameplayScreenTest, AWinWhileTheFindItemScreenIsShownIsNotCelebratedHere) {
    ASSERT_TRUE(Open(5));
    ShowInstead(UIConfig::FindItemGameplayPanel, 1);
    Gameplay().CheatWin();
    // Proves that the win was announced at all; without it the checks below would also pass if
    // nothing had happened.
    EXPECT_TRUE(rig.log.Has("OnWinEndless"));
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    EXPECT_FALSE(Shown(screen->CheckIcon));
    EXPECT_FALSE(screen->WinEffect->IsAlive());
    // Longer than the 1.5 s a celebration takes to reach its advert step, so a popup that was
    // merely delayed would have appeared.
    rig.tw.Run(2);
    EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup));
}

// Whichever way a tutorial level is left without a win, the demonstration must end and the hand
// must stay the screen's, or the next level would be shown a demonstration of another level.
TEST_F(GameplayScreenTest, ATutorialLeftWithoutAWinEndsAndTheHandComesHomeFromTheOldLevel) {
    // `leave` takes the player off level 15 in one of three ways, and `arrivesAt` is the level
    // that must be live afterwards.
    struct Case {
        const char* name;
        std::function<void(ScreenRig&, GameplayUIControl&)> leave;
        int arrivesAt;
    };
    const Case cases[] = {
        {"home through the settings, then played again",
         [](ScreenRig& r, GameplayUIControl&) {
             r.Canvas().CloseUI(UIConfig::GameplayPanel);
             r.tw.Step();
             r.Canvas().OpenUI(UIConfig::GameplayPanel, {4}, 99);
         },
         4},
        {"the next level", [](ScreenRig&, GameplayUIControl& s) { s.NextLevel(); }, 16},
        {"replayed", [](ScreenRig&, GameplayUIControl& s) { s.OnReplayLevelButtonClick(); }, 15},
    };
    // The order list counts from 0: index 14 is level 15, given the draw level of template 3, and
    // index 15 is level 16, given template 7. The total is raised to 20 so that going on from 15
    // reaches 16 instead of wrapping to level 1.
    Gameplay().NoSexyLevelOrder[14] = 3;
    Gameplay().NoSexyLevelOrder[15] = 7;
    Data().totalLevelNum = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(15));
        // A finger on the level and off again: the demonstration starts over.
        UserControl::Ins->PauseTutorial.Raise();
        UserControl::Ins->ResumeTutorial.Raise();
        ASSERT_TRUE(Hand().IsAnimating());
        // Where a demonstration that follows the level's own objects may take it.
        HandNode().SetParent(LevelHint(Level()));

        c.leave(rig, *screen);
        rig.tw.Step(2);
        ASSERT_TRUE(screen->TutorialHand) << "the hand went down with the old level";
        EXPECT_EQ(Gameplay().curLevelIndex, c.arrivesAt);
        EXPECT_EQ(c.arrivesAt == 15, Hand().IsTutorialOn) << "only the draw level demonstrates";
        EXPECT_EQ(HandNode().Parent(), &screen->GetNode());
        if (c.arrivesAt != 15) {
            // Resuming is what restarts a demonstration after a touch. Once the tutorial has
            // ended, the same event must leave the hand hidden and still.
            UserControl::Ins->ResumeTutorial.Raise();
            EXPECT_FALSE(HandNode().ActiveInTree()) << "no demonstration on a level it fits not";
            EXPECT_FALSE(Hand().IsAnimating());
        }
    }
}

TEST_F(GameplayScreenTest, HidingTheScreenEndsItsDemonstrationAndACelebrationInProgress) {
    ASSERT_TRUE(Open(2));
    ASSERT_TRUE(Hand().IsTutorialOn);
    rig.Canvas().CloseUI(UIConfig::GameplayPanel);
    // Checked without stepping a frame: closing the screen ends the tutorial within the call
    // itself.
    EXPECT_FALSE(Hand().IsTutorialOn);

    ASSERT_TRUE(Open(5));
    Gameplay().CheatWin();
    rig.tw.Run(0.5);
    rig.Canvas().CloseUI(UIConfig::GameplayPanel);
    // The guard is static and outlives the cut celebration. Left raised, it would go on blocking
    // the settings, hint and next actions when the screen is opened again.
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning) << "the guard of a cut celebration is free";
    rig.tw.Run(2);
    EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup)) << "no popup over the screen shown instead";
}

TEST_F(GameplayScreenTest, DeveloperControlsChangeTheLevelAndResetTheScreenButNotThePlays) {
    ASSERT_TRUE(Open(3));
    // A value other than 0, because NextLevel sets the plays to 0. It must still be 2 after the
    // developer's step back.
    Data().countPlay = 2;
    screen->OnPreLevelButtonClick();
    EXPECT_EQ(Gameplay().curLevelIndex, 2);
    EXPECT_TRUE(rig.log.Has("Next button click"));
    EXPECT_EQ(screen->LevelText->GetText(), "LEVEL 2");
    EXPECT_TRUE(Hand().IsTutorialOn) << "the tutorial rule applies to the new level";
    EXPECT_EQ(Data().countPlay, 2);

    screen->OnWinLevelButtonClick();
    EXPECT_TRUE(Gameplay().IsWin);
    EXPECT_TRUE(Shown(screen->CheckIcon));
    // Replayed in the middle of the celebration, before its popup. The 2 s run below passes the
    // moment at which the dropped celebration would have opened it.
    screen->OnReplayLevelButtonClick();
    EXPECT_EQ(Gameplay().curLevelIndex, 2);
    EXPECT_FALSE(Gameplay().IsWin);
    EXPECT_FALSE(Shown(screen->CheckIcon));
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning) << "the dropped celebration's guard is free";
    rig.tw.Run(2);
    EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup)) << "no popup for the level left behind";
}

// The go-to control reads a number typed by a developer; the shipped screen has no input field,
// so a bare screen carries one. A bare screen also shows that no field is required.
TEST_F(GameplayScreenTest, ABareScreenPlaysWithoutAnyOfItsPartsAndGoesToTypedLevels) {
    engine::Node* canvas = rig.tw->Find("Canvas");
    ASSERT_TRUE(canvas);
    engine::Node* node = rig.tw->CreateNode("BareGameplay", canvas);
    auto* bare = node->AddComponent<GameplayUIControl>();
    // The one field the bare screen is given, so that loaded levels have a parent. Icons, texts,
    // buttons, effects and the hand stay unset through the calls below.
    bare->LevelParent = rig.tw->CreateNode("LevelParent", node);
    bare->Init({});
    EXPECT_EQ(Gameplay().curLevelIndex, 1) << "no level number: the first level";
    // One past the last level: whatever the game's total grows to, no level has this number.
    const int missing = testing_support::ReadLevelTotals().endless + 1;
    const std::string missingTyped = std::to_string(missing);
    bare->Init({missing});
    EXPECT_EQ(Gameplay().curLevelIndex, 1) << "a level that does not exist: the first level";
    bare->Init({5});
    rig.tw.Step();
    ASSERT_EQ(Gameplay().curLevelIndex, 5);
    bare->OnSettingButtonClick();
    bare->OnHintButtonClick();
    bare->OnRewardButtonClick();
    bare->UpdateLevelUI();
    // The celebration has no icon or effects to play but must still run to its end and free the
    // guard, or the next handler below would be refused.
    Gameplay().CheatWin();
    rig.tw.Run(1.6);
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    bare->OnNextButtonClick();
    EXPECT_EQ(Gameplay().curLevelIndex, 6);
    // No input field is set yet, so this must leave the game on level 6. The step back right after
    // it then lands on 5, which would fail if the level had moved.
    bare->Golv100();
    bare->OnPreLevelButtonClick();
    EXPECT_EQ(Gameplay().curLevelIndex, 5);

    engine::Node* field = rig.tw->CreateNode("LevelInput", node);
    bare->LevelInput = field->AddComponent<engine::InputField>();
    struct Case {
        const char* typed;
        int goesTo;  // 0: stays where it is
    };
    // Spaces around the number and one leading plus are accepted. Refused are empty text, trailing
    // characters, fractions, negative or doubled signs, 0, a number too large for a 32-bit int,
    // and one past the last level. The last row points into missingTyped, which must outlive the
    // table.
    const Case cases[] = {{"7", 7},   {" 9 ", 9}, {"+3", 3},          {"", 0},
                          {"abc", 0}, {"4x", 0},  {"2.5", 0},         {"-1", 0},
                          {"+-2", 0}, {"0", 0},   {"99999999999", 0}, {missingTyped.c_str(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        // Read again for each row, because an accepted number moves the game: after "+3" the
        // refused texts must leave it on level 3.
        const int before = Gameplay().curLevelIndex;
        bare->LevelInput->SetText(c.typed);
        bare->Golv100();
        EXPECT_EQ(Gameplay().curLevelIndex, c.goesTo ? c.goesTo : before);
    }
}

}  // namespace
