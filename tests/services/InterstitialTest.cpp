#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/AppLifecycle.h"
#include "engine/platform/PrefStore.h"
#include "services/AdTestRig.h"

using testing_support::AdTestRig;

namespace {

class InterstitialTest : public ::testing::Test, protected AdTestRig {
  protected:
    engine::LogCapture log;

    // Asks for an interstitial; returns the frames until the caller is answered (-1: never
    // within `limit`), closing a shown ad at once as the player would.
    int ShowFull(bool* shown = nullptr, int limit = 10) {
        int answers = 0;
        const int showsBefore = sdk->fullShows;
        ads->ShowFull("level_end", [&answers] { ++answers; });
        if (answers) return 0;  // answered inside the call: a fault
        const bool didShow = sdk->fullShows > showsBefore;
        if (shown) *shown = didShow;
        if (didShow) sdk->Interstitial.Hidden.Raise();
        for (int frame = 1; frame <= limit; ++frame) {
            tw.Step();
            if (answers) return answers == 1 ? frame : -2;
        }
        return -1;
    }
};

TEST_F(InterstitialTest, RotationServesEachEntryItsShareAndPassesOverUnservedNetworks) {
    struct Case {
        const char* name;
        std::vector<NumShowAds> rotation;
        std::vector<bool> readyAtCall;  // whether an ad is loaded when each call comes
        std::vector<bool> shown;
        int loadsFromCalls;  // loads asked for by ShowFull itself
    };
    const NumShowAds admob2{AdNetworkType::ADMOB, 2}, vello1{AdNetworkType::VELLO, 1};
    const std::vector<Case> cases = {
        {"always ready: the unserved entry never stops ads",
         {admob2, vello1},
         {true, true, true, true, true},
         {true, true, true, true, true},
         0},
        {"not ready: a load, and the rotation moves on",
         {admob2, vello1},
         {false, true, true},
         {false, true, true},
         1},
        {"an unserved first entry", {vello1, admob2}, {true, true}, {true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdTestRig rig;
        rig.setting.FullNumShowAds = c.rotation;
        rig.Start();
        const int loadsAtStart = rig.sdk->fullLoads;
        for (size_t i = 0; i < c.readyAtCall.size(); ++i) {
            rig.tw.Run(30);  // beyond the capping time
            rig.sdk->fullReady = c.readyAtCall[i];
            const int showsBefore = rig.sdk->fullShows;
            int answers = 0;
            rig.ads->ShowFull("level_end", [&answers] { ++answers; });
            EXPECT_EQ(rig.sdk->fullShows > showsBefore, c.shown[i]) << "call " << i;
            if (rig.sdk->fullShows > showsBefore) rig.sdk->Interstitial.Hidden.Raise();
            rig.tw.Step(2);
            EXPECT_EQ(answers, 1) << "call " << i;
        }
        // Every close also loads the next one; count only the loads the calls asked for.
        const int closes = static_cast<int>(std::count(c.shown.begin(), c.shown.end(), true));
        EXPECT_EQ(rig.sdk->fullLoads - loadsAtStart - closes, c.loadsFromCalls);
    }
}

TEST_F(InterstitialTest, AdmobEntryShowsItsShareBeforeTheRotationMovesOn) {
    setting.FullNumShowAds = {{AdNetworkType::ADMOB, 2}, {AdNetworkType::VELLO, 1}};
    Start();
    for (int i = 0; i < 2; ++i) {
        tw.Run(30);
        sdk->fullReady = true;
        ShowFull();
    }
    EXPECT_EQ(ads->curCallNetworkTypeFull, 1);
    EXPECT_EQ(ads->curCallNumFull, 0);
}

TEST_F(InterstitialTest, WaterfallWithNothingReadyLoadsOnceAndAnswersNextFrame) {
    setting.IsUseWaterFall = true;
    Start();
    const int loads = sdk->fullLoads;
    bool shown = true;
    EXPECT_EQ(ShowFull(&shown), 1);
    EXPECT_FALSE(shown);
    EXPECT_EQ(sdk->fullLoads - loads, 1);
}

TEST_F(InterstitialTest, CappingTimeCountsForegroundGameClockFromTheLastShow) {
    struct Case {
        double foreground;  // game-clock seconds in the foreground between the two shows
        double background;  // seconds spent paused in between
        bool secondShown;
        double onScreen = 0;       // seconds the first interstitial stays up before it closes
        double videoOnScreen = 0;  // seconds of a rewarded video watched in between
    };
    const std::vector<Case> cases = {{20, 0, false},       {25, 0, true},      {15, 10, false},
                                     {25, 40, true},       {20, 0, false, 5},  {25, 0, true, 5},
                                     {22, 0, false, 0, 5}, {25, 3, true, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.foreground << " s + " << c.background << " s away, first up "
                     << c.onScreen << " s, video " << c.videoOnScreen << " s");
        AdTestRig rig;
        rig.Start();
        rig.sdk->fullReady = true;
        rig.ads->ShowFull("level_end", [] {});
        ASSERT_EQ(rig.sdk->fullShows, 1) << "the first interstitial of a run comes at once";
        // Time inside a full-screen advert does not count.
        rig.tw.Run(c.onScreen);
        rig.sdk->Interstitial.Hidden.Raise();
        if (c.videoOnScreen > 0) {
            rig.sdk->rewardReady = true;
            rig.ads->ShowRewardedVideo("hint", [](bool) {});
            ASSERT_EQ(rig.sdk->rewardShows, 1);
            rig.tw.Run(c.videoOnScreen);
            rig.sdk->Rewarded.Hidden.Raise();
        }
        auto& lifecycle = rig.tw->Service<engine::AppLifecycle>();
        rig.tw.Run(c.foreground / 2);
        lifecycle.SetPaused(true);
        rig.tw.Run(c.background);
        lifecycle.SetPaused(false);
        rig.tw.Run(c.foreground / 2);
        rig.sdk->fullReady = true;
        rig.ads->ShowFull("level_end", [] {});
        EXPECT_EQ(rig.sdk->fullShows == 2, c.secondShown);
    }
}

TEST_F(InterstitialTest, AdsSwitchedOffStillLogsTheRequestAndAnswersNextFrame) {
    remote["ads"] = false;
    Start();
    sdk->fullReady = true;
    bool shown = true;
    EXPECT_EQ(ShowFull(&shown), 1);
    EXPECT_FALSE(shown);
    ASSERT_EQ(events->Analytics("show_interstitial_ads"), 1);
    EXPECT_EQ(events->analytics.back().values.at("has_ads"), "True");
    EXPECT_EQ(events->analytics.back().values.at("placement"), "level_end");
}

TEST_F(InterstitialTest, ShownAdAnswersOneFrameAfterCloseOrDisplayFailure) {
    Start();
    for (bool displayFails : {false, true}) {
        SCOPED_TRACE(displayFails ? "display failed" : "closed");
        tw.Run(30);
        sdk->fullReady = true;
        int answers = 0;
        ads->ShowFull("level_end", [&answers] { ++answers; });
        tw.Step(5);
        EXPECT_EQ(answers, 0) << "waits for the ad";
        if (displayFails)
            sdk->Interstitial.DisplayFailed.Raise("broken");
        else
            sdk->Interstitial.Hidden.Raise();
        EXPECT_EQ(answers, 0);
        tw.Step();
        EXPECT_EQ(answers, 1);
        tw.Step(3);
        EXPECT_EQ(answers, 1);
    }
    EXPECT_EQ(events->Analytics("Monetize_interstitial_failed"), 1);
}

TEST_F(InterstitialTest, CallerWhoseAdIsShownWaitsForItsCloseEvenIfAnEarlierCallJustEnded) {
    // Two calls in one frame: the first finds nothing loaded, the second shows an ad.
    Start();
    int firstAnswers = 0, secondAnswers = 0;
    ads->ShowFull("level_end", [&firstAnswers] { ++firstAnswers; });
    sdk->fullReady = true;
    ads->ShowFull("level_end", [&secondAnswers] { ++secondAnswers; });
    ASSERT_EQ(sdk->fullShows, 1);
    tw.Step(3);
    EXPECT_EQ(secondAnswers, 0) << "its ad is still on screen";
    sdk->Interstitial.Hidden.Raise();
    tw.Step();
    EXPECT_EQ(secondAnswers, 1);
    EXPECT_EQ(firstAnswers, 0) << "a replaced caller is not answered";
}

TEST_F(InterstitialTest, CallingAgainFromTheAnswerIsAnsweredOncePerCall) {
    Start();
    std::vector<int> frames;
    std::function<void()> again;
    int calls = 0;
    again = [&] {
        frames.push_back(static_cast<int>(tw->GetClock().FrameCount()));
        if (++calls < 3) ads->ShowFull("level_end", again);
    };
    ads->ShowFull("level_end", again);
    tw.Step(10);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1] - frames[0], 1);
    EXPECT_EQ(frames[2] - frames[1], 1);
}

TEST_F(InterstitialTest, ShownAdAnswersEvenWithoutAutoLoad) {
    isAutoLoadFull = false;
    Start();
    const int loads = sdk->fullLoads;
    sdk->fullReady = true;
    bool shown = false;
    EXPECT_EQ(ShowFull(&shown), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(sdk->fullLoads, loads) << "no automatic loads";
}

TEST_F(InterstitialTest, FailedLoadsRetryThreeTimesAtOnceThenWaitForASuccess) {
    Start();
    struct Step {
        bool loaded;  // else a failed load with this code
        int code;
        int newLoads;
    };
    const std::vector<Step> steps = {
        {false, AdErrorCode::NoFill, 1},
        {false, AdErrorCode::AdLoadFailed, 1},
        {false, AdErrorCode::NoNetwork, 1},
        {false, AdErrorCode::NoFill, 0},
        {false, 7, 0},
        {true, 0, 0},
        {false, AdErrorCode::NoFill, 1},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const int before = sdk->fullLoads;
        if (steps[i].loaded)
            sdk->Interstitial.Loaded.Raise();
        else
            sdk->Interstitial.LoadFailed.Raise(steps[i].code);
        EXPECT_EQ(sdk->fullLoads - before, steps[i].newLoads) << "step " << i;
    }
    EXPECT_EQ(events->Analytics("Monetize_no_interstitial"), 4);
    EXPECT_EQ(events->Analytics("Monetize_interstitial_no_internet"), 1);
    EXPECT_EQ(log.Count("Interstitial AppLovin load failed"), 6);
}

TEST_F(InterstitialTest, ThirdClosedInterstitialIsAMilestoneOncePerInstallation) {
    Start();
    for (int i = 1; i <= 4; ++i) {
        sdk->Interstitial.Hidden.Raise();
        EXPECT_EQ(tw->Prefs().GetInt("NumInterShowed", -1), std::min(i, 3));
        EXPECT_EQ(events->Analytics("impdau_inter_passed"), i >= 3 ? 1 : 0);
    }
    ASSERT_EQ(events->Attribution("impdau_inter_passed"), 1);
    EXPECT_EQ(events->attribution.back().values,
              (std::map<std::string, std::string>{{"ImpdauPassed", "3"}}));
}

TEST_F(InterstitialTest, StoredMilestoneCountIsReadAtStart) {
    tw->Prefs().SetInt("NumInterShowed", 2);
    Start();
    EXPECT_EQ(ads->numInterShowed, 2);
    sdk->Interstitial.Hidden.Raise();
    EXPECT_EQ(events->Analytics("impdau_inter_passed"), 1);
}

TEST_F(InterstitialTest, WithoutSdkKeyNothingLoadsAndEveryCallIsAnswered) {
    setting.SDK_KEY_APPLOVIN = "";
    Start();
    EXPECT_FALSE(ads->IsAdsInited);
    EXPECT_EQ(sdk->fullLoads + sdk->rewardLoads, 0);
    // Even an SDK that claims an ad ready is not used: nobody hears the notices of an SDK that
    // was never started, so a shown ad would never be answered.
    sdk->fullReady = true;
    sdk->rewardReady = true;
    bool shown = true;
    EXPECT_EQ(ShowFull(&shown), 1);
    EXPECT_FALSE(shown);
    bool answer = true;
    ads->ShowRewardedVideo("hint", [&answer](bool ok) { answer = ok; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(sdk->fullShows + sdk->rewardShows, 0);
    EXPECT_EQ(sdk->fullLoads + sdk->rewardLoads, 0);
    EXPECT_FALSE(ads->IsRewardVideoAvailable());
    EXPECT_TRUE(sdk->appOpenInitialized) << "app-open ads start on their own";
}

TEST_F(InterstitialTest, SecondControllerDestroysItsOwnTree) {
    Start();
    engine::Node* root = tw->CreateNode("Again");
    auto node = tw->CreateDetached("AdManager");
    node->AddComponent<AdManager>();
    root->AddChild(std::move(node));
    tw.Step();
    EXPECT_EQ(tw->Find("Again"), nullptr);
    EXPECT_EQ(AdManager::Ins, ads);
    EXPECT_EQ(log.Count("InitAds"), 1);
}

}  // namespace
