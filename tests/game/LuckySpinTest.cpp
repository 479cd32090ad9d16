// The lucky wheel as the player meets it: opened from the home screen of the whole game, with the
// wall clock moving along with the game clock where the countdown is read from it.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "game/PopupRig.h"
#include "menus/HomePanelControl.h"
#include "menus/LuckySpinAnim.h"
#include "menus/LuckySpinControl.h"
#include "menus/stackSpin.h"
#include "services/ServiceFakes.h"
#include "services/ServiceHub.h"
#include "support/RenderRig.h"
#include "support/ScreenRig.h"
#include "ui/CanvasManager.h"
#include "ui/UIConfig.h"

using testing_support::Complaints;
using testing_support::kFrame;
using testing_support::kGreen;
using testing_support::kGrey;
using testing_support::kViolet;
using testing_support::ScreenRig;
using testing_support::ScriptedAdSdk;

namespace {

constexpr double kSpinSeconds = 13;  // the main turn and the settle, with the scene's values

// Public: the table tests below build one of these per case.
class LuckySpinTest : public ::testing::Test {
  public:
    enum class Ads { BuiltIn, Scripted };

    explicit LuckySpinTest(Ads ads = Ads::BuiltIn, bool boot = true) : rig(false) {
        if (ads == Ads::Scripted) {
            sdk = std::make_shared<ScriptedAdSdk>(*rig.tw);
            rig.tw->Service<ServiceHub>().SetMediation(sdk);
        }
        rig.tw.SetLocalNow(2026, 12, 23, 10);
        if (boot) Start();
    }
    void Start() {
        rig.Boot();
        // The wall clock stays at 10:00 meanwhile.
        rig.ReachHome();
    }

    DynamicDataControl& Data() { return *DynamicDataControl::Ins; }
    engine::DateTime Now() { return rig.tw->LocalNow(); }
    // Game clock and wall clock together, as on a device.
    void Live(double seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) {
            rig.tw.clock.Advance(kFrame);
            rig.tw.Step();
        }
    }

    // A tap a frame long, the wall clock moving too.
    void Tap(const engine::Component* c) {
        ASSERT_TRUE(c);
        const engine::Vec2 at = ScreenRig::At(c->GetNode());
        rig.Input().PointerDown(0, at);
        Live(kFrame);
        rig.Input().PointerUp(0, at);
        Live(kFrame);
    }

    // The way the player gets there: the home's lucky-spin button, then the popup's grow-in.
    LuckySpinControl* Open() {
        HomePanelControl* home = HomePanelControl::Ins;
        EXPECT_TRUE(home && rig.IsShown(UIConfig::HomePanel)) << "the home screen must be up";
        if (home) Tap(home->LuckySpinButton);
        Live(0.6);
        popup = rig.Screen<LuckySpinControl>(UIConfig::LuckySpinPopup);
        EXPECT_TRUE(popup && rig.IsShown(UIConfig::LuckySpinPopup));
        return popup;
    }
    void SetLastFreeSpin(engine::DateTime localTime) {
        Data().SetDateTime("SpinLastTime", localTime);
    }
    // As text, so that a failure shows the times.
    std::string LastFreeSpin() {
        return Stamp(Data().GetDateTime("SpinLastTime", engine::DateTime{}));
    }
    std::string Stamp(engine::DateTime t) { return engine::FormatRoundTrip(t, rig.tw.zone); }
    engine::Image& SpinFace() {
        return *dynamic_cast<engine::Image*>(popup->SpinButton->targetGraphic);
    }
    engine::Node& Wheel() { return *popup->animSpin->Spiner; }
    float WheelAngle() { return Wheel().LocalEuler().z; }
    std::string Countdown() { return popup->timerCount->countDownText->GetText(); }

    // The sector whose icon is nearest the pointer's tip.
    int SectorUnderPointer() {
        const engine::Node* pointer = popup->GetNode().Find("Box/WheelArea/Pointer");
        EXPECT_TRUE(pointer);
        if (!pointer) return -1;
        const engine::Vec3 tip = pointer->WorldPosition();
        int best = -1;
        float bestDistance = 1e9f;
        for (size_t i = 0; i < popup->stackSpin.size(); ++i) {
            const engine::Vec3 at = popup->stackSpin[i]->icon->WorldPosition();
            const float d = std::hypot(at.x - tip.x, at.y - tip.y);
            if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
        }
        return best;
    }
    int CountUnderPointer() { return popup->stackSpin.at(SectorUnderPointer())->count; }

    bool Playing(const std::string& clip) {
        for (const engine::AudioSource* voice : SoundManager::Ins->sourcePool)
            if (voice && voice->IsPlaying() && voice->clip.path == clip) return true;
        return false;
    }

    void ExpectFreeState() {
        EXPECT_EQ(popup->statusSpinBtn, StatusSpinBtn::enableFree);
        EXPECT_FALSE(popup->timeFrame->ActiveSelf());
        EXPECT_FALSE(popup->adsIcon->ActiveSelf());
        EXPECT_EQ(SpinFace().GetColor(), kGreen);
        EXPECT_EQ(popup->outLineSpinText->outlineColor, (engine::Color{0.1f, 0.5f, 0.1f, 1}));
    }
    void ExpectAdState() {
        EXPECT_EQ(popup->statusSpinBtn, StatusSpinBtn::enableAds);
        EXPECT_TRUE(popup->timeFrame->ActiveSelf());
        EXPECT_TRUE(popup->adsIcon->ActiveSelf());
        EXPECT_EQ(SpinFace().GetColor(), kViolet);
        EXPECT_EQ(popup->outLineSpinText->outlineColor, (engine::Color{0.3f, 0.5f, 0.9f, 1}));
    }
    void ExpectSpinning() {
        EXPECT_EQ(popup->statusSpinBtn, StatusSpinBtn::notEnable);
        EXPECT_TRUE(popup->IsAnimRuning);
        EXPECT_EQ(SpinFace().GetColor(), kGrey);
        EXPECT_EQ(popup->outLineSpinText->outlineColor, (engine::Color{0.3f, 0.3f, 0.3f, 1}));
    }

    ScreenRig rig;
    std::shared_ptr<ScriptedAdSdk> sdk;
    LuckySpinControl* popup = nullptr;
};

TEST_F(LuckySpinTest, NeverSpunOffersTheFreeSpinWithoutACountdown) {
    ASSERT_TRUE(Open());
    ExpectFreeState();
    EXPECT_EQ(Complaints(rig.log, "Spin"), 0);
    for (const stackSpin* sector : popup->stackSpin)
        EXPECT_EQ(sector->countText->GetText(), "+" + std::to_string(sector->count));
    std::multiset<int> counts;
    for (const stackSpin* sector : popup->stackSpin) counts.insert(sector->count);
    EXPECT_EQ(counts, (std::multiset<int>{10, 20, 30, 50, 80, 100}));
}

TEST_F(LuckySpinTest, AFreeSpinAtTenTakesThirteenSecondsAndStartsTheDaysCountdown) {
    ASSERT_TRUE(Open());
    Tap(popup->SpinButton);
    const engine::DateTime tapped = Now();
    EXPECT_EQ(LastFreeSpin(), Stamp(tapped));
    EXPECT_EQ(tapped.Hour(), 10);
    EXPECT_EQ(tapped.Minute(), 0);
    ExpectSpinning();
    EXPECT_TRUE(Playing("sounds/wheel.wav"));
    const int lamps = Data().Lamp();

    Live(kSpinSeconds - 0.1);
    EXPECT_EQ(Data().Lamp(), lamps) << "nothing is won before the wheel stops";
    ExpectSpinning();
    Tap(popup->SpinButton);
    EXPECT_EQ(LastFreeSpin(), Stamp(tapped)) << "a tap while it turns only logs";

    Live(0.2);
    EXPECT_FALSE(popup->IsAnimRuning);
    EXPECT_EQ(Data().Lamp(), lamps + CountUnderPointer());
    ExpectAdState();
    EXPECT_EQ(Countdown(), "23:59:47");
    Live(1);
    EXPECT_EQ(Countdown(), "23:59:46");
}

// Time away from the game (the window minimised: no frames, the game clock stands still) counts
// for the wheel: when the popup is shown again, or the game resumes with it up, the state and
// the countdown come from the wall clock and the last free spin.
TEST(LuckySpinTimeAwayTest, CountsWhenThePopupShowsAgainOrTheGameResumes) {
    struct Case {
        const char* name;
        double hoursAway;
        bool reopen;  // closed before the time away and opened after it; else up and paused
        const char* countdown;  // empty: the free spin is due
    };
    const Case cases[] = {
        {"a day away, opened again", 24, true, ""},
        {"a day away, up all along", 24, false, ""},
        {"two hours away, opened again", 2, true, "21:59:"},
        {"two hours away, up all along", 2, false, "21:59:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Rig : LuckySpinTest {
            void TestBody() override {}
        } t;
        ASSERT_TRUE(t.Open());
        t.Tap(t.popup->SpinButton);
        t.Live(kSpinSeconds + 0.2);
        t.ExpectAdState();
        if (c.reopen) {
            t.Tap(t.popup->CloseButton);
            t.Live(0.6);
        }
        // Closed, the wall clock alone jumps (the device slept the game without a word); up, the
        // game is paused meanwhile.
        engine::AppLifecycle& app = t.rig.tw->Service<engine::AppLifecycle>();
        if (!c.reopen) app.SetPaused(true);
        t.rig.tw.clock.Advance(c.hoursAway * 3600);
        if (!c.reopen) app.SetPaused(false);
        t.Live(0.1);
        if (c.reopen) {
            ASSERT_TRUE(t.Open());
        }
        if (*c.countdown) {
            t.ExpectAdState();
            EXPECT_EQ(t.Countdown().rfind(c.countdown, 0), 0u) << t.Countdown();
        } else {
            t.ExpectFreeState();
        }
    }
}

// The state comes from the last free spin when the popup first opens in a run.
TEST(LuckySpinStateTest, TheLastFreeSpinDecidesTheButtonWhenThePopupFirstOpens) {
    struct Case {
        const char* name;
        double secondsSinceLastFreeSpin;  // < 0: the clock was set back since
        bool free;
        const char* countdown;  // the first value shown
    };
    const Case cases[] = {
        {"a day ago", 86400, true, ""},
        {"a day and more ago", 86400 * 3 + 0.5, true, ""},
        {"one second short of a day", 86399, false, "00:00:01"},
        {"a part second short of a day", 86399.5, false, "00:00:01"},
        {"ten seconds ago", 10, false, "23:59:50"},
        {"just now", 0, false, "24:00:00"},
        {"an hour and a half second in the future", -3600.5, false, "25:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Rig : LuckySpinTest {
            void TestBody() override {}
        } t;
        t.SetLastFreeSpin(t.Now().AddSeconds(-c.secondsSinceLastFreeSpin));
        ASSERT_TRUE(t.Open());
        if (c.free) {
            t.ExpectFreeState();
            continue;
        }
        t.ExpectAdState();
        EXPECT_EQ(t.Countdown(), c.countdown);
        EXPECT_EQ(t.popup->timerCount->CurrentSecond(),
                  86400 - static_cast<int>(c.secondsSinceLastFreeSpin) - 1);
        if (std::string(c.countdown) == "00:00:01") {
            // It runs out with the popup open: the free spin comes back, the countdown goes.
            t.Live(1.1);
            t.ExpectFreeState();
        }
    }
}

TEST(LuckySpinStateTest, AnUnreadableOrMissingLastSpinCountsAsNeverSpun) {
    for (const char* stored : {"", "not json", "{\"value\": 12}", "{}"}) {
        SCOPED_TRACE(stored);
        struct Rig : LuckySpinTest {
            void TestBody() override {}
        } t;
        if (*stored) t.rig.tw->Prefs().SetString("SpinLastTime", stored);
        ASSERT_TRUE(t.Open());
        t.ExpectFreeState();
    }
}

// A restart the next day: the countdown ran while the game was away.
class LuckySpinRestartTest : public LuckySpinTest {
  protected:
    LuckySpinRestartTest() : LuckySpinTest(Ads::BuiltIn, false) {}
    void StartAt(engine::DateTime local) {
        rig.UsePrefs(engine::PrefStore::Open(dir.path / "prefs.db"));
        rig.tw.clock.Set(engine::ToUniversal(local, rig.tw.zone));
        Start();
    }
    testing_support::TempDir dir;
};

TEST_F(LuckySpinRestartTest, TheFreeSpinComesBackADayAfterTheLastOneStarted) {
    StartAt(engine::DateTime::FromCivil(2026, 12, 23, 10, 0, 0, 0, engine::DateTimeKind::Local));
    ASSERT_TRUE(Open());
    const engine::DateTime spun = Now();
    Tap(popup->SpinButton);
    Live(kSpinSeconds + 0.2);
    ExpectAdState();

    StartAt(spun.AddDays(1).AddSeconds(-10));
    ASSERT_TRUE(Open());
    ExpectAdState();
    EXPECT_EQ(Countdown(), "00:00:10");
    Live(9.2);
    ExpectAdState();
    Live(1);
    ExpectFreeState();

    StartAt(spun.AddDays(1));
    ASSERT_TRUE(Open());
    ExpectFreeState();
}

// The ad path with a scripted ad network: the test decides what the player watched.
class LuckySpinAdTest : public LuckySpinTest {
  public:
    LuckySpinAdTest() : LuckySpinTest(Ads::Scripted, true) {}
    // Opens the popup with `left` seconds to go (as CurrentSecond reads) before the free spin.
    void OpenWithSecondsLeft(int left) {
        SetLastFreeSpin(Now().AddSeconds(-(86400 - left - 1)));
        ASSERT_TRUE(Open());
        ASSERT_EQ(popup->timerCount->CurrentSecond(), left);
        ExpectAdState();
    }
    void Watch(bool toTheEnd) {
        if (toTheEnd) sdk->Rewarded.RewardReceived.Raise();
        sdk->Rewarded.Hidden.Raise();
        rig.tw.Step(2);
    }
};

TEST(LuckySpinAdRefusalTest, AnAdSpinIsRefusedWhileFewerThanFifteenSecondsRemain) {
    struct Case {
        int left;
        bool offered;
    };
    for (Case c : {Case{14, false}, Case{15, true}}) {
        SCOPED_TRACE(c.left);
        struct Rig : LuckySpinAdTest {
            void TestBody() override {}
        } t;
        t.sdk->rewardReady = true;
        t.OpenWithSecondsLeft(c.left);
        t.Tap(t.popup->SpinButton);
        EXPECT_EQ(t.sdk->rewardShows, c.offered ? 1 : 0);
        EXPECT_EQ(t.rig.analytics->Analytics("show_rewarded_ads"), c.offered ? 1 : 0);
        EXPECT_EQ(t.popup->statusSpinBtn, StatusSpinBtn::enableAds) << "no spin before the ad";
    }
}

TEST_F(LuckySpinAdTest, AnAdNotWatchedToTheEndChangesNothing) {
    sdk->rewardReady = true;
    OpenWithSecondsLeft(3600);
    const std::string last = LastFreeSpin();
    const int lamps = Data().Lamp();
    const float angle = WheelAngle();
    Tap(popup->SpinButton);
    ASSERT_EQ(sdk->rewardShows, 1);
    Watch(false);
    Live(kSpinSeconds + 1);
    ExpectAdState();
    EXPECT_EQ(Data().Lamp(), lamps);
    EXPECT_EQ(WheelAngle(), angle);
    EXPECT_EQ(LastFreeSpin(), last);

    // Nothing ready at all: the same, at once.
    Tap(popup->SpinButton);
    rig.tw.Step(2);
    ExpectAdState();
    EXPECT_EQ(Data().Lamp(), lamps);
}

TEST_F(LuckySpinAdTest, AFreeSpinFallingDueDuringAnAdSpinWaitsForTheWheelToStop) {
    sdk->rewardReady = true;
    OpenWithSecondsLeft(15);
    Tap(popup->SpinButton);
    Live(4);  // the player watches; the countdown goes on
    Watch(true);
    ExpectSpinning();
    const int lamps = Data().Lamp();
    Live(kSpinSeconds - 1);
    EXPECT_FALSE(popup->timeFrame->ActiveSelf()) << "the countdown has run out";
    ExpectSpinning();
    EXPECT_TRUE(popup->IsAnimRuning) << "and the popup still cannot close";
    Live(1.2);
    EXPECT_EQ(Data().Lamp(), lamps + CountUnderPointer());
    ExpectFreeState();
}

TEST_F(LuckySpinTest, TwoAdSpinsEachPayTheirSectorAndKeepTheLastFreeSpin) {
    const engine::DateTime last = Now().AddSeconds(-600);
    SetLastFreeSpin(last);
    ASSERT_TRUE(Open());
    for (int spin = 0; spin < 2; ++spin) {
        SCOPED_TRACE(spin);
        ExpectAdState();
        const int lamps = Data().Lamp();
        const int shows = rig.analytics->Analytics("show_rewarded_ads");
        Tap(popup->SpinButton);
        EXPECT_EQ(rig.analytics->Analytics("show_rewarded_ads"), shows + 1);
        Live(5.5);  // the built-in advert closes by itself and pays
        ExpectSpinning();
        Live(kSpinSeconds + 0.2);
        EXPECT_EQ(Data().Lamp(), lamps + CountUnderPointer());
        EXPECT_EQ(LastFreeSpin(), Stamp(last));
        EXPECT_FALSE(popup->IsAnimRuning);
    }
    ExpectAdState();
}

TEST_F(LuckySpinTest, EachSectorRestsUnderThePointerWhenTheWheelIsTurnedToIt) {
    ASSERT_TRUE(Open());
    const float start = WheelAngle();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Wheel().SetLocalEuler({0, 0, start - 60.0f * i + 5.9f});
        EXPECT_EQ(SectorUnderPointer(), i);
        // Mid-sector: the neighbours are equally far from the pointer, give or take a little.
        Wheel().SetLocalEuler({0, 0, start - 60.0f * i + 5.9f + 25});
        EXPECT_EQ(SectorUnderPointer(), i);
        Wheel().SetLocalEuler({0, 0, start - 60.0f * i + 5.9f - 25});
        EXPECT_EQ(SectorUnderPointer(), i);
    }
}

TEST_F(LuckySpinTest, OnlyTheFirstSpinOfARunTurnsTheExtraAngle) {
    ASSERT_TRUE(Open());
    LuckySpinAnim& anim = *popup->animSpin;
    float angle = WheelAngle();
    int previous = 0;
    bool first = true;
    for (int sector : {0, 0, 3, 5, 1, 1}) {
        SCOPED_TRACE(sector);
        int finished = 0;
        anim.PlaySpinAnim(sector, [&finished] { ++finished; });
        Live(kSpinSeconds - 0.1);
        EXPECT_EQ(finished, 0);
        Live(0.2);
        EXPECT_EQ(finished, 1);
        const float turned = WheelAngle() - angle;
        EXPECT_NEAR(turned, 12 * 360 + 60 * (previous - sector) + (first ? 5.9f : 0), 0.01f);
        EXPECT_EQ(SectorUnderPointer(), sector);
        angle = WheelAngle();
        previous = sector;
        first = false;
    }
    EXPECT_EQ(anim.timeSpin, 6);
}

TEST_F(LuckySpinTest, SpaceSpinsTheWheelToSectorThreeWithoutAReward) {
    ASSERT_TRUE(Open());
    const int lamps = Data().Lamp();
    rig.Input().KeyPressed(engine::Key::Space);
    Live(kSpinSeconds + 0.2);
    EXPECT_EQ(SectorUnderPointer(), 3);
    EXPECT_EQ(Data().Lamp(), lamps);
    ExpectFreeState();
    EXPECT_FALSE(popup->IsAnimRuning);
    EXPECT_EQ(LastFreeSpin(), Stamp(engine::DateTime{})) << "never spun, still";
}

TEST_F(LuckySpinTest, EverySectorCanBeDrawnAndPaysWhatItShows) {
    ASSERT_TRUE(Open());
    // A quick wheel, and the free spin handed back after each turn.
    popup->animSpin->spinTime = 0.2f;
    popup->animSpin->spinTime2 = 0.1f;
    std::set<int> drawn;
    for (int spin = 0; spin < 120; ++spin) {
        popup->ChangeStatusBtnSpin(StatusSpinBtn::enableFree);
        const int lamps = Data().Lamp();
        popup->SpinBtnOnClick();
        Live(0.4);
        ASSERT_FALSE(popup->IsAnimRuning);
        const int sector = SectorUnderPointer();
        ASSERT_EQ(Data().Lamp() - lamps, popup->stackSpin.at(sector)->count) << spin;
        drawn.insert(sector);
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(LuckySpinTest, CloseWaitsForTheWheelThenShowsTheNewTotalAtHome) {
    ASSERT_TRUE(Open());
    Tap(popup->SpinButton);
    Live(5);
    Tap(popup->CloseButton);
    popup->OnBackClick();
    Live(1);
    EXPECT_TRUE(rig.IsShown(UIConfig::LuckySpinPopup)) << "it cannot close while the wheel turns";
    Live(kSpinSeconds - 6 + 0.2);
    ASSERT_FALSE(popup->IsAnimRuning);

    LampFrame& homeCounter = *HomePanelControl::Ins->lampFrame;
    popup->OnBackClick();
    EXPECT_TRUE(popup->IsAnimRuning);
    EXPECT_EQ(homeCounter.countText->GetText(), std::to_string(Data().Lamp()));
    Live(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::LuckySpinPopup));
    EXPECT_FALSE(popup->IsAnimRuning);

    // The countdown went on while it was away; opened again it shows where it is, worked out
    // from the wall clock (to the whole second, where the running count was a fraction behind).
    Live(10);
    ASSERT_TRUE(Open());
    ExpectAdState();
    EXPECT_NEAR(popup->timerCount->CurrentSecond(), 86400 - 13 - 11 - 1, 1);
}

TEST_F(LuckySpinTest, CloseWaitsForTheGrowInAndForASpinStartedDuringIt) {
    HomePanelControl* home = HomePanelControl::Ins;
    ASSERT_TRUE(home);
    Tap(home->LuckySpinButton);
    popup = rig.Screen<LuckySpinControl>(UIConfig::LuckySpinPopup);
    ASSERT_TRUE(popup);
    rig.tw.Step();
    popup->CloseBtnOnClick();
    popup->SpinBtnOnClick();  // the spin button is not held back by the grow-in
    Live(1);
    EXPECT_TRUE(rig.IsShown(UIConfig::LuckySpinPopup));
    EXPECT_TRUE(popup->IsAnimRuning) << "the grow-in ended, the spin has not";
    popup->CloseBtnOnClick();
    Live(1);
    EXPECT_TRUE(rig.IsShown(UIConfig::LuckySpinPopup));
    Live(kSpinSeconds);
    EXPECT_FALSE(popup->IsAnimRuning);
    popup->CloseBtnOnClick();
    Live(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::LuckySpinPopup));
}

// Once close is accepted the wheel stays still: a spin then would pay lamps behind the home
// counter the close has just refreshed. Opened again, it spins.
TEST_F(LuckySpinTest, NoSpinWhileThePopupShrinksAway) {
    ASSERT_TRUE(Open());
    const int lamps = Data().Lamp();
    Tap(popup->CloseButton);
    Tap(popup->SpinButton);
    Live(kSpinSeconds + 1);
    EXPECT_FALSE(rig.IsShown(UIConfig::LuckySpinPopup));
    EXPECT_EQ(Data().Lamp(), lamps);
    EXPECT_EQ(HomePanelControl::Ins->lampFrame->countText->GetText(), std::to_string(lamps));
    ExpectFreeState();

    ASSERT_TRUE(Open());
    Tap(popup->SpinButton);
    ExpectSpinning();
}

// The popup drawn as the player sees it, in its three button states: nothing cut off. With
// LAMPLIT_SHOTS_DIR set the frames are kept there as PNG files.
TEST_F(LuckySpinTest, DrawnWithEveryTextInsideItsBox) {
    ASSERT_TRUE(Open());
    engine::OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.Ok());
    const char* shots = std::getenv("LAMPLIT_SHOTS_DIR");
    auto draw = [&](const char* name) {
        engine::PixelImage image = testing_support::RenderFrame(*rig.tw, out);
        for (const auto& o : out.GetRenderer()->TextOverflows())
            ADD_FAILURE() << name << ": \"" << o.text << "\" on " << o.node << " is " << o.drawn.x
                          << " x " << o.drawn.y << " in " << o.box.x << " x " << o.box.y;
        if (shots) image.SavePng(std::filesystem::path(shots) / name);
    };
    Live(1);
    draw("spin_free.png");
    Tap(popup->SpinButton);
    Live(2);
    draw("spin_turning.png");
    Live(kSpinSeconds);
    draw("spin_ads.png");
}

}  // namespace
