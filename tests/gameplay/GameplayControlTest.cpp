/*
 * Drives GameplayControl through a scene rig and a scripted level, then reads back its state, the
 * stored progress, the log, the rumbles and the analytics events. A typical test fills the order
 * lists, opens a level number, and lets the scripted level answer a check with a win or a failure.
 * The lists must be filled before the open, since opening looks the template up in them. The
 * scripted answer is static, and the rig's constructor resets it, so a test starts without an
 * answer.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/StaticClass.h"
#include "engine/platform/PrefStore.h"
#include "gameplay/GameplayRig.h"
#include "services/RemoteConfigManager.h"
#include "ui/GameplayUIControl.h"

using testing_support::GameplayRig;
using testing_support::ScriptedLevelControl;

namespace {

TEST(PaddedLevelNumber, PadsToThreeDigits) {
    // Numbers that already have three digits stay as they are, and 1000 keeps its four: the
    // padding sets a least width and cuts nothing off.
    const std::vector<std::pair<int, std::string>> cases{
        {1, "001"},  {7, "007"},   {9, "009"},   {10, "010"},   {42, "042"},
        {99, "099"}, {100, "100"}, {123, "123"}, {1000, "1000"}};
    for (const auto& [number, text] : cases) EXPECT_EQ(PaddedLevelNumber(number), text) << number;
}

class GameplayControlTest : public ::testing::Test {
  protected:
    // The flag is static and outlives the fixture, so a win that leaves it raised would leak into
    // the next test.
    void TearDown() override { GameplayUIControl::IsAnimRuning = false; }
    // Every level number maps to the scripted draw-kind level, so any number can be played.
    void MapEverythingTo(int templateNumber, int count) {
        // Both lists get the same content, so the mapping holds whichever of them the remote
        // switch selects. Level n reads entry n - 1, which makes `count` the highest number that
        // can be opened.
        rig.Gameplay().NoSexyLevelOrder.assign(static_cast<size_t>(count), templateNumber);
        rig.Gameplay().SexyLevelOrder.assign(static_cast<size_t>(count), templateNumber);
    }
    // The answer is set before the check because the scripted level reads it inside CheckWin. That
    // level ignores the argument 0. Once the level is won the check no longer reaches it, so a
    // second call has no effect.
    void Answer(bool ok) {
        ScriptedLevelControl::answer = ok;
        rig.Gameplay().CheckWin({0});
        rig.tw.Step();
    }
    GameplayRig rig;
};

TEST_F(GameplayControlTest, CreatesTheMappedTemplateAndTellsTheInputItsKind) {
    // Level 1 reads entry 0 and opens template 4; level 2 reads entry 1 and opens template 1.
    rig.Gameplay().NoSexyLevelOrder = {4, 1};
    ASSERT_TRUE(rig.Open(1));
    EXPECT_TRUE(rig.log.Has("Levels/Level4"));
    EXPECT_TRUE(rig.log.Has("LevelType Draw"));
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 1);
    EXPECT_EQ(rig.Gameplay().curLevelType, LevelType::Draw);
    ASSERT_NE(rig.Level(), nullptr);
    EXPECT_EQ(rig.Level()->GetNode().Parent(), rig.Gameplay().levelParent);
    EXPECT_TRUE(rig.User().IsPlaying);
    EXPECT_EQ(rig.analytics->analytics.size(), 0u) << "no start event while the switch is off";

    ASSERT_TRUE(rig.Open(2));
    EXPECT_EQ(rig.Level()->levelType, LevelType::Erase);
    EXPECT_EQ(rig.Gameplay().levelParent->ChildCount(), 1u) << "the old level is gone";
}

TEST_F(GameplayControlTest, StartEventCarriesTheTemplateNumberWhileTheSwitchIsOn) {
    RemoteConfigManager remote;  // not in the scene: only its switch matters here
    RemoteConfigManager::Ins = &remote;
    remote.IsSexyLevelOn = true;
    // Level 2 reads entry 1, template 8. The event must therefore end in 008 and not in 002, which
    // tells the template number from the level number.
    rig.Gameplay().SexyLevelOrder = {3, 8};
    ASSERT_TRUE(rig.Open(2));
    // Ins points at a local object, so it is cleared before that object goes out of scope.
    RemoteConfigManager::Ins = nullptr;
    EXPECT_EQ(rig.Events("level_start_008"), 1);
    EXPECT_TRUE(rig.log.Has("Levels/Level8"));
}

TEST_F(GameplayControlTest, ALevelThatCannotOpenLeavesTheCurrentOne) {
    ASSERT_TRUE(rig.Open(1));
    BaseLevelControl* before = rig.Level();
    struct Case {
        int level;
        const char* why;
    };
    for (const Case& c :
         {Case{0, "below the list"}, Case{11, "beyond the list"}, Case{9, "no such template"},
          Case{5, "no level on the root"}, Case{6, "a malformed template"}}) {
        // Cleared for each case, so the warning counted below comes from this failed open and not
        // from an earlier one.
        rig.log.Clear();
        EXPECT_FALSE(rig.Open(c.level)) << c.why;
        EXPECT_EQ(rig.Level(), before) << c.why;
        EXPECT_EQ(rig.Gameplay().curLevelIndex, 1) << c.why;
        EXPECT_GE(rig.log.CountAt(engine::LogLevel::Warning), 1) << c.why;
    }
    // Going back from level 1 asks for level 0, which is refused like any number below the list:
    // there is no wrap to the last level in this direction.
    rig.Gameplay().PreLevel();  // from level 1 to 0
    rig.tw.Step();
    EXPECT_EQ(rig.Level(), before);
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 1);
}

TEST_F(GameplayControlTest, FailuresBuzzAndCountExceptForScanAndFindItem) {
    // 130 entries make level 123 valid, so the failure event can be checked with a number that
    // needs no padding.
    MapEverythingTo(8, 130);  // a draw-kind level
    ASSERT_TRUE(rig.Open(123));
    Answer(false);
    EXPECT_EQ(rig.rumbles, 1);
    EXPECT_TRUE(rig.log.Has("VibrateHere"));
    EXPECT_EQ(rig.Events("level_failed_123"), 1);
    EXPECT_EQ(rig.wins, 0);

    MapEverythingTo(7, 130);  // a scan-kind level
    ASSERT_TRUE(rig.Open(5));
    Answer(false);
    // The count still stands at 1 from the draw-kind failure above, so the scan-kind failure added
    // nothing.
    EXPECT_EQ(rig.rumbles, 1);
    EXPECT_EQ(rig.Events("level_failed_005"), 0);
}

TEST_F(GameplayControlTest, TheVibrationSwitchIsStoredAndSilencesFailures) {
    EXPECT_TRUE(rig.Gameplay().IsVibrateOn);
    EXPECT_FALSE(rig.Gameplay().TurnOnOffVibrate());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(rig.tw->Prefs().GetInt(GameplayControl::kVibrateKey, -1), 0);
    MapEverythingTo(8, 10);
    ASSERT_TRUE(rig.Open(3));
    Answer(false);
    EXPECT_EQ(rig.rumbles, 0);
    // The switch silences the rumble alone; the failure event is still sent.
    EXPECT_EQ(rig.Events("level_failed_003"), 1);
    EXPECT_TRUE(rig.Gameplay().TurnOnOffVibrate());
    EXPECT_EQ(rig.tw->Prefs().GetInt(GameplayControl::kVibrateKey, -1), 1);
}

TEST_F(GameplayControlTest, AWinIsRecordedOnce) {
    MapEverythingTo(8, 10);
    ASSERT_TRUE(rig.Open(4));
    Answer(true);
    EXPECT_EQ(rig.wins, 1);
    EXPECT_EQ(rig.Events("level_passed004"), 1);
    EXPECT_TRUE(rig.Gameplay().IsWin);
    EXPECT_FALSE(rig.User().IsPlaying);
    EXPECT_TRUE(rig.User().IsWin);
    EXPECT_EQ(rig.Data().CurLevel(), 5);
    EXPECT_EQ(rig.Data().CurPlayingLevel(), 5);
    auto* level = rig.Level<ScriptedLevelControl>();
    // Counting the checks the level received shows that the controller stops the second one before
    // it gets there, rather than merely ignoring its answer.
    const size_t checks = level->checks.size();
    Answer(true);  // the release after a win while dragging, say
    EXPECT_EQ(level->checks.size(), checks) << "a won level gets no more checks";
    EXPECT_EQ(rig.wins, 1);
    EXPECT_EQ(rig.Events("level_passed004"), 1);
}

TEST_F(GameplayControlTest, ReplayingAnEarlierLevelKeepsTheReachedLevel) {
    MapEverythingTo(8, 10);
    rig.Data().SetCurLevel(7);
    ASSERT_TRUE(rig.Open(3));
    rig.Gameplay().ReplayLevel();
    rig.tw.Step();
    Answer(true);
    // Winning level 3 would give 4 as the reached level, which is below the stored 7, so 7 stays.
    // The level to play next follows the win all the same: 3 + 1 = 4.
    EXPECT_EQ(rig.Data().CurLevel(), 7);
    EXPECT_EQ(rig.Data().CurPlayingLevel(), 4);
}

TEST_F(GameplayControlTest, FindItemWinsStoreTheFindItemProgress) {
    rig.Gameplay().NoSexyLevelOrder = {1};
    ASSERT_TRUE(rig.Open(1, GameplayType::FindItem));
    EXPECT_TRUE(rig.log.Has("FindItemLevels/Level1"));
    Answer(false);
    EXPECT_EQ(rig.rumbles, 0) << "find-item failures are silent";
    // The failure before left the level open, so this win still counts. It moves the find-item
    // progress to 2, while the progress of the endless mode stays at 1.
    Answer(true);
    EXPECT_EQ(rig.Data().FindItemCurLevel(), 2);
    EXPECT_EQ(rig.Data().FindItemCurPlayingLevel(), 2);
    EXPECT_EQ(rig.Data().CurLevel(), 1);
}

TEST_F(GameplayControlTest, TheRatePopupFollowsWinsOnLevelFourAndEveryTwentiethAfter) {
    MapEverythingTo(8, 50);
    struct Case {
        int level;
        int rated;
        bool opens;
    };
    // The popup is due at 4, 24 and 44, that is 4 plus a multiple of 20. Level 14 is only 10 past
    // 4, and the last case is due by number but already rated.
    for (const Case& c : {Case{4, 0, true}, Case{24, 0, true}, Case{44, 0, true}, Case{5, 0, false},
                          Case{14, 0, false}, Case{4, 1, false}}) {
        rig.tw->Prefs().SetInt(StaticClass::RATE, c.rated);
        ASSERT_TRUE(rig.Open(c.level));
        rig.log.Clear();
        Answer(true);
        // The flag is up from the win until the popup opens. Where no popup is due it is never
        // raised.
        EXPECT_EQ(GameplayUIControl::IsAnimRuning, c.opens) << c.level;
        rig.tw.Run(1.9);
        EXPECT_FALSE(rig.log.Has("OpenUI RatePopup")) << c.level << ": not before 2 s";
        // Together with the 1.9 s above this makes at least 2.1 s since the win, just past the 2 s
        // delay.
        rig.tw.Run(0.2);
        EXPECT_EQ(rig.log.Has("OpenUI RatePopup"), c.opens) << c.level;
        EXPECT_FALSE(GameplayUIControl::IsAnimRuning) << c.level;
    }
}

TEST_F(GameplayControlTest, TheDebugWinEndsTheLevelWithoutEventOrRatePopup) {
    MapEverythingTo(8, 10);
    // Level 4 is one where a normal win opens the rate popup, and the 2.5 s below outlast its
    // delay, so the missing popup is due to the debug win.
    ASSERT_TRUE(rig.Open(4));
    rig.Gameplay().CheatWin();
    rig.tw.Run(2.5);
    EXPECT_EQ(rig.Level<ScriptedLevelControl>()->ends, 1);
    EXPECT_EQ(rig.wins, 1);
    EXPECT_EQ(rig.analytics->analytics.size(), 0u);
    EXPECT_FALSE(rig.log.Has("OpenUI RatePopup"));
    EXPECT_EQ(rig.Data().CurLevel(), 5);
    EXPECT_FALSE(rig.User().IsPlaying);
}

TEST_F(GameplayControlTest, AWinHandlerThatMovesOnStoresTheProgressOfTheWonLevel) {
    MapEverythingTo(8, 10);
    ASSERT_TRUE(rig.Open(3));
    // The handler runs while the win of level 3 is still being handled, so the current index is
    // already 4 when control returns. Progress taken from that index would come out as 5 instead
    // of 3 + 1 = 4, and win flags set afterwards would land on the new level.
    rig.Gameplay().Win += [this] { rig.Gameplay().NextLevel(); };
    Answer(true);
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 4);
    EXPECT_EQ(rig.Data().CurLevel(), 4) << "level 4 is reached, not passed";
    EXPECT_EQ(rig.Data().CurPlayingLevel(), 4);
    EXPECT_FALSE(rig.Gameplay().IsWin) << "the new level is playing";
    EXPECT_TRUE(rig.User().IsPlaying);
}

TEST_F(GameplayControlTest, AWonLevelIsNotWonAgainByTheDebugWin) {
    MapEverythingTo(8, 10);
    struct Case {
        const char* how;
        bool debug;
    };
    for (const Case& c :
         {Case{"a solved level", false}, Case{"a level won by the debug win", true}}) {
        ASSERT_TRUE(rig.Open(3)) << c.how;
        // The rig adds up wins over both cases, so the count restarts for each.
        rig.wins = 0;
        if (c.debug)
            rig.Gameplay().CheatWin();
        else
            Answer(true);
        auto* level = rig.Level<ScriptedLevelControl>();
        ASSERT_EQ(level->ends, 1) << c.how;
        rig.Gameplay().CheatWin();
        EXPECT_EQ(rig.wins, 1) << c.how << ": the screens celebrate once";
        EXPECT_EQ(level->ends, 1) << c.how;
    }
}

TEST_F(GameplayControlTest, ALateFailureOfAWonLevelIsSilent) {
    MapEverythingTo(8, 10);
    // The level now keeps the callback instead of answering, which lets the test win the level
    // first and deliver the failure afterwards.
    ScriptedLevelControl::later = true;
    ASSERT_TRUE(rig.Open(3));
    rig.Gameplay().CheckWin({0});
    auto* level = rig.Level<ScriptedLevelControl>();
    ASSERT_TRUE(level->pending);
    rig.Gameplay().CheatWin();
    level->pending(false);
    EXPECT_EQ(rig.rumbles, 0);
    EXPECT_EQ(rig.Events("level_failed_003"), 0);
}

TEST_F(GameplayControlTest, ALevelDestroyedBehindItsBackIsForgotten) {
    MapEverythingTo(8, 10);
    ASSERT_TRUE(rig.Open(3));
    rig.Level()->GetNode().Destroy();  // as a screen clearing its level area might
    // The frame lets the destruction take effect before the controller is called. The check, the
    // hint and the debug win that follow must all cope with a level that is gone.
    rig.tw.Step();
    rig.Gameplay().CheckWin({0});
    rig.Gameplay().ShowHint();
    rig.Gameplay().CheatWin();
    EXPECT_EQ(rig.Gameplay().curLevel, nullptr);
    EXPECT_EQ(rig.wins, 0) << "there was nothing to win";
    ASSERT_TRUE(rig.Open(4));
    EXPECT_EQ(rig.Gameplay().levelParent->ChildCount(), 1u);
}

TEST_F(GameplayControlTest, NavigationWrapsAfterTheLastLevel) {
    // The lists hold 10 entries, so level 9 could be opened: the step from 8 to 1 comes from the
    // total and not from the length of the lists.
    MapEverythingTo(8, 10);  // the rig's endless total is 8
    ASSERT_TRUE(rig.Open(8));
    rig.Gameplay().NextLevel();
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 1);
    rig.Gameplay().NextLevel();
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 2);
    rig.Gameplay().PreLevel();
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 1);
    rig.Gameplay().GoToLevel(6);
    EXPECT_EQ(rig.Gameplay().curLevelIndex, 6);
    rig.Gameplay().ShowHint();
    EXPECT_EQ(rig.Level<ScriptedLevelControl>()->hints, 1);
}

TEST_F(GameplayControlTest, SetLevelMapsEveryNumberToItsOwnTemplate) {
    rig.Gameplay().SetLevel();
    ASSERT_EQ(rig.Gameplay().NoSexyLevelOrder.size(), 281u);
    EXPECT_EQ(rig.Gameplay().SexyLevelOrder.front(), 1);
    EXPECT_EQ(rig.Gameplay().SexyLevelOrder.back(), 281);
    // Entry 6 belongs to level 7, so a sample from the middle shows the same one-to-one mapping as
    // the two ends.
    EXPECT_EQ(rig.Gameplay().NoSexyLevelOrder[6], 7);
}

}  // namespace
