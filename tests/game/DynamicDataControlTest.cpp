/*
 * Checks how player progress is loaded, changed and written to a preference store, including
 * across restarts. Start opens the store file in a reset world, loads the real start scene and
 * runs one frame, after which the data object has loaded; calling it again acts as a restart over
 * what was stored before. The tests compare the object's getters with the keys in the store, since
 * a value can be right in memory and still not be written. Wipe removes the file when a case needs
 * to begin without earlier data.
 */
#include <limits>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Resources.h"
#include "support/TestWorld.h"
#include "ui/CanvasManager.h"

using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

// Starts the real start scene over a store file, as a run of the game would.
class DataStoreTest : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the component types are registered before a
    // scene template is loaded.
    static void SetUpTestSuite() { RegisterGameComponents(); }

    // Declared before tw: members are destroyed in reverse order, so the world goes before the
    // directory that holds its store file.
    TempDir dir;
    TestWorld tw;
    engine::LogCapture log;

    std::filesystem::path StoreFile() const { return dir.path / "prefs.db"; }

    // A fresh start of the game on the given local date.
    DynamicDataControl& Start(int year = 2026, int month = 12, int day = 23) {
        // The date is set before the scene runs, because the daily reward is worked out while the
        // data loads.
        tw.SetLocalNow(year, month, day);
        tw.Reset(engine::PrefStore::Open(StoreFile()));
        auto scene = tw->GetResources().LoadTemplate("Scenes/Start");
        // EXPECT rather than ASSERT, since GoogleTest's fatal checks can only be used in functions
        // that return void.
        EXPECT_TRUE(scene) << log.Text();
        tw->LoadScene(*scene);
        tw.Step();
        EXPECT_TRUE(DynamicDataControl::Ins);
        return *DynamicDataControl::Ins;
    }
    engine::PrefStore& Prefs() { return tw->Prefs(); }
    // Closes the store and deletes it, as on a fresh install.
    void Wipe() {
        // Moving the world to an in-memory store comes first, so the file is no longer the world's
        // store when it is deleted. The two suffixes are SQLite's side files; remove simply
        // returns false for a file that does not exist, so Wipe also works before the first Start.
        tw.Reset(engine::PrefStore::InMemory());
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(StoreFile().string() + suffix);
    }
};

TEST_F(DataStoreTest, FirstRunGrantsLampsAndOpensTheLoadingScreen) {
    DynamicDataControl& data = Start();
    EXPECT_TRUE(data.IsLoaded);
    EXPECT_EQ(data.Lamp(), 50);
    EXPECT_EQ(Prefs().GetInt("isFirst"), 1);
    EXPECT_EQ(Prefs().GetInt("Lamp"), 50);
    EXPECT_EQ(data.CurLevel(), 1);
    EXPECT_EQ(data.CurPlayingLevel(), 1);
    EXPECT_EQ(data.FindItemCurPlayingLevel(), 1);
    EXPECT_FALSE(Prefs().HasKey("CurPlayingLevel"));  // taken from CurLevel in memory only
    EXPECT_EQ(data.CurDaily(), 1);
    EXPECT_EQ(data.DayClaimDaily(), 0);
    EXPECT_EQ(data.NowDay, 23);

    ASSERT_TRUE(CanvasManager::Ins);
    EXPECT_EQ(CanvasManager::Ins->UIPath, "UI/");
    const auto& menu = CanvasManager::Ins->OpenedUI[static_cast<int>(UILayer::Menu)];
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0]->UIID, "LoadingPanel");
    EXPECT_TRUE(menu[0]->GetNode().ActiveInTree());
    EXPECT_TRUE(log.Has("OpenUI LoadingPanel"));
}

TEST_F(DataStoreTest, LoadsWhenFirstActiveNotWhenCreated) {
    // The same steps as Start but without the frame, to look at the moment between creating the
    // object and loading its data.
    tw.Reset(engine::PrefStore::Open(StoreFile()));
    tw->LoadScene(*tw->GetResources().LoadTemplate("Scenes/Start"));
    ASSERT_TRUE(DynamicDataControl::Ins);
    EXPECT_FALSE(DynamicDataControl::Ins->IsLoaded);
    EXPECT_FALSE(Prefs().HasKey("isFirst"));
    tw.Step();
    EXPECT_TRUE(DynamicDataControl::Ins->IsLoaded);
}

TEST_F(DataStoreTest, SecondRunKeepsTheStoredBalance) {
    // 73 differs from the 50 granted on a first run, so a second grant would be noticed.
    Start().SetLamp(73);
    DynamicDataControl& again = Start();
    EXPECT_EQ(again.Lamp(), 73);
    EXPECT_EQ(Prefs().GetInt("Lamp"), 73);
}

// Every reward goes through one addition: stored at once, and a damaged balance near the top
// of the range stays at the top instead of wrapping to a negative count.
TEST_F(DataStoreTest, LampsWonAreAddedAndStoredWithoutWrapping) {
    struct Case {
        int before, won, after;
    };
    // top - 5 plus 20 would pass the largest int by 15, so the sum has to be held at top.
    const int top = std::numeric_limits<int>::max();
    for (const Case& c : {Case{50, 20, 70}, Case{top - 5, 20, top}, Case{top, 100, top}}) {
        DynamicDataControl& data = Start();
        data.SetLamp(c.before);
        data.AddLamp(c.won);
        EXPECT_EQ(data.Lamp(), c.after) << c.before << " + " << c.won;
        EXPECT_EQ(Prefs().GetInt("Lamp"), c.after);
    }
}

TEST_F(DataStoreTest, CalendarAdvancesOncePerNewDay) {
    struct Case {
        const char* what;
        int claimDay, curDaily;
        int startDay;
        int expected;
    };
    // The reward day moves on by one when a claim was made and its day number differs from
    // today's: 12 and 13 turn 3 into 4, and 7 into 1. A claim day of 0 means none was made. In the
    // last case 5 equals 5, so nothing moves.
    const Case cases[] = {
        {"same day as the claim", 12, 3, 12, 3},
        {"day after the claim", 12, 3, 13, 4},
        {"never claimed", 0, 1, 13, 1},
        {"day 7 wraps", 12, 7, 13, 1},
        {"same day of a later month, stored by an earlier build", 5, 2, 5, 2},
    };
    for (const Case& c : cases) {
        Wipe();
        {
            // The inner scope ends this handle before Start opens the same file.
            auto prefs = engine::PrefStore::Open(StoreFile());
            prefs->SetInt("DayClaimDaily", c.claimDay);
            prefs->SetInt("CurDaily", c.curDaily);
        }
        DynamicDataControl& data = Start(2027, 1, c.startDay);
        EXPECT_EQ(data.CurDaily(), c.expected) << c.what;
        EXPECT_EQ(Prefs().GetInt("CurDaily"), c.expected) << c.what;
    }
}

TEST_F(DataStoreTest, SecondStartOnTheSameDayDoesNotSkipARewardDay) {
    // Claimed on the 12th, so the 13th moves day 1 to 2 and stores 13 as the day of the advance.
    // The claim day is still 12 on the second start, so only that stored 13 prevents another move.
    // The 14th advances again although nothing was claimed on the 13th.
    Start(2027, 3, 12).SetDayClaimDaily(12);
    EXPECT_EQ(Start(2027, 3, 13).CurDaily(), 2);
    EXPECT_EQ(Start(2027, 3, 13).CurDaily(), 2);  // no second advance on the 13th
    EXPECT_EQ(Prefs().GetInt("DayAdvanceDaily"), 13);
    EXPECT_EQ(Start(2027, 3, 14).CurDaily(), 3);
}

TEST_F(DataStoreTest, ProgressSettersMoveOnlyForwardAndWithinTheLevels) {
    DynamicDataControl& data = Start();
    // Small limits, set by hand, keep the edge cases independent of how many levels the game
    // ships.
    data.totalLevelNum = 10;
    data.findItemTotalLevelNum = 4;
    data.SetCurLevel(7);
    data.SetCurLevel(3);   // replaying an old level
    data.SetCurLevel(11);  // winning the last level
    EXPECT_EQ(data.CurLevel(), 7);
    EXPECT_EQ(Prefs().GetInt("CurLevel"), 7);

    // 5 is above the limit of 4 and leaves no key behind, while 4, the last level, is accepted.
    data.SetFindItemCurLevel(5);
    EXPECT_FALSE(Prefs().HasKey("FindItemCurLevel"));
    data.SetFindItemCurLevel(4);
    EXPECT_EQ(Prefs().GetInt("FindItemCurLevel"), 4);

    struct Case {
        int set, expected;
    };
    // Unlike the progress setters, this one may go backwards. Above the limit it returns to 1, so
    // 11 becomes 1, but 0 and -3 are stored as given.
    for (const Case c : {Case{4, 4}, Case{10, 10}, Case{11, 1}, Case{0, 0}, Case{-3, -3}}) {
        engine::LogCapture one;
        data.SetCurPlayingLevel(c.set);
        EXPECT_EQ(data.CurPlayingLevel(), c.expected) << c.set;
        EXPECT_EQ(Prefs().GetInt("CurPlayingLevel"), c.expected) << c.set;
        // The log shows the value passed in, so 11 is logged although 1 is stored.
        EXPECT_TRUE(one.Has("Level Value " + std::to_string(c.set)));
    }
    data.SetFindItemCurPlayingLevel(5);
    EXPECT_EQ(data.FindItemCurPlayingLevel(), 1);
    EXPECT_EQ(Prefs().GetInt("FindItemCurPlayingLevel"), 1);
}

TEST_F(DataStoreTest, DailySetterMovesForwardAndWrapsAfterSeven) {
    DynamicDataControl& data = Start();
    data.SetCurDaily(1);  // not greater: nothing, not even a write
    EXPECT_FALSE(Prefs().HasKey("CurDaily"));
    data.SetCurDaily(7);
    EXPECT_EQ(data.CurDaily(), 7);
    // Passing 7 is the one case here where the day number goes down.
    data.SetCurDaily(8);
    EXPECT_EQ(data.CurDaily(), 1);
    EXPECT_EQ(Prefs().GetInt("CurDaily"), 1);
}

TEST_F(DataStoreTest, DateTimeRoundTripsAndFallsBackOnBadText) {
    DynamicDataControl& data = Start();
    const auto when =
        engine::DateTime::FromCivil(2026, 12, 24, 18, 30, 5, 1234567, engine::DateTimeKind::Local);
    data.SetDateTime("SpinLastTime", when);
    // rfind with position 0 is a starts-with test. The minus sign belongs to this Local time's
    // stored form, and the kind has to survive the round trip along with the ticks.
    EXPECT_EQ(Prefs().GetString("SpinLastTime").rfind("{\"value\":-", 0), 0u)
        << Prefs().GetString("SpinLastTime");
    const auto back = data.GetDateTime("SpinLastTime", {});
    EXPECT_EQ(back.ticks, when.ticks);
    EXPECT_EQ(back.kind, engine::DateTimeKind::Local);

    const auto fallback =
        engine::DateTime::FromCivil(2001, 2, 3, 4, 5, 6, 7, engine::DateTimeKind::Local);
    EXPECT_EQ(data.GetDateTime("NeverWritten", fallback).ticks, fallback.ticks);
    // Three failures at different depths: text that is not JSON, a value that is not a number, and
    // a number that is refused as a date. Each gives the fallback and exactly one warning.
    for (const char* bad : {"garbage", "{\"value\":\"soon\"}", "{\"value\":9223372036854775807}"}) {
        engine::LogCapture one;
        Prefs().SetString("Broken", bad);
        EXPECT_EQ(data.GetDateTime("Broken", fallback).ticks, fallback.ticks) << bad;
        EXPECT_EQ(one.CountAt(engine::LogLevel::Warning), 1) << bad;
    }
}

}  // namespace
