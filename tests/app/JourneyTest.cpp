// A first-time player's journey through the whole game, headless, on a fresh data directory:
// loading, home, the first levels with their tutorial hand, the win celebration and the
// next-level popup, settings and the way home, the daily reward, the lucky wheel, the level
// grid, the find-item mode and the rate popup after level 4. Every step is a tap or a touch
// on the real screens, as a player would make it.

#include <string>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/PrefStore.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "gameplay/TutorialControl.h"
#include "menus/DailyItem.h"
#include "menus/DailyPopupControl.h"
#include "menus/HomePanelControl.h"
#include "menus/LoadingPanelControl.h"
#include "menus/LuckySpinControl.h"
#include "menus/SelectLevelItem.h"
#include "menus/SelectLevelPanelControl.h"
#include "menus/SettingPopupControl.h"
#include "menus/TutorialPanelControl.h"
#include "menus/stackSpin.h"
#include "support/JourneyRig.h"
#include "ui/BrainControl.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/NextPopupControl.h"

using testing_support::JourneyRig;
using testing_support::TempDir;

namespace {

class JourneyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.UsePrefs(engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName));
        rig.tw.SetLocalNow(2026, 12, 23, 10);
        rig.Boot();
    }
    engine::PrefStore& Prefs() { return rig.tw->Prefs(); }
    DynamicDataControl& Data() { return rig.Data(); }
    GameplayControl& Gameplay() { return rig.Gameplay(); }
    HomePanelControl& Home() { return rig.Home(); }
    std::string Total() { return rig.Total(); }
    void Live(double seconds) { rig.Live(seconds); }
    void Tap(const engine::Component* c) { rig.Press(c); }

    TempDir dir;
    JourneyRig rig;
};

TEST_F(JourneyTest, FirstRunFromLoadingToTheRatePopup) {
    // Loading: the bar fills in 3 s once the data is loaded, then uncovers the home screen.
    auto* loading = rig.Screen<LoadingPanelControl>(UIConfig::LoadingPanel);
    ASSERT_TRUE(loading);
    Live(1.5);
    EXPECT_NEAR(loading->LoadingBarFill->FillAmount(), 0.5f, 0.05f);
    EXPECT_FALSE(rig.IsShown(UIConfig::HomePanel));
    Live(1.6);
    ASSERT_TRUE(rig.IsShown(UIConfig::HomePanel)) << "opened beneath the loading screen at 3 s";
    Live(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::LoadingPanel)) << "slid away";
    // The first open of a run brings an app-open advert over it; it closes by itself here.
    EXPECT_TRUE(rig.LiveUntil([&] { return !rig.AdShowing(); }, 8));

    // Home: reached level 1 of all, and the first run's 50 lamps.
    EXPECT_EQ(Home().LevelText->GetText(), "1/" + Total());
    EXPECT_EQ(Home().lampFrame->countText->GetText(), "50");

    // The endless button opens level 1 with the scan demonstration.
    Tap(Home().EndlessButton);
    Live(0.6);
    auto* gameplay = rig.Screen<GameplayUIControl>(UIConfig::GameplayPanel);
    ASSERT_TRUE(gameplay);
    EXPECT_TRUE(rig.IsShown(UIConfig::GameplayPanel));
    EXPECT_FALSE(rig.IsShown(UIConfig::HomePanel));
    EXPECT_EQ(Gameplay().curLevelIndex, 1);
    EXPECT_EQ(Gameplay().curLevelType, LevelType::Scan);
    ASSERT_TRUE(gameplay->TutorialHand);
    EXPECT_TRUE(gameplay->TutorialHand->IsTutorialOn);
    EXPECT_TRUE(gameplay->TutorialHand->HandNode()->ActiveInTree());

    // Won by touches: check mark, confetti, an emoji burst; 1.5 s later the interstitial step
    // and then the popup with a first-band IQ.
    rig.WinCurrentLevel();
    Live(0.1);
    EXPECT_TRUE(gameplay->CheckIcon->GetNode().ActiveInTree());
    EXPECT_TRUE(gameplay->WinEffect->IsAlive());
    ASSERT_TRUE(gameplay->curEmojiEffect);
    EXPECT_TRUE(gameplay->curEmojiEffect->IsAlive());
    EXPECT_FALSE(gameplay->TutorialHand->HandNode()->ActiveInTree());
    Live(1.2);
    EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup)) << "not before 1.5 s";
    NextPopupControl* next = rig.WaitForNextPopup();
    ASSERT_TRUE(next);
    EXPECT_EQ(rig.analytics->Analytics("level_passed001"), 1);
    Live(3.1);
    const std::string iq = next->brain->IQText->GetText();
    ASSERT_EQ(iq.rfind("IQ: ", 0), 0u) << iq;
    const int score = std::stoi(iq.substr(4));
    EXPECT_GE(score, 270);
    EXPECT_LT(score, 300);

    // Next opens level 2 (the erase demonstration); won too, and on to level 3.
    rig.PressNext();
    EXPECT_EQ(Gameplay().curLevelIndex, 2);
    EXPECT_TRUE(gameplay->TutorialHand->IsTutorialOn);
    rig.WinCurrentLevel();
    rig.PressNext();
    EXPECT_EQ(Gameplay().curLevelIndex, 3);

    // Settings from the gameplay screen: music and vibration off, stored; home shows "3/".
    Tap(gameplay->SettingButton);
    Live(0.6);
    auto* settings = rig.Screen<SettingPopupControl>(UIConfig::SettingPopup);
    ASSERT_TRUE(settings);
    Tap(settings->MusicButton);
    Tap(settings->VibrateButton);
    EXPECT_EQ(Prefs().GetInt("IsMusicOn", -1), 0);
    EXPECT_EQ(Prefs().GetInt("VibrateOn", -1), 0);
    Tap(settings->HomeButton);
    Live(0.7);
    EXPECT_TRUE(rig.IsShown(UIConfig::HomePanel));
    EXPECT_FALSE(rig.IsShown(UIConfig::GameplayPanel)) << "closed once home has slid in";
    EXPECT_FALSE(rig.IsShown(UIConfig::SettingPopup));
    EXPECT_EQ(Home().LevelText->GetText(), "3/" + Total());

    // The daily reward: tile 1's lamps, once.
    Tap(Home().DailyButton);
    Live(0.6);
    auto* daily = rig.Screen<DailyPopupControl>(UIConfig::DailyPopup);
    ASSERT_TRUE(daily);
    const int beforeDaily = Data().Lamp();
    Tap(daily->ClaimButton);
    EXPECT_EQ(Data().Lamp(), beforeDaily + daily->Item[0]->count);
    Tap(daily->ClaimButton);
    EXPECT_EQ(Data().Lamp(), beforeDaily + daily->Item[0]->count) << "one claim a day";
    Live(1.2);
    Tap(daily->CloseButton);
    Live(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::DailyPopup));
    EXPECT_EQ(Home().lampFrame->countText->GetText(), std::to_string(Data().Lamp()));

    // The lucky wheel: a free spin pays one sector's lamps, then an advert spin is offered with
    // the countdown to the next free one.
    Tap(Home().LuckySpinButton);
    Live(0.6);
    auto* spin = rig.Screen<LuckySpinControl>(UIConfig::LuckySpinPopup);
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->statusSpinBtn, StatusSpinBtn::enableFree);
    const int beforeSpin = Data().Lamp();
    Tap(spin->SpinButton);
    Live(13.2);
    const int won = Data().Lamp() - beforeSpin;
    bool isSector = false;
    for (const stackSpin* sector : spin->stackSpin) isSector = isSector || won == sector->count;
    EXPECT_TRUE(isSector) << won << " lamps is no sector's reward";
    EXPECT_EQ(spin->statusSpinBtn, StatusSpinBtn::enableAds);
    const std::string left = spin->timerCount->countDownText->GetText();
    EXPECT_TRUE(left == "23:59:46" || left == "23:59:47" || left == "23:59:48") << left;
    Live(1.2);
    Tap(spin->CloseButton);
    Live(0.6);

    // The level grid: levels 1 to 3 reached, the rest locked, 3 marked as the one to play.
    Tap(Home().SelectLevelButton);
    Live(2.2);
    auto* select = rig.Screen<SelectLevelPanelControl>(UIConfig::SelectLevelPanel);
    ASSERT_TRUE(select);
    std::vector<SelectLevelItem*> buttons;
    select->GetNode().GetComponentsInChildren(buttons);
    int seen = 0;
    for (SelectLevelItem* button : buttons) {
        if (!button->isSettedUp) continue;
        const int level = button->itemData.id + 1;
        ++seen;
        EXPECT_EQ(button->pastObject->ActiveSelf(), level <= 3) << "Lv " << level;
        EXPECT_EQ(button->lockObject->ActiveSelf(), level > 3) << "Lv " << level;
        EXPECT_EQ(button->currentObject->ActiveSelf(), level == 3) << "Lv " << level;
    }
    EXPECT_GE(seen, 4);
    Tap(select->BackButton);
    Live(0.6);
    ASSERT_TRUE(rig.IsShown(UIConfig::HomePanel));

    // Find-item level 1 opens with its tutorial popup.
    Tap(Home().FindItemButton);
    Live(0.6);
    auto* findItem = rig.Screen<FindItemGameplayUIControl>(UIConfig::FindItemGameplayPanel);
    ASSERT_TRUE(findItem);
    EXPECT_EQ(Gameplay().gameplayType, GameplayType::FindItem);
    EXPECT_EQ(Gameplay().curLevelIndex, 1);
    EXPECT_TRUE(rig.IsShown(UIConfig::TutorialPopup));
    auto* tutorial = rig.Screen<TutorialPanelControl>(UIConfig::TutorialPopup);
    Tap(tutorial->CloseButton);
    Live(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::TutorialPopup));
    rig.GoHome(findItem->SettingButton);

    // Back to the endless mode: levels 3 and 4; the rate popup falls due 2 s after the win of
    // 4, waits for the next-level popup and comes over level 5.
    Tap(Home().EndlessButton);
    Live(0.6);
    EXPECT_EQ(Gameplay().curLevelIndex, 3);
    rig.WinCurrentLevel();
    rig.PressNext();
    EXPECT_EQ(Gameplay().curLevelIndex, 4);
    rig.WinCurrentLevel();
    Live(2.1);
    EXPECT_FALSE(rig.IsShown(UIConfig::RatePopup));
    rig.PressNext();
    EXPECT_TRUE(rig.IsShown(UIConfig::RatePopup));
    EXPECT_EQ(Data().CurLevel(), 5);
    EXPECT_EQ(rig.log.CountAt(engine::LogLevel::Error), 0);
}

}  // namespace
