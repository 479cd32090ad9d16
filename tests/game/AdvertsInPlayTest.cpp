// Adverts as a player meets them in the whole game, headless, with the built-in ad network:
// the back key while an advert is up, levels that go on when the ad network was never
// started, the capping time counted without the adverts' own time, and the rate popup that
// waits its turn behind the advert and the next-level popup.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "menus/LuckySpinControl.h"
#include "menus/RatePopupControl.h"
#include "services/AdManager.h"
#include "services/AdView.h"
#include "services/HouseAdNetwork.h"
#include "services/ServiceHub.h"
#include "support/JourneyRig.h"
#include "ui/GameplayUIControl.h"
#include "ui/NextPopupControl.h"

using testing_support::JourneyRig;
using testing_support::kFrame;
using testing_support::ScreenRig;

namespace {

HouseAdNetwork& House(JourneyRig& rig) {
    return rig.tw->Service<ServiceHub>().House();
}
double Clock(JourneyRig& rig) {
    return rig.tw->GetClock().Time();
}
bool VideoReady() {
    return AdManager::Ins && AdManager::Ins->IsRewardVideoAvailable();
}
// The endless mode from the home screen; its screen.
GameplayUIControl* PlayEndless(JourneyRig& rig) {
    rig.Press(rig.Home().EndlessButton);
    rig.Live(0.6);
    auto* gameplay = rig.Screen<GameplayUIControl>(UIConfig::GameplayPanel);
    EXPECT_TRUE(gameplay && rig.IsShown(UIConfig::GameplayPanel));
    return gameplay;
}
// Frames until the advert on screen can be closed by its ✕.
bool WaitUntilClosable(JourneyRig& rig) {
    return rig.LiveUntil(
        [&] { return House(rig).CurrentView() && House(rig).CurrentView()->CanClose(); }, 8);
}

TEST(AdvertBackKeyTest, BackKeyGoesToTheAdvertAndNeverToTheScreenBeneath) {
    JourneyRig rig;
    House(rig).SetAutoClose(false);  // adverts wait for the player, as in a window
    rig.Boot();

    // The first open of a run brings an app-open advert over the home screen: the back key does
    // nothing until its ✕ is there, then closes it.
    ASSERT_TRUE(rig.LiveUntil([&] { return rig.AdShowing(); }, 6));
    rig.Live(3.8);
    rig.PressBack();
    EXPECT_TRUE(rig.AdShowing()) << "not before the close button is there";
    ASSERT_TRUE(WaitUntilClosable(rig));
    rig.PressBack();
    rig.Live(0.1);
    EXPECT_FALSE(rig.AdShowing());
    EXPECT_TRUE(rig.IsShown(UIConfig::HomePanel));

    // The interstitial after a win: the same.
    GameplayUIControl* gameplay = PlayEndless(rig);
    ASSERT_TRUE(gameplay);
    rig.WinCurrentLevel();
    ASSERT_TRUE(rig.LiveUntil([&] { return rig.AdShowing(); }, 3));
    rig.Live(1);
    rig.PressBack();
    EXPECT_TRUE(rig.AdShowing());
    ASSERT_TRUE(WaitUntilClosable(rig));
    rig.PressBack();
    NextPopupControl* next = rig.WaitForNextPopup();
    ASSERT_TRUE(next);
    rig.Live(0.6);

    // The next-level popup's video closes as its ✕ would; the popup and its level stay, and no
    // level is made behind the advert.
    ASSERT_TRUE(rig.LiveUntil(VideoReady, 3));
    const int lamps = rig.Data().Lamp();
    rig.Press(next->RewardButton);
    ASSERT_TRUE(rig.AdShowing());
    rig.PressBack();
    rig.Live(0.1);
    EXPECT_FALSE(rig.AdShowing());
    EXPECT_TRUE(rig.IsShown(UIConfig::NextPopup));
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 1);
    EXPECT_EQ(rig.Data().Lamp(), lamps + 20) << "this popup's video pays on either answer";
    rig.PressNext();
    rig.GoHome(gameplay->SettingButton);

    // The lucky wheel's video: closed early by the back key it forfeits the spin and the wheel
    // stays open; watched to its end and then closed by the back key, the spin comes into the
    // open wheel and the home counter shows its lamps.
    rig.Press(rig.Home().LuckySpinButton);
    rig.Live(0.6);
    auto* spin = rig.Screen<LuckySpinControl>(UIConfig::LuckySpinPopup);
    ASSERT_TRUE(spin);
    rig.Press(spin->SpinButton);  // the free spin of the day
    rig.Live(13.2);
    ASSERT_EQ(spin->statusSpinBtn, StatusSpinBtn::enableAds);
    const int beforeSpins = rig.Data().Lamp();
    ASSERT_TRUE(rig.LiveUntil(VideoReady, 3));
    rig.Press(spin->SpinButton);
    ASSERT_TRUE(rig.AdShowing());
    rig.PressBack();
    rig.Live(0.1);
    EXPECT_FALSE(rig.AdShowing());
    EXPECT_TRUE(rig.IsShown(UIConfig::LuckySpinPopup)) << "the wheel stays open";
    rig.Live(13.2);
    EXPECT_EQ(rig.Data().Lamp(), beforeSpins) << "closed early: no spin";

    ASSERT_TRUE(rig.LiveUntil(VideoReady, 3));
    rig.Press(spin->SpinButton);
    ASSERT_TRUE(rig.AdShowing());
    ASSERT_TRUE(rig.LiveUntil([&] { return House(rig).CurrentView()->CountdownEnded(); }, 8));
    rig.PressBack();
    rig.Live(13.2);
    EXPECT_FALSE(rig.AdShowing());
    EXPECT_TRUE(rig.IsShown(UIConfig::LuckySpinPopup));
    EXPECT_GT(rig.Data().Lamp(), beforeSpins) << "the spin paid into the open wheel";
    rig.Press(spin->CloseButton);
    rig.Live(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::LuckySpinPopup));
    EXPECT_EQ(rig.Home().lampFrame->countText->GetText(), std::to_string(rig.Data().Lamp()));
}

// The ad mediation SDK is switched on but has no key, so it is never started: no interstitial
// or video ever shows, and every win still reaches the next-level popup, however far apart.
TEST(AdvertFlowTest, WithoutAnSdkKeyEveryWinReachesTheNextLevelPopup) {
    JourneyRig rig;
    rig.BootWith([](nlohmann::json& scene) {
        ScreenRig::ForEachComponent(scene, "AdManager", [](nlohmann::json& ads) {
            ads["androidSetting"]["SDK_KEY_APPLOVIN"] = "";
            ads["iosSetting"]["SDK_KEY_APPLOVIN"] = "";
        });
    });
    rig.ReachHome();  // app-open adverts come from their own SDK and still show
    GameplayUIControl* gameplay = PlayEndless(rig);
    ASSERT_TRUE(gameplay);
    for (int win = 1; win <= 3; ++win) {
        SCOPED_TRACE(testing::Message() << "win " << win);
        const int lamps = rig.Data().Lamp();
        rig.Press(gameplay->RewardButton);
        EXPECT_FALSE(rig.AdShowing());
        EXPECT_EQ(rig.Data().Lamp(), lamps) << "no video, no lamps";

        rig.WinCurrentLevel();
        bool advert = false;
        const bool reached = rig.LiveUntil(
            [&] {
                advert = advert || rig.AdShowing();
                return rig.IsShown(UIConfig::NextPopup);
            },
            10);
        ASSERT_TRUE(reached) << "the level flow halted";
        EXPECT_FALSE(advert);
        rig.PressNext();
        rig.Live(30);
    }
}

// Time inside a full-screen advert does not count toward the capping time: after a 5 s
// interstitial the next one needs 25 s of play, not 20.
TEST(AdvertFlowTest, CappingTimeLeavesOutTheAdvertsOwnTime) {
    JourneyRig rig;
    rig.Boot();
    rig.ReachHome();
    ASSERT_TRUE(PlayEndless(rig));
    const double adSeconds = House(rig).Unit("lamplit-desktop-interstitial").adDuration;
    ASSERT_GE(adSeconds, 3) << "the scene's advert is long enough to tell the two apart";

    rig.WinCurrentLevel();
    ASSERT_TRUE(rig.LiveUntil([&] { return rig.AdShowing(); }, 3))
        << "the first interstitial of a run comes at once";
    const double shownAt = Clock(rig);
    rig.PressNext();

    // Asked again 25 s after that show: only 20 of them were played.
    struct Win {
        double asksAfterShow;  // seconds of game clock from the first show to the next ask
        bool advert;
    };
    for (const Win w : {Win{25 + adSeconds / 2, false}, Win{26 + adSeconds, true}}) {
        SCOPED_TRACE(testing::Message() << "asked " << w.asksAfterShow << " s after the show");
        const double winAt = shownAt + w.asksAfterShow - gameplay_screen::kCelebration;
        rig.LiveUntil([&] { return Clock(rig) >= winAt - 1; }, 60);
        rig.WinCurrentLevel();
        const double asked = Clock(rig) + gameplay_screen::kCelebration;
        // Past 25 s of game clock, short of 25 s of play.
        if (!w.advert) {
            ASSERT_LT(asked - shownAt, 25 + adSeconds) << "the level took too long to win";
        }
        bool advert = false;
        ASSERT_TRUE(rig.LiveUntil(
            [&] {
                advert = advert || rig.AdShowing();
                return rig.IsShown(UIConfig::NextPopup);
            },
            10));
        EXPECT_EQ(advert, w.advert);
        rig.PressNext();
    }
}

// One prompt at a time: the rate popup, due 2 s after the win of level 4, never opens beneath
// the advert or the next-level popup; it waits until both have closed and opens on top.
TEST(RatePopupTimingTest, WaitsForTheAdvertAndTheNextLevelPopupThenOpensOnTop) {
    for (const bool advertDue : {true, false}) {
        SCOPED_TRACE(advertDue ? "with an advert due" : "with adverts off");
        JourneyRig rig;
        rig.tw->Prefs().SetInt("CurLevel", 4);
        rig.tw->Prefs().SetInt("CurPlayingLevel", 4);
        rig.BootWith([advertDue](nlohmann::json& scene) {
            ScreenRig::ForEachComponent(
                scene, "RemoteConfigManager",
                [advertDue](nlohmann::json& c) { c["IsAdsOn"] = advertDue; });
        });
        rig.ReachHome();
        ASSERT_TRUE(PlayEndless(rig));
        ASSERT_EQ(rig.Gameplay().curLevelIndex, 4);
        rig.WinCurrentLevel();

        // Through the celebration, the advert and the grown-in next-level popup, well past the
        // moment the rate popup falls due: it stays closed.
        bool advert = false;
        for (double t = 0; t < 12; t += kFrame) {
            ASSERT_FALSE(rig.IsShown(UIConfig::RatePopup))
                << "opened at " << t << " s beneath " << (rig.AdShowing() ? "the advert" : "")
                << (rig.IsShown(UIConfig::NextPopup) ? "the next-level popup" : "");
            advert = advert || rig.AdShowing();
            rig.Live(kFrame);
        }
        EXPECT_EQ(advert, advertDue);
        auto* next = rig.Screen<NextPopupControl>(UIConfig::NextPopup);
        ASSERT_TRUE(next && rig.IsShown(UIConfig::NextPopup));

        // Next: level 5 opens and the rate popup comes over it, alone and on top.
        rig.Press(next->NextButton);
        ASSERT_TRUE(rig.LiveUntil([&] { return rig.IsShown(UIConfig::RatePopup); }, 2));
        EXPECT_FALSE(rig.IsShown(UIConfig::NextPopup));
        EXPECT_FALSE(rig.AdShowing());
        EXPECT_EQ(rig.Gameplay().curLevelIndex, 5);
        EXPECT_EQ(rig.Canvas().TopScreen(), rig.Screen(UIConfig::RatePopup));
        EXPECT_EQ(testing_support::TimesOpened(rig.Canvas(), UIConfig::RatePopup), 1);

        // Later closes it; it does not come again for this win.
        auto* rate = rig.Screen<RatePopupControl>(UIConfig::RatePopup);
        rig.Live(0.6);
        rig.Press(rate->LaterButton);
        rig.Live(3);
        EXPECT_FALSE(rig.IsShown(UIConfig::RatePopup));
        EXPECT_EQ(testing_support::TimesOpened(rig.Canvas(), UIConfig::RatePopup), 1);
    }
}

}  // namespace
