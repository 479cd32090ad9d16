// The next-level popup after a won endless level: its guard during the grow-in and the shrink,
// one level per press, the reward whatever the video reports, and the IQ meter.

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/core/Random.h"
#include "engine/render/Graphic.h"
#include "game/PopupRig.h"
#include "gameplay/GameplayControl.h"
#include "support/ScreenRig.h"
#include "support/TestWorld.h"
#include "ui/BrainControl.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/NextPopupControl.h"

using testing_support::ScreenRig;
using testing_support::ScriptedAdSdk;
using testing_support::TestWorld;

namespace {

// WinLevelFive has to run first in a test: it stores the popup that BoxScale, LampsFlying and
// StillOpened read, and until then the pointer is null.
class NextPopupTest : public ::testing::Test {
  protected:
    // The scripted ads go in while the members are built, so they are in place before SetUp boots
    // the game. This relies on rig being declared ahead of sdk.
    NextPopupTest() : rig(false), sdk(testing_support::ScriptAds(rig)) {}
    void SetUp() override {
        rig.Boot();
        rig.SkipLoading();
        // Both flags are static and outlive a test, so one that ended in the middle of a slide
        // could block the panels of the next.
        GameplayUIControl::IsAnimRuning = false;
        FindItemGameplayUIControl::IsAnimRuning = false;
    }

    // Level 5 won on the endless screen; the popup has just begun to grow in.
    NextPopupControl* WinLevelFive() {
        rig.Canvas().OpenUI(UIConfig::GameplayPanel, {5}, 99);
        rig.tw.Step();
        GameplayControl::Ins->CheatWin();
        rig.tw.Run(1.5);
        rig.tw.Step(2);
        popup = rig.Screen<NextPopupControl>(UIConfig::NextPopup);
        // ASSERT_TRUE can't be used in a function that returns a value, so this only records the
        // failure. Callers wrap the call in ASSERT_TRUE to stop before they use a null popup.
        EXPECT_TRUE(popup && rig.IsShown(UIConfig::NextPopup));
        return popup;
    }
    float BoxScale() { return popup->Anim->Box->LocalScale().x; }
    int Lamps() { return DynamicDataControl::Ins->Lamp(); }
    bool LampsFlying() {
        bool flying = false;
        for (engine::Node* lamp : popup->lampFrame->effectPar) flying |= lamp->ActiveSelf();
        return flying;
    }
    // Searches the manager's own list of opened popups, which tells a popup that merely hid itself
    // from one the manager closed.
    bool StillOpened() {
        const auto& opened = rig.Canvas().OpenedUI[static_cast<size_t>(UILayer::Popup)];
        return std::find(opened.begin(), opened.end(), popup) != opened.end();
    }

    ScreenRig rig;
    std::shared_ptr<ScriptedAdSdk> sdk;
    NextPopupControl* popup = nullptr;
};

TEST_F(NextPopupTest, NextWaitsForTheGrowInThenOnePressStartsExactlyOneLevel) {
    struct Case {
        const char* name;
        bool backKey;
    };
    for (const Case c : {Case{"the next button", false}, Case{"the back key", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WinLevelFive());
        // The log carries over from the first case to the second, so only the difference from this
        // count says how many loads this case caused.
        const int levelsBefore = rig.log.Count("Levels/Level6");
        EXPECT_TRUE(popup->IsAnimRuning);
        popup->NextButtonOnClick();
        popup->OnBackClick();
        rig.tw.Run(0.3);
        popup->NextButtonOnClick();
        EXPECT_TRUE(rig.IsShown(UIConfig::NextPopup));
        EXPECT_EQ(GameplayControl::Ins->curLevelIndex, 5);

        // Together with the 0.3 s above this makes 0.55 s, just past the half second of the
        // grow-in, so the guard must have lifted.
        rig.tw.Run(0.25);
        EXPECT_FALSE(popup->IsAnimRuning);
        EXPECT_NEAR(BoxScale(), 1, 1e-4);
        if (c.backKey) {
            popup->OnBackClick();
        } else {
            rig.Tap(popup->NextButton);
        }
        EXPECT_TRUE(popup->IsAnimRuning);
        // Presses both ways at 0.1, 0.2 and 0.3 s of the shrink. Any one that got through would
        // raise the count of level 6 loads above one or move the game past level 6.
        for (int i = 0; i < 3; ++i) {
            rig.tw.Run(0.1);
            popup->NextButtonOnClick();
            popup->OnBackClick();
        }
        rig.tw.Run(0.3);
        EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup));
        // The popup object stays in the manager's list, so a guard left set here would still be
        // set on that object.
        EXPECT_FALSE(popup->IsAnimRuning);
        EXPECT_TRUE(StillOpened()) << "hidden by itself, not closed through the manager";
        EXPECT_EQ(GameplayControl::Ins->curLevelIndex, 6);
        EXPECT_EQ(rig.log.Count("Levels/Level6") - levelsBefore, 1);
        EXPECT_EQ(DynamicDataControl::Ins->countPlay, 0);
        EXPECT_FALSE(GameplayUIControl::Ins->CheckIcon->GetNode().ActiveSelf());
        // Back to level 5 for the next case.
        GameplayControl::Ins->GoToLevel(5);
    }
}

TEST_F(NextPopupTest, TheRewardGivesTwentyLampsWhateverTheVideoReportsAndTheGuardSays) {
    struct Case {
        const char* name;
        bool ready;
        const char* ending;  // "reward", "hidden" or "" (nothing shows)
        bool whileClosing;
    };
    const Case cases[] = {
        {"watched, while growing in", true, "reward", false},
        {"closed early, while growing in", true, "hidden", false},
        {"nothing ready, while growing in", false, "", false},
        {"watched, while shrinking away", true, "reward", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WinLevelFive());
        if (c.whileClosing) {
            // The grow-in has to be over, or the press on Next would be ignored. The assertion
            // below would not notice, since the guard is also set while growing in.
            rig.tw.Run(0.55);
            popup->NextButtonOnClick();
        }
        ASSERT_TRUE(popup->IsAnimRuning);
        const int before = Lamps();
        sdk->rewardReady = c.ready;
        popup->RewardButtonOnClick();
        const std::string ending = c.ending;
        // A watched video raises the reward and then the hiding, one closed early only the hiding,
        // and with nothing ready neither event comes. The lamps are due in all three.
        if (ending == "reward") sdk->Rewarded.RewardReceived.Raise();
        if (ending == "reward" || ending == "hidden") sdk->Rewarded.Hidden.Raise();
        rig.tw.Step(2);
        EXPECT_EQ(Lamps(), before + 20);
        EXPECT_EQ(rig.tw->Prefs().GetInt("Lamp", 0), before + 20);
        EXPECT_TRUE(LampsFlying());
        // The lamps are credited and saved within two frames, but the label is compared only after
        // the flight has had time to end.
        rig.tw.Run(1.2);
        if (!c.whileClosing) {
            EXPECT_TRUE(rig.IsShown(UIConfig::NextPopup)) << "the popup stays";
            EXPECT_EQ(popup->lampFrame->countText->GetText(), std::to_string(before + 20));
        }
        // Three of the cases leave the popup up. WinLevelFive checks only that it is shown, so a
        // leftover one could pass for the next win.
        popup->Close();
        GameplayControl::Ins->GoToLevel(5);
    }
}

TEST_F(NextPopupTest, EveryOpeningRestartsTheMeterFromEmpty) {
    ASSERT_TRUE(WinLevelFive());
    BrainControl& brain = *popup->brain;
    EXPECT_LT(brain.BrainImage->FillAmount(), 0.05f) << "a frame or so into the fill";
    rig.tw.Run(3.1);
    // No wrong attempts means a draw from 270 to 298, and 270 of 300 is already 0.9.
    EXPECT_GE(brain.BrainImage->FillAmount(), 0.9f);
    DynamicDataControl::Ins->countPlay = 7;  // nothing in the game raises it; the band follows it
    // Opens the popup again without closing it. No frame runs before the next checks, so the reset
    // has to happen inside the opening itself.
    rig.Canvas().OpenUI(UIConfig::NextPopup, {1}, 99);
    EXPECT_FLOAT_EQ(brain.BrainImage->FillAmount(), 0);
    EXPECT_EQ(brain.IQText->GetText(), "IQ: ...");
    EXPECT_TRUE(popup->IsAnimRuning);
    EXPECT_FLOAT_EQ(BoxScale(), 0);
    rig.tw.Run(3.1);
    // Seven wrong attempts fall in the lowest band, 0 to 148. The first opening drew at least 270,
    // so a value kept from it would fail here.
    EXPECT_LT(brain.iq, 149);
    EXPECT_EQ(popup->lampFrame->countText->GetText(), std::to_string(Lamps()));
}

// --- the IQ meter on its own ------------------------------------------------------------------

class BrainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Node* node = tw->CreateNode("Brain");
        engine::Node* fill = tw->CreateNode("Fill", node);
        image = fill->AddComponent<engine::Image>();
        image->type = engine::ImageType::Filled;
        image->fillMethod = engine::FillMethod::Vertical;
        label = tw->CreateNode("IQ", node)->AddComponent<engine::Text>();
        brain = node->AddComponent<BrainControl>();
        brain->BrainImage = image;
        brain->IQText = label;
        // Comes after the image and label are assigned, so that each test starts from an empty
        // meter and the waiting label.
        brain->ResetIQ();
    }

    TestWorld tw;
    engine::LogCapture log;
    engine::Image* image = nullptr;
    engine::Text* label = nullptr;
    BrainControl* brain = nullptr;
};

TEST_F(BrainTest, EachBandOfWrongAttemptsDrawsFromItsOwnRangeLowerEndIncluded) {
    struct Case {
        int wrongCount, lowest, highestExcluded;
    };
    const Case cases[] = {{-3, 270, 299}, {0, 270, 299}, {1, 270, 299},
                          {2, 230, 269},  {3, 230, 269}, {4, 150, 229},
                          {5, 150, 229},  {6, 0, 149},   {40, 0, 149}};
    for (const Case& c : cases) {
        SCOPED_TRACE("wrongCount " + std::to_string(c.wrongCount));
        float low = 1e9f, high = -1e9f;
        // The widest band holds 149 values, so 2000 draws miss a given end about once in a million
        // runs. That makes it reasonable to expect both ends exactly.
        for (int i = 0; i < 2000; ++i) {
            brain->SetIQ(c.wrongCount);
            low = std::min(low, brain->iq);
            high = std::max(high, brain->iq);
            // iq is a float, but the cast there and back shows that only whole numbers are drawn.
            ASSERT_EQ(brain->iq, static_cast<float>(static_cast<int>(brain->iq)));
        }
        EXPECT_EQ(low, c.lowest);
        EXPECT_EQ(high, c.highestExcluded - 1);
    }
}

TEST_F(BrainTest, TheFillIsTheShareOfTheMaximumToTwoPlacesHalvesToEven) {
    struct Case {
        float iq, maxIQ, fill;
    };
    // Eighths are exact in binary and so give true halves: 1/8 is 12.5 hundredths and goes down to
    // 12, 3/8 is 37.5 and goes up to 38. 299 of 300 rounds to a full meter, 298 does not.
    const Case cases[] = {{285, 300, 0.95f}, {270, 300, 0.9f}, {298, 300, 0.99f},
                          {299, 300, 1.0f},  {0, 300, 0.0f},   {150, 200, 0.75f},
                          {1, 8, 0.12f},     {3, 8, 0.38f},    {5, 8, 0.62f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iq) + " of " + std::to_string(c.maxIQ));
        EXPECT_FLOAT_EQ(BrainControl::FillFor(c.iq, c.maxIQ), c.fill);
    }
}

TEST_F(BrainTest, IQ285FillsTheMeterTo95InThreeSecondsWhileItsLabelIsTypedIn) {
    // A seed whose first draw from the top band is 285.
    uint64_t seed = 0;
    // Zero stands for "not found", so the search starts at 1. The Range call must match the one
    // SetIQ makes for the top band, or the seed found is of no use.
    for (uint64_t s = 1; s < 100000 && !seed; ++s) {
        engine::Random r(s);
        if (r.Range(270, 299) == 285) seed = s;
    }
    ASSERT_NE(seed, 0u);
    // Seeded right before SetIQ, so that no other draw uses up the 285.
    tw->GetRandom().Seed(seed);
    brain->SetIQ(0);
    ASSERT_EQ(brain->iq, 285);
    EXPECT_TRUE(log.Has("iq = 0.95"));
    EXPECT_FLOAT_EQ(image->FillAmount(), 0);
    EXPECT_EQ(label->GetText(), "IQ: ...");

    tw.Run(1.5);
    EXPECT_GT(image->FillAmount(), 0.3f);
    EXPECT_LT(image->FillAmount(), 0.95f);
    // rfind from position 0 is a test for the beginning. Old and new label share "IQ: ", so typing
    // over never disturbs it.
    EXPECT_EQ(label->GetText().rfind("IQ: ", 0), 0u) << label->GetText();
    EXPECT_NE(label->GetText(), "IQ: 285");

    tw.Run(1.55);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.95f);
    EXPECT_EQ(label->GetText(), "IQ: 285");
}

TEST_F(BrainTest, EmptyingTheMeterStopsAFillStillRunning) {
    brain->SetIQ(0);
    tw.Run(1);
    brain->ResetIQ();
    // The fill had two of its three seconds left, so a tween that survived the reset would have
    // refilled the meter by now.
    tw.Run(3);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0);
    EXPECT_EQ(label->GetText(), "IQ: ...");
}

TEST_F(BrainTest, AMaximumThatCannotFillAMeterFallsBackTo300) {
    // Dividing by this maximum would give no usable share. With 300 in its place, the draw of 270
    // to 298 lands between 0.9 and 0.99.
    brain->maxIQ = 0;
    brain->SetIQ(0);
    EXPECT_TRUE(log.HasContaining("maxIQ"));
    tw.Run(3.1);
    EXPECT_GE(image->FillAmount(), 0.9f);
    EXPECT_LE(image->FillAmount(), 1.0f);
}

TEST(BrainLabelTest, TheNewLabelReplacesTheOldOneCharacterByCharacter) {
    struct Case {
        const char *from, *to;
        float progress;
        const char* shown;
    };
    // At 0.75 of seven characters, 5.25 rounds down to five: "IQ: 2" and then the old label from
    // its sixth character on. A longer old label leaves no tail at the end, and a brain counts as
    // one character despite its four bytes.
    const Case cases[] = {
        {"IQ: ...", "IQ: 285", 0, "IQ: ..."}, {"IQ: ...", "IQ: 285", 0.75f, "IQ: 2.."},
        {"IQ: ...", "IQ: 285", 1, "IQ: 285"}, {"IQ: ...", "IQ: 42", 1, "IQ: 42"},
        {"IQ: ...", "IQ: 42", 0, "IQ: ..."},  {"", "IQ: 7", 0.6f, "IQ:"},
        {"🧠🧠", "ab", 0.5f, "a🧠"},    {"ab", "🧠🧠🧠", 1, "🧠🧠🧠"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " at " + std::to_string(c.progress));
        EXPECT_EQ(BrainControl::TypedOver(c.from, c.to, c.progress), c.shown);
    }
}

}  // namespace
