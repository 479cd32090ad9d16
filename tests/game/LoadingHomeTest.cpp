// The loading screen and the home screen, in the whole game and in a world of their own.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "gameplay/GameplayControl.h"
#include "menus/GameLogoEffect.h"
#include "menus/HeartBeatEffect.h"
#include "menus/HomePanelControl.h"
#include "menus/LoadingPanelControl.h"
#include "menus/LuckySpinControl.h"
#include "menus/SelectLevelPanelControl.h"
#include "menus/SettingPopupControl.h"
#include "support/LevelTotals.h"
#include "support/ScreenRig.h"
#include "support/TestWorld.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

using testing_support::ScreenRig;
using testing_support::TestWorld;

using testing_support::ResetGuards;
using testing_support::TimesOpened;

namespace {

// The whole game past its loading screen, on saved data the test chose.
class HomeTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGuards(); }
    void TearDown() override { ResetGuards(); }

    void Start(int curLevel = 1, int curPlaying = 1, int lamps = 50) {
        engine::PrefStore& prefs = rig.tw->Prefs();
        prefs.SetInt("isFirst", 1);
        prefs.SetInt("CurLevel", curLevel);
        prefs.SetInt("CurPlayingLevel", curPlaying);
        prefs.SetInt("Lamp", lamps);
        rig.Boot();
        rig.ReachHome();
        home = rig.Screen<HomePanelControl>("HomePanel");
        ASSERT_TRUE(home) << "the loading screen hands over to the home screen";
        ASSERT_TRUE(rig.IsShown("HomePanel"));
    }
    float Offset() const { return home->Anim->Offset(); }

    ScreenRig rig{false};
    HomePanelControl* home = nullptr;
};

TEST(LoadingPanelTest, BarFillsForThreeSecondsThenUncoversTheHomeScreen) {
    ResetGuards();
    ScreenRig rig;  // the data store reads everything in the first frame
    auto* loading = rig.Screen<LoadingPanelControl>("LoadingPanel");
    ASSERT_TRUE(loading);
    ASSERT_TRUE(DynamicDataControl::Ins->IsLoaded);
    ASSERT_TRUE(loading->LoadingBarFill);
    EXPECT_FLOAT_EQ(loading->LoadingBarFill->FillAmount(), 0);

    rig.tw.Run(1.5);
    EXPECT_NEAR(loading->LoadingBarFill->FillAmount(), 0.5f, 0.02f);
    rig.tw.Run(1.45);
    EXPECT_LT(loading->LoadingBarFill->FillAmount(), 1);
    EXPECT_FALSE(rig.Screen("HomePanel")) << "nothing is opened before the bar is full";

    rig.tw.Run(0.1);
    EXPECT_FLOAT_EQ(loading->LoadingBarFill->FillAmount(), 1);
    ASSERT_TRUE(rig.IsShown("HomePanel"));
    EXPECT_TRUE(rig.IsShown("LoadingPanel")) << "it slides away over the home screen";
    EXPECT_LT(rig.Screen("HomePanel")->GetNode().SiblingIndex(), loading->GetNode().SiblingIndex());
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);

    rig.tw.Run(0.2);
    EXPECT_GT(loading->Anim->Offset(), 0);
    EXPECT_LT(loading->Anim->Offset(), 1280);
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);
    rig.tw.Run(0.35);
    EXPECT_FALSE(rig.IsShown("LoadingPanel"));
    EXPECT_TRUE(rig.IsShown("HomePanel"));
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    EXPECT_EQ(rig.Screen<HomePanelControl>("HomePanel")->Anim->Offset(), 0);
}

// A data store that appears late, or stays unloaded, holds the bar at 0; the three seconds
// start only when it has read everything.
TEST(LoadingPanelTest, FillWaitsForTheDataStoreHoweverLongItTakes) {
    ResetGuards();
    RegisterGameComponents();
    TestWorld tw;
    engine::Node* canvas = tw->CreateNode("Canvas");
    canvas->Layout().sizeDelta = {1080, 1920};
    auto* manager = canvas->AddComponent<CanvasManager>();
    auto* loading = dynamic_cast<LoadingPanelControl*>(
        manager->OpenUI("LoadingPanel", {}, CanvasManager::kOnTop));
    ASSERT_TRUE(loading);
    tw.Run(2);
    EXPECT_EQ(loading->LoadingBarFill->FillAmount(), 0);

    auto* data = tw->CreateNode("DynamicDataControl")->AddComponent<DynamicDataControl>();
    data->opensLoadingScreen = false;
    data->IsLoaded = false;
    data->SetEnabled(false);  // exists, but has not read anything yet
    tw.Run(2);
    EXPECT_EQ(loading->LoadingBarFill->FillAmount(), 0);

    data->SetEnabled(true);  // reads the store on its first frame
    tw.Step();
    ASSERT_TRUE(data->IsLoaded);
    tw.Run(2.9);
    EXPECT_LT(loading->LoadingBarFill->FillAmount(), 1);
    EXPECT_FALSE(manager->LoadedUI.contains("HomePanel"));
    tw.Run(0.15);
    EXPECT_TRUE(manager->LoadedUI.contains("HomePanel"));
    ResetGuards();
}

TEST_F(HomeTest, LabelShowsTheReachedLevelAndTheCounterTheLamps) {
    // Replaying level 3 after reaching 7: the label still tells how far the player has come.
    Start(7, 3, 80);
    ASSERT_TRUE(home->LevelText && home->lampFrame && home->lampFrame->countText);
    const std::string total = "/" + std::to_string(testing_support::ReadLevelTotals().endless);
    EXPECT_EQ(home->LevelText->GetText(), "7" + total);
    EXPECT_EQ(home->lampFrame->countText->GetText(), "80");

    // Back from a screen that covered it: refreshed, in place, without a slide of its own.
    DynamicDataControl::Ins->SetCurLevel(9);
    DynamicDataControl::Ins->SetLamp(95);
    rig.Canvas().OpenUI("HomePanel", {0}, 0);
    EXPECT_EQ(home->LevelText->GetText(), "9" + total);
    EXPECT_EQ(home->lampFrame->countText->GetText(), "95");
    EXPECT_FALSE(HomePanelControl::IsAnimRuning);
    rig.tw.Run(0.2);
    EXPECT_EQ(Offset(), 0);
}

// What each button opens, and with which arguments.
TEST(HomeButtonsTest, EachOpensItsScreen) {
    struct Case {
        const char* screen;
        std::function<engine::Button*(HomePanelControl&)> button;
        // Beneath the home (it slides away) or above it.
        bool beneath;
    };
    const Case cases[] = {
        {"SettingPopup", [](HomePanelControl& h) { return h.SettingButton; }, false},
        {"DailyPopup", [](HomePanelControl& h) { return h.DailyButton; }, false},
        {"LuckySpinPopup", [](HomePanelControl& h) { return h.LuckySpinButton; }, false},
        {"SelectLevelPanel", [](HomePanelControl& h) { return h.SelectLevelButton; }, false},
        {"GameplayPanel", [](HomePanelControl& h) { return h.EndlessButton; }, true},
        {"FindItemGameplayPanel", [](HomePanelControl& h) { return h.FindItemButton; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Each from a fresh home screen: a game of its own.
        ResetGuards();
        ScreenRig fresh{false};
        fresh.tw->Prefs().SetInt("CurLevel", 5);
        fresh.tw->Prefs().SetInt("CurPlayingLevel", 2);
        fresh.tw->Prefs().SetInt("FindItemCurPlayingLevel", 2);
        fresh.Boot();
        fresh.ReachHome();
        auto* h = fresh.Screen<HomePanelControl>("HomePanel");
        ASSERT_TRUE(h);
        fresh.Tap(c.button(*h));
        ASSERT_TRUE(fresh.IsShown(c.screen));
        BaseUIMenu* opened = fresh.Screen(c.screen);
        if (c.beneath) {
            EXPECT_LT(opened->GetNode().SiblingIndex(), h->GetNode().SiblingIndex());
            EXPECT_EQ(GameplayControl::Ins->curLevelIndex, 2)
                << "the level to play, not the reached one";
            fresh.tw.Run(0.6);
            EXPECT_FALSE(fresh.IsShown("HomePanel")) << "the home has slid away";
        } else if (opened->UILayer == h->UILayer) {
            EXPECT_GT(opened->GetNode().SiblingIndex(), h->GetNode().SiblingIndex());
        }
        if (auto* settings = dynamic_cast<SettingPopupControl*>(opened)) {
            EXPECT_EQ(settings->currentGameplayScene, 0);
        }
    }
    ResetGuards();
}

TEST_F(HomeTest, SlidingOutToTheEndlessScreenGuardsBothScreens) {
    Start(4, 4);
    rig.Tap(home->EndlessButton);
    auto* gameplay = rig.Screen<GameplayUIControl>("GameplayPanel");
    ASSERT_TRUE(gameplay);
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);
    EXPECT_TRUE(HomePanelControl::IsAnimRuning);

    rig.tw.Run(0.2);
    // Still on screen while it sinks: a second tap must not open the level a second time.
    rig.Tap(home->EndlessButton);
    rig.Tap(home->FindItemButton);
    EXPECT_EQ(TimesOpened(rig.Canvas(), "GameplayPanel"), 1);
    EXPECT_FALSE(rig.Screen("FindItemGameplayPanel"));
    // The top of the endless screen is uncovered by now; its buttons wait for the slide.
    ASSERT_TRUE(gameplay->SettingButton);
    rig.Tap(gameplay->SettingButton);
    EXPECT_FALSE(rig.IsShown("SettingPopup"));

    rig.tw.Run(0.3);
    EXPECT_FALSE(rig.IsShown("HomePanel"));
    EXPECT_TRUE(rig.IsShown("GameplayPanel"));
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    EXPECT_FALSE(HomePanelControl::IsAnimRuning);
    rig.Tap(gameplay->SettingButton);
    ASSERT_TRUE(rig.IsShown("SettingPopup"));
    auto* settings = rig.Screen<SettingPopupControl>("SettingPopup");
    EXPECT_EQ(settings->currentGameplayScene, 1);
    EXPECT_TRUE(settings->HomeButton->GetNode().ActiveInTree());
}

// While the level selection rises over it, the home takes no taps on what is still uncovered.
TEST_F(HomeTest, WaitsWhileTheLevelSelectionCoversIt) {
    Start();
    rig.Tap(home->SelectLevelButton);
    ASSERT_TRUE(rig.IsShown("SelectLevelPanel"));
    rig.tw.Run(0.2);
    rig.Tap(home->SettingButton);
    rig.Tap(home->SelectLevelButton);
    EXPECT_FALSE(rig.IsShown("SettingPopup"));
    EXPECT_EQ(TimesOpened(rig.Canvas(), "SelectLevelPanel"), 1);
    rig.tw.Run(0.4);
    EXPECT_FALSE(rig.IsShown("HomePanel")) << "closed by the selection once it has arrived";

    // Back again: the home lies in place beneath the leaving selection and takes taps after.
    auto* selection = rig.Screen<SelectLevelPanelControl>("SelectLevelPanel");
    rig.Tap(selection->BackButton);
    ASSERT_TRUE(rig.IsShown("HomePanel"));
    EXPECT_EQ(Offset(), 0);
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("SelectLevelPanel"));
    rig.Tap(home->SettingButton);
    EXPECT_TRUE(rig.IsShown("SettingPopup"));
}

TEST_F(HomeTest, SlidingOutToTheFindItemScreenRaisesOnlyItsGuard) {
    Start();
    rig.Tap(home->FindItemButton);
    ASSERT_TRUE(rig.IsShown("FindItemGameplayPanel"));
    EXPECT_TRUE(FindItemGameplayUIControl::IsAnimRuning);
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    rig.tw.Run(0.45);
    EXPECT_TRUE(rig.IsShown("HomePanel"));
    EXPECT_TRUE(FindItemGameplayUIControl::IsAnimRuning);
    rig.tw.Run(0.1);
    EXPECT_FALSE(rig.IsShown("HomePanel"));
    EXPECT_FALSE(FindItemGameplayUIControl::IsAnimRuning);
}

// Under a popup the home's lamp stops rocking and its buttons stop beating, where they are; when
// the popup has gone they go on from there.
TEST_F(HomeTest, IdleMotionsHoldUnderAPopupAndGoOnFromWhereTheyWere) {
    Start();
    engine::Node* logo = home->GetNode().Find("Logo");
    ASSERT_TRUE(logo);
    auto* rocking = logo->GetComponent<GameLogoEffect>();
    ASSERT_TRUE(rocking && rocking->Target);
    engine::Node* lamp = rocking->Target;
    auto* beating = home->DailyButton->GetNode().GetComponent<HeartBeatEffect>();
    ASSERT_TRUE(beating && beating->trans);
    engine::Node* daily = beating->trans;
    rig.tw.Run(0.4);

    rig.Tap(home->LuckySpinButton);
    ASSERT_TRUE(rig.IsShown("LuckySpinPopup"));
    const float held = lamp->LocalEuler().z;
    const float beat = daily->LocalScale().x;
    rig.tw.Run(1.3);
    EXPECT_FLOAT_EQ(lamp->LocalEuler().z, held);
    EXPECT_FLOAT_EQ(daily->LocalScale().x, beat);

    auto* wheel = rig.Screen<LuckySpinControl>("LuckySpinPopup");
    ASSERT_TRUE(wheel && wheel->CloseButton);
    rig.Tap(wheel->CloseButton);
    for (int frame = 0; frame < 120 && rig.IsShown("LuckySpinPopup"); ++frame) rig.tw.Step();
    ASSERT_FALSE(rig.IsShown("LuckySpinPopup"));
    rig.tw.Step();
    EXPECT_NE(lamp->LocalEuler().z, held) << "rocking again";
    EXPECT_NEAR(lamp->LocalEuler().z, held, 1.5f) << "from where it stopped";
    rig.tw.Run(0.5);
    EXPECT_NE(daily->LocalScale().x, beat);
}

TEST_F(HomeTest, SlidingInRunsItsCallbackOnceWhenArrived) {
    Start();
    home->Close();
    int arrived = 0;
    rig.Canvas().OpenUI("HomePanel", {1, [&arrived] { ++arrived; }}, CanvasManager::kOnTop);
    EXPECT_TRUE(HomePanelControl::IsAnimRuning);
    rig.tw.Run(0.25);
    EXPECT_NEAR(Offset(), 640, 40);
    rig.Tap(home->SettingButton);  // the home takes no taps while it rises
    EXPECT_FALSE(rig.IsShown("SettingPopup"));
    EXPECT_EQ(arrived, 0);
    rig.tw.Run(0.3);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(Offset(), 0);
    EXPECT_FALSE(HomePanelControl::IsAnimRuning);
    rig.tw.Run(1);
    EXPECT_EQ(arrived, 1);
}

}  // namespace
