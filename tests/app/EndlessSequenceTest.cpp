// The whole endless mode as one long evening of play: from the home screen every level in turn,
// in either order the remote settings can choose, opened by the next-level popup of the one
// before, won by the touches of a player who knows the answer, through the real gameplay screen
// with its celebrations, adverts and rate popups. Along the way the order is checked for variety:
// no kind of level may come more than three times in a row.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelType.h"
#include "menus/HomePanelControl.h"
#include "menus/RatePopupControl.h"
#include "services/RemoteConfigManager.h"
#include "support/JourneyRig.h"
#include "ui/GameplayUIControl.h"

using testing_support::JourneyRig;

namespace {

// The longest stretch of one kind in a sequence of kinds, and where it ends (a 1-based place).
struct LongestRun {
    size_t length = 0;
    size_t endsAt = 0;
};
LongestRun LongestRunOfOneKind(const std::vector<LevelType>& kinds) {
    LongestRun longest;
    size_t run = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        run = i > 0 && kinds[i] == kinds[i - 1] ? run + 1 : 1;
        if (run > longest.length) longest = {run, i + 1};
    }
    return longest;
}

TEST(LevelKindRunTest, TheLongestRunOfOneKindIsFoundWhereverItLies) {
    using K = LevelType;
    struct Case {
        std::vector<K> kinds;
        size_t length, endsAt;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{K::Draw}, 1, 1},
        {{K::Draw, K::Erase, K::Draw}, 1, 1},
        {{K::Scan, K::Move, K::Move, K::Move, K::Move, K::Erase}, 4, 5},
        {{K::Erase, K::Erase, K::Scan, K::Draw, K::Draw, K::Draw}, 3, 6},
    };
    for (const Case& c : cases) {
        const LongestRun run = LongestRunOfOneKind(c.kinds);
        EXPECT_EQ(run.length, c.length);
        EXPECT_EQ(run.endsAt, c.endsAt);
    }
}

class EndlessSequenceTest : public ::testing::TestWithParam<bool> {
  protected:
    bool Sexy() const { return GetParam(); }
    DynamicDataControl& Data() { return rig.Data(); }
    GameplayControl& Gameplay() { return rig.Gameplay(); }

    // The rate popup comes over the level after some wins; a player answers "later".
    void AnswerTheRatePopupIfShown() {
        if (!rig.IsShown(UIConfig::RatePopup)) return;
        auto* rate = rig.Screen<RatePopupControl>(UIConfig::RatePopup);
        ASSERT_TRUE(rate && rate->LaterButton);
        rig.Live(0.6);
        rig.Press(rate->LaterButton);
        rig.Live(0.6);
        ++ratePopups;
        EXPECT_FALSE(rig.IsShown(UIConfig::RatePopup)) << "closed by its later button";
    }

    JourneyRig rig;
    int ratePopups = 0;
};

TEST_P(EndlessSequenceTest, EveryLevelIsWonInOrderThroughTheGameplayScreen) {
    const auto started = std::chrono::steady_clock::now();
    rig.Boot();
    ASSERT_TRUE(RemoteConfigManager::Ins);
    RemoteConfigManager::Ins->IsSexyLevelOn = Sexy();
    rig.ReachHome();
    rig.Press(rig.Home().EndlessButton);
    rig.Live(0.6);
    ASSERT_TRUE(rig.IsShown(UIConfig::GameplayPanel));

    const int total = Data().totalLevelNum;
    const std::vector<int>& order =
        Sexy() ? Gameplay().SexyLevelOrder : Gameplay().NoSexyLevelOrder;
    ASSERT_EQ(static_cast<int>(order.size()), total);
    std::vector<LevelType> kinds;
    for (int place = 1; place <= total; ++place) {
        SCOPED_TRACE("place " + std::to_string(place) + ", template Level" +
                     std::to_string(order[static_cast<size_t>(place - 1)]));
        ASSERT_EQ(Gameplay().curLevelIndex, place);
        ASSERT_TRUE(Gameplay().LiveLevel());
        kinds.push_back(Gameplay().curLevelType);
        rig.WinCurrentLevel();
        if (HasFatalFailure()) return;
        if (place < total) {
            rig.PressNext();
            if (HasFatalFailure()) return;
            AnswerTheRatePopupIfShown();
        } else {
            ASSERT_TRUE(rig.WaitForNextPopup()) << "the last level is celebrated too";
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ sequence ] " << total << " levels in the " << (Sexy() ? "varied" : "plain")
              << " order played in " << seconds << " s\n";

    EXPECT_EQ(Data().CurLevel(), total) << "the furthest level reached is kept";
    EXPECT_EQ(rig.analytics->Analytics("level_passed" + PaddedLevelNumber(total)), 1)
        << "the last win is told";
    EXPECT_GE(ratePopups, 1) << "the rate popup came on the way";
    EXPECT_EQ(rig.log.CountAt(engine::LogLevel::Error), 0);

    const LongestRun run = LongestRunOfOneKind(kinds);
    EXPECT_LE(run.length, 3u) << run.length << " levels of kind "
                              << LevelTypeName(kinds[run.endsAt - 1])
                              << " in a row, ending at place " << run.endsAt;
}

INSTANTIATE_TEST_SUITE_P(BothOrders, EndlessSequenceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Varied") : std::string("Plain");
                         });

}  // namespace
