// The daily-reward calendar as the player meets it: opened from the home screen of the whole game,
// with its saved data in memory (or in a folder, where a restart matters).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "game/PopupRig.h"
#include "menus/DailyItem.h"
#include "menus/DailyPopupControl.h"
#include "menus/HomePanelControl.h"
#include "support/RenderRig.h"
#include "support/ScreenRig.h"
#include "ui/CanvasManager.h"
#include "ui/UIConfig.h"

using testing_support::Complaints;
using testing_support::kGreen;
using testing_support::kGrey;
using testing_support::ScreenRig;

namespace {

// The expected text outlines. The first two belong to the count on a tile, the last two to the
// label of the claim button.
constexpr engine::Color kPastOutline{0, 0, 0, 1};
constexpr engine::Color kOpenOutline{0.1f, 0.3f, 0.7f, 1};
constexpr engine::Color kClaimOutline{0.1f, 0.5f, 0.1f, 1};
constexpr engine::Color kNoClaimOutline{0.3f, 0.3f, 0.3f, 1};

// A snapshot of how a tile looks, so that a failing case says what it saw.
struct Look {
    std::string background;
    engine::Color tint;
    std::string icon;
    engine::Color outline;
    bool framed;
};

// Filled as an aggregate, so the values must stay in the order of the fields of Look.
Look LookOf(const DailyItem& item) {
    return {item.itemImage->Sprite(), item.itemImage->GetColor(), item.iconImage->Sprite(),
            item.countText->outlineColor, item.framePick->ActiveSelf()};
}

// Boots the game to the home screen and keeps the popup that Open found. The helpers below
// dereference that pointer, so a test calls Open, or sets popup itself, before using them.
class DailyPopupTest : public ::testing::Test {
  protected:
    // With boot false the rig is left unstarted, so that a derived fixture can choose the stored
    // data and the date before the game reads them.
    explicit DailyPopupTest(bool boot = true) : rig(boot) {
        if (boot) rig.ReachHome();
    }

    // Looked up on each call, so that no pointer to the data is held across a restart.
    DynamicDataControl& Data() { return *DynamicDataControl::Ins; }

    // The way the player gets there: the home's daily button, then the popup's grow-in.
    DailyPopupControl* Open() {
        HomePanelControl* home = HomePanelControl::Ins;
        EXPECT_TRUE(home && rig.IsShown(UIConfig::HomePanel)) << "the home screen must be up";
        // EXPECT is used because ASSERT cannot return from a function that has a result; the null
        // check therefore guards the tap separately.
        if (home) rig.Tap(home->DailyButton);
        // Long enough for the grow-in to end. Taps on closing are dropped until then.
        rig.tw.Run(0.6);
        popup = rig.Screen<DailyPopupControl>(UIConfig::DailyPopup);
        EXPECT_TRUE(popup && rig.IsShown(UIConfig::DailyPopup));
        return popup;
    }
    // Days count from 1 and the list from 0, so day 7 is slot 6. Day 0 would wrap to a huge index,
    // which at() answers with an exception.
    DailyItem& Tile(int day) { return *popup->Item.at(static_cast<size_t>(day - 1)); }
    const DailyItem& Tile(int day) const { return *popup->Item.at(static_cast<size_t>(day - 1)); }
    engine::Image& ClaimFace() {
        return *dynamic_cast<engine::Image*>(popup->ClaimButton->targetGraphic);
    }
    // Closes by the button and waits for the shrink to finish. A failing ASSERT here ends only
    // this helper, and the calling test goes on.
    void CloseAndWait() {
        rig.Tap(popup->CloseButton);
        rig.tw.Run(0.6);
        ASSERT_FALSE(rig.IsShown(UIConfig::DailyPopup));
    }
    // Every tile's look against the look its status asks for; `claimedToday` turns today's
    // tile to the past look.
    void ExpectCalendar(int today, bool claimedToday) {
        for (int day = 1; day <= 7; ++day) {
            SCOPED_TRACE("day " + std::to_string(day));
            const DailyItem& tile = Tile(day);
            const dailyItemStatus status = day < today    ? dailyItemStatus::past
                                           : day == today ? dailyItemStatus::present
                                                          : dailyItemStatus::future;
            EXPECT_EQ(tile.dailyStatus, status);
            // A claim changes the look but not the status. With today at 3 and claimed, days 1 to
            // 3 look past, yet day 3 still has the status present.
            const bool looksPast =
                status == dailyItemStatus::past || (day == today && claimedToday);
            const Look look = LookOf(tile);
            EXPECT_EQ(look.icon, looksPast ? "emoji:✅" : "emoji:💡");
            EXPECT_EQ(look.outline, looksPast ? kPastOutline : kOpenOutline);
            // The big tile keeps its own background in every status, so its tint is left to the
            // test written for it.
            if (!tile.day7) {
                // Slots of itemBtnColor: 0 for past, 1 for future, 2 for present. A claimed today
                // uses slot 0 although its status is present.
                const size_t back = looksPast ? 0 : status == dailyItemStatus::present ? 2 : 1;
                EXPECT_EQ(look.tint, tile.itemBtnColor.at(back));
            }
            // Today is the picked tile when the calendar opens, so this holds only while no other
            // day has been tapped.
            EXPECT_EQ(look.framed, day == today);
            EXPECT_EQ(tile.countText->GetText(), "+" + std::to_string(tile.count));
            EXPECT_EQ(tile.dayText->GetText(), "Day " + std::to_string(day));
        }
    }
    // The flag, the colour of the button's face and the outline of its label must change together,
    // or the button would promise something a tap does not do.
    void ExpectClaimable(bool claimable) {
        EXPECT_EQ(popup->isClaimEnable, claimable);
        EXPECT_EQ(ClaimFace().GetColor(), claimable ? kGreen : kGrey);
        EXPECT_EQ(popup->outLineClaimText->outlineColor,
                  claimable ? kClaimOutline : kNoClaimOutline);
    }

    ScreenRig rig;
    // Set by Open. After a restart it has to be set again before any helper uses it.
    DailyPopupControl* popup = nullptr;
};

TEST_F(DailyPopupTest, FirstRunClaimsDayOneOnceAndItsLampsFlyIntoTheCounter) {
    ASSERT_TRUE(Open());
    ASSERT_EQ(Data().Lamp(), 50);
    ExpectCalendar(1, false);
    ExpectClaimable(true);
    EXPECT_EQ(popup->lampFrame->countText->GetText(), "50");
    EXPECT_EQ(Complaints(rig.log, "Daily"), 0);

    rig.Tap(popup->ClaimButton);
    EXPECT_EQ(Data().Lamp(), 50 + Tile(1).count);
    EXPECT_EQ(Data().DayClaimDaily(), Data().NowDay);
    EXPECT_EQ(rig.tw->Prefs().GetInt("Lamp", 0), 50 + Tile(1).count) << "stored at once";
    EXPECT_EQ(Data().CurDaily(), 1) << "the next tile waits for another day";
    ExpectCalendar(1, true);
    ExpectClaimable(false);
    bool flying = false;
    // One active lamp is enough to show that the flight has begun, so the results are joined with
    // or.
    for (engine::Node* lamp : popup->lampFrame->effectPar) flying |= lamp->ActiveSelf();
    EXPECT_TRUE(flying);

    rig.Tap(popup->ClaimButton);
    // Gives the lamps time to land, so that the counter's text can be compared with the stored
    // total. The second tap must have added nothing to either.
    rig.tw.Run(2);
    EXPECT_EQ(Data().Lamp(), 50 + Tile(1).count) << "one claim a day";
    EXPECT_EQ(popup->lampFrame->countText->GetText(), std::to_string(50 + Tile(1).count));
}

// The claim follows the picked tile and is on only while that tile is today's. Tapping day 3 or 7
// turns it off without touching a status, and tapping day 1 turns it back on.
TEST_F(DailyPopupTest, PickingAnotherDayTurnsTheClaimOffAndTodayTurnsItBackOn) {
    ASSERT_TRUE(Open());
    rig.Tap(Tile(3).itemBtn);
    EXPECT_TRUE(Tile(3).framePick->ActiveSelf());
    EXPECT_FALSE(Tile(1).framePick->ActiveSelf());
    EXPECT_EQ(popup->itemCur, &Tile(3));
    ExpectClaimable(false);
    rig.Tap(popup->ClaimButton);
    EXPECT_EQ(Data().Lamp(), 50);
    // 0 means that no claim has been stored, so the tap on the disabled button left no trace.
    EXPECT_EQ(Data().DayClaimDaily(), 0);
    EXPECT_EQ(Tile(3).dailyStatus, dailyItemStatus::future) << "picking changes no status";
    EXPECT_EQ(LookOf(Tile(3)).icon, "emoji:💡");

    rig.Tap(Tile(7).itemBtn);
    ExpectClaimable(false);
    rig.Tap(Tile(1).itemBtn);
    EXPECT_TRUE(Tile(1).framePick->ActiveSelf());
    EXPECT_FALSE(Tile(7).framePick->ActiveSelf());
    ExpectClaimable(true);
    rig.Tap(popup->ClaimButton);
    EXPECT_EQ(Data().Lamp(), 50 + Tile(1).count) << "today's lamps, not those of the day last seen";
}

TEST_F(DailyPopupTest, ReopenedOnTheSameDayAfterAClaimTodayLooksPastAndCannotBeClaimed) {
    ASSERT_TRUE(Open());
    rig.Tap(popup->ClaimButton);
    CloseAndWait();
    ASSERT_TRUE(Open());
    ExpectCalendar(1, true);
    ExpectClaimable(false);
    EXPECT_EQ(Tile(1).dailyStatus, dailyItemStatus::present);
    // Unlike in the test before, picking today again does not bring the claim back, because it has
    // already been used.
    rig.Tap(Tile(1).itemBtn);
    ExpectClaimable(false);
    rig.Tap(popup->ClaimButton);
    EXPECT_EQ(Data().Lamp(), 50 + Tile(1).count);
}

TEST_F(DailyPopupTest, EachCalendarDayShowsThePastPresentAndFutureTiles) {
    // The calendar is moved on directly; how it advances from day to day is the store's own.
    const int lampsAt[] = {0, 10, 20, 30, 40, 50, 60, 100};
    // lampsAt is indexed by the day, so its slot 0 is padding. The loop begins at 2 because the
    // first-run test covers day 1.
    for (int today = 2; today <= 7; ++today) {
        SCOPED_TRACE("calendar day " + std::to_string(today));
        Data().SetCurDaily(today);
        ASSERT_TRUE(Open());
        ExpectCalendar(today, false);
        ExpectClaimable(true);
        // The total carries over from pass to pass, so only the difference is compared. From 50,
        // day 2 adds 20 to make 70, and day 3 then adds 30 to make 100.
        const int before = Data().Lamp();
        rig.Tap(popup->ClaimButton);
        EXPECT_EQ(Data().Lamp() - before, lampsAt[today]);
        Data().SetDayClaimDaily(0);  // a new day of the month for the next case
        CloseAndWait();
    }
}

TEST_F(DailyPopupTest, TheBigLastTileKeepsItsOwnBackgroundInEveryStatus) {
    ASSERT_TRUE(Open());
    DailyItem& big = Tile(7);
    ASSERT_TRUE(big.day7);
    for (DailyItem* other : popup->Item) EXPECT_EQ(other->day7, other == &big);
    // Future stands at both ends, so that the way back from past is covered as well as the way
    // forward.
    const dailyItemStatus statuses[] = {dailyItemStatus::future, dailyItemStatus::present,
                                        dailyItemStatus::past, dailyItemStatus::future};
    for (dailyItemStatus status : statuses) {
        SCOPED_TRACE(static_cast<int>(status));
        big.ChangeStatus(status);
        EXPECT_EQ(big.itemImage->Sprite(), big.day7Sprite);
        EXPECT_EQ(big.itemImage->GetColor(), big.day7Color);
        EXPECT_EQ(big.itemImage->GetNode().SizeDelta(), big.day7Size);
        EXPECT_EQ(big.iconImage->Sprite(), status == dailyItemStatus::past ? "emoji:✅" : "emoji:💡");
    }
    // And the same through the calendar: today is day 7, then claimed.
    Data().SetCurDaily(7);
    // Reopened so that the popup takes up the new calendar day. The reference to the big tile is
    // still used afterwards, which relies on the same screen being shown again and not a new one.
    CloseAndWait();
    ASSERT_TRUE(Open());
    EXPECT_EQ(big.dailyStatus, dailyItemStatus::present);
    EXPECT_EQ(big.itemImage->GetColor(), big.day7Color);
    rig.Tap(popup->ClaimButton);
    EXPECT_EQ(big.iconImage->Sprite(), "emoji:✅");
    EXPECT_EQ(big.itemImage->GetColor(), big.day7Color);
    EXPECT_EQ(big.itemImage->GetNode().SizeDelta(), big.day7Size);
}

TEST_F(DailyPopupTest, ClosingAfterAClaimShowsTheNewTotalOnTheHomeCounter) {
    ASSERT_TRUE(Open());
    rig.Tap(popup->ClaimButton);
    LampFrame& homeCounter = *HomePanelControl::Ins->lampFrame;
    // A claim updates the popup's own counter at once, but the home counter waits for the popup to
    // close.
    EXPECT_EQ(homeCounter.countText->GetText(), "50") << "the home counts what it last showed";
    rig.Tap(popup->CloseButton);
    // Checked before any waiting: the home total changes with the tap on close, not at the end of
    // the shrink.
    EXPECT_EQ(homeCounter.countText->GetText(), std::to_string(50 + Tile(1).count));
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown(UIConfig::DailyPopup));
    EXPECT_FALSE(popup->IsAnimRuning);
}

TEST_F(DailyPopupTest, CloseAndBackWaitForTheGrowInAndTheShrinkAway) {
    HomePanelControl* home = HomePanelControl::Ins;
    ASSERT_TRUE(home);
    rig.Tap(home->DailyButton);
    // Open is not used here because it would wait until the grow-in is over, and this test needs
    // the popup while it is still moving.
    popup = rig.Screen<DailyPopupControl>(UIConfig::DailyPopup);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsAnimRuning);
    // Both ways out are called directly during the grow-in. They are dropped and not remembered,
    // so the popup is still up a second later.
    popup->OnBackClick();
    popup->CloseBtnOnClick();
    rig.tw.Run(1);
    EXPECT_TRUE(rig.IsShown(UIConfig::DailyPopup)) << "taps while it grows in are dropped";
    EXPECT_FALSE(popup->IsAnimRuning);

    popup->OnBackClick();
    EXPECT_TRUE(popup->IsAnimRuning);
    // This wait and the next add up to 0.6, the time a single close is given elsewhere. The second
    // close in between must not stretch the shrink beyond that.
    rig.tw.Run(0.25);
    popup->CloseBtnOnClick();  // a second close while it shrinks: nothing more happens
    rig.tw.Run(0.35);
    EXPECT_FALSE(rig.IsShown(UIConfig::DailyPopup));
    EXPECT_FALSE(popup->IsAnimRuning);

    // Opened again it grows in from nothing and starts from a fresh calendar.
    rig.Tap(home->DailyButton);
    // The popup counts as shown from the tap on, while it is still growing in.
    EXPECT_TRUE(rig.IsShown(UIConfig::DailyPopup));
    EXPECT_TRUE(popup->IsAnimRuning);
    rig.tw.Run(0.6);
    EXPECT_FALSE(popup->IsAnimRuning);
    EXPECT_TRUE(popup->isClaimEnable);
}

// A restart on the same day keeps the claim: nothing of it lives only in the popup.
class DailyPopupRestartTest : public DailyPopupTest {
  protected:
    // Nothing is booted yet; each test calls Start once its folder and date are ready.
    DailyPopupRestartTest() : DailyPopupTest(false) {}
    // One run of the game on the stored file. The store is put in place before Boot, so that the
    // boot reads it. Called again it acts as a restart on the same data, after which the popup has
    // to be opened anew.
    void Start() {
        rig.UsePrefs(engine::PrefStore::Open(dir.path / "prefs.db"));
        rig.Boot();
        rig.ReachHome();
    }
    // The folder belongs to the test and not to a single run, so the file is still there at the
    // next Start.
    testing_support::TempDir dir;
};

TEST_F(DailyPopupRestartTest, AClaimSurvivesARestartOnTheSameDay) {
    Start();
    ASSERT_TRUE(Open());
    rig.Tap(popup->ClaimButton);
    const int lamps = Data().Lamp();
    // The second start on the same folder is the restart. Neither the lamps nor the used claim may
    // depend on anything held by the first run.
    Start();
    ASSERT_TRUE(Open());
    EXPECT_EQ(Data().Lamp(), lamps);
    ExpectCalendar(1, true);
    ExpectClaimable(false);
}

// Whole dates decide, not days of the month: a claim on the 29th and a start on the 29th of the
// next month is a new day (the next tile, claimable), and so is the same day of the month after
// an advance without a claim. Stored data of earlier builds (the days of the month alone) still
// works.
TEST_F(DailyPopupRestartTest, AClaimOrAnAdvanceAMonthBackIsAnotherDay) {
    struct Date {
        int year, month, day;
    };
    struct Case {
        const char* name;
        // Each date is one more start of the game, in order; no claim is made on any of them
        // except the last, after the checks.
        std::vector<Date> startsAfterTheClaim;  // the player only looks at the calendar
        int today;                              // the calendar day on the last start
        bool claimable;
    };
    // Each case begins with day 1 claimed on 29 December 2026. A start on 30 December moves the
    // calendar to 2, and a start on 30 January then moves it to 3 although day 2 was not claimed.
    // Two starts on the same date move it once, so it stays at 2.
    const Case cases[] = {
        {"the same day a month later", {{2027, 1, 29}}, 2, true},
        {"a day later, then that day a month later", {{2026, 12, 30}, {2027, 1, 30}}, 3, true},
        {"a day later, twice", {{2026, 12, 30}, {2026, 12, 30}}, 2, true},
        {"the same day", {{2026, 12, 29}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or the claim and the calendar day of the previous case would
        // carry over.
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        rig.tw.SetLocalNow(2026, 12, 29);
        Start();
        ASSERT_TRUE(Open());
        rig.Tap(popup->ClaimButton);
        for (const Date& d : c.startsAfterTheClaim) {
            // The date is set before the start, because the calendar moves on when the game
            // starts.
            rig.tw.SetLocalNow(d.year, d.month, d.day);
            Start();
        }
        ASSERT_TRUE(Open());
        EXPECT_EQ(Data().CurDaily(), c.today);
        ExpectClaimable(c.claimable);
        const int lamps = Data().Lamp();
        rig.Tap(popup->ClaimButton);
        // The tap has to match the flag: a claimable day pays its tile's count, any other pays
        // nothing.
        EXPECT_EQ(Data().Lamp(), lamps + (c.claimable ? Tile(c.today).count : 0));
    }
}

TEST_F(DailyPopupRestartTest, DaysOfTheMonthStoredByAnEarlierBuildStillCount) {
    struct Case {
        const char* name;
        // Plain days of the month. An advanceDay of 0 means that the key is not written at all.
        int claimDay, advanceDay, startDay;
        int today;
        bool claimable;
    };
    // The stored calendar day is 3 in each case. Claimed on 12 and started on 12, it stays at 3
    // and is used up. Claimed on 11 with an advance on 12, it has already moved today, so it stays
    // at 3 and can be claimed. Claimed on 11 with no advance stored, the start on 12 moves it to
    // 4.
    const Case cases[] = {
        {"claimed today", 12, 0, 12, 3, false},
        {"claimed yesterday, advanced today", 11, 12, 12, 3, true},
        {"claimed yesterday, not yet advanced", 11, 0, 12, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        {
            // Held in a block of its own, so that this handle is released before Start opens the
            // same file.
            auto prefs = engine::PrefStore::Open(dir.path / "prefs.db");
            prefs->SetInt("isFirst", 1);
            prefs->SetInt("CurDaily", 3);
            prefs->SetInt("DayClaimDaily", c.claimDay);
            if (c.advanceDay) prefs->SetInt("DayAdvanceDaily", c.advanceDay);
        }
        // The month is the same for all cases, and the stored values do not carry one; only the
        // day number is compared with them.
        rig.tw.SetLocalNow(2027, 3, c.startDay);
        Start();
        ASSERT_TRUE(Open());
        EXPECT_EQ(Data().CurDaily(), c.today);
        ExpectClaimable(c.claimable);
    }
}

// The popup drawn as the player sees it: nothing cut off, the claim button's face in its
// state's colour. With LAMPLIT_SHOTS_DIR set the frames are kept there as PNG files.
TEST_F(DailyPopupTest, DrawnWithEveryTextInsideItsBox) {
    ASSERT_TRUE(Open());
    engine::OffscreenRenderer out(1080, 1920);
    ASSERT_TRUE(out.Ok());
    const char* shots = std::getenv("LAMPLIT_SHOTS_DIR");
    // Runs the world before drawing, 2 by default so that movements have settled; the shorter 0.6
    // below catches the lamps in flight. Every frame is checked for text that outgrows its box,
    // and a finding fails the test without stopping it, so the later frames are still drawn.
    auto draw = [&](const char* name, double after = 2) {
        rig.tw.Run(after);
        engine::PixelImage image = testing_support::RenderFrame(*rig.tw, out);
        for (const auto& o : out.GetRenderer()->TextOverflows())
            ADD_FAILURE() << name << ": \"" << o.text << "\" on " << o.node << " is " << o.drawn.x
                          << " x " << o.drawn.y << " in " << o.box.x << " x " << o.box.y;
        if (shots) image.SavePng(std::filesystem::path(shots) / name);
        return image;
    };
    // Taken 40 units away from the button's centre, so that the sample reads the face and not the
    // label. The same point is used before and after the claim.
    const engine::Vec2 claimAt = ScreenRig::At(popup->ClaimButton->GetNode()) + engine::Vec2{0, 40};
    const testing_support::Rgb green{0x2E, 0x9A, 0x5E};
    EXPECT_EQ(testing_support::PixelAt(draw("daily_first_run.png"), claimAt), green);
    rig.Tap(popup->ClaimButton);
    draw("daily_lamps_flying.png", 0.6);
    EXPECT_NE(testing_support::PixelAt(draw("daily_claimed.png"), claimAt), green);
    // Moves the calendar to the last day and clears the stored claim, then reopens the popup so
    // that the final frame shows the big tile as today's, with the claim open.
    Data().SetCurDaily(7);
    Data().SetDayClaimDaily(0);
    CloseAndWait();
    ASSERT_TRUE(Open());
    draw("daily_day7.png");
}

}  // namespace
