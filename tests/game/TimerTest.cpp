/*
 * Drives a countdown component frame by frame on a test world's clock and checks which texts it
 * writes, when they appear and when the end is reported. The fixture puts the timer beside a text
 * on a node under a popup. Start resets the record and begins a count, Watch steps the world, and
 * Note stores a text with its time when it differs from the last one stored. Two further tests
 * cover the formatting functions and a timer built from a template.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/Template.h"
#include "menus/Timer.h"
#include "support/TestWorld.h"

using engine::Node;
using testing_support::TestWorld;

namespace {

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tw->CreateNode("DynamicDataControl")->AddComponent<DynamicDataControl>();
        popup = tw->CreateNode("Popup");
        Node* n = tw->CreateNode("Timer", popup);
        text = n->AddComponent<engine::Text>();
        text->SetText("idle");
        timer = n->AddComponent<Timer>();
        timer->type = TimerType::second;
        tw.Step();
    }
    // Runs `seconds`, noting each new text with the game time it appeared at.
    void Watch(double seconds) {
        // Adding 0.5 rounds to the nearest frame at 60 per second, so a floating-point error
        // cannot drop one: 1.5 gives 90 steps and 1.0 / 60 gives one.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            tw.Step();
            Note();
        }
    }
    void Note() {
        if (shown.empty() || shown.back().first != text->GetText())
            shown.push_back({text->GetText(), Now()});
    }
    double Now() { return tw->GetClock().Time() - start; }
    void Start(int seconds, std::function<void()> finish) {
        // The start time and the record are reset before CountDown, because that call may already
        // run callbacks that read Now(). The Note after it catches the first value at time 0.
        start = tw->GetClock().Time();
        shown.clear();
        timer->CountDown(seconds, std::move(finish));
        Note();
    }

    TestWorld tw;
    Node* popup = nullptr;
    engine::Text* text = nullptr;
    Timer* timer = nullptr;
    double start = 0;
    std::vector<std::pair<std::string, double>> shown;
};

// The first value shows at 0 s, so 3, 2 and 1 appear at 0, 1 and 2 and the finish comes at 3, with
// no "0" written. The fourth second would catch a further text.
TEST_F(TimerTest, CountsThreeTwoOneAndFinishesOneSecondAfterTheOne) {
    double finishedAt = -1;
    Start(3, [&] { finishedAt = Now(); });
    Watch(4);
    ASSERT_EQ(shown.size(), 3u);
    const char* expected[] = {"3", "2", "1"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].first, expected[i]);
        EXPECT_NEAR(shown[i].second, static_cast<double>(i), 1e-9);
    }
    EXPECT_NEAR(finishedAt, 3, 1e-9);
    EXPECT_EQ(timer->CurrentSecond(), 0);
}

// A count of zero calls back inside CountDown, before a frame has passed.
TEST_F(TimerTest, ZeroFinishesAtOnceAndWritesNothing) {
    int finished = 0;
    timer->CountDown(0, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(text->GetText(), "idle");
    timer->CountDown(-5, {});  // no callback given: nothing to call
    tw.Run(1);
    EXPECT_EQ(text->GetText(), "idle");
}

TEST_F(TimerTest, ARestartShowsTheNewCountAndDropsTheOldFinish) {
    int a = 0, b = 0;
    Start(10, [&] { ++a; });
    Watch(4);
    EXPECT_EQ(text->GetText(), "6");
    timer->CountDown(10, [&] { ++b; });
    EXPECT_EQ(text->GetText(), "10");
    tw.Run(5);
    EXPECT_EQ(text->GetText(), "5");  // counted down by one routine only
    // By now 15 s have passed since the first start and 11 s since the restart, so both counts
    // would have ended: a staying 0 shows that the first callback was dropped.
    tw.Run(6);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(TimerTest, APauseHoldsTheTextAndTheNextValueComesNoSoonerThanASecondLater) {
    int finished = 0;
    Start(5, [&] { ++finished; });
    Watch(1.5);
    timer->StopCountDown(false);
    Watch(3);
    EXPECT_EQ(text->GetText(), "4");
    timer->ContinueCountDown();
    // "4" appeared at 1 s, so "3" was due at 2 s, during the pause from 1.5 to 4.5. The overdue
    // value comes on the first frame after it.
    Watch(1.0 / 60);
    EXPECT_EQ(text->GetText(), "3");  // within a frame of the resume
    EXPECT_NEAR(shown.back().second, 4.5 + 1.0 / 60, 1e-9);

    // A short pause inside a second keeps the one-second beat.
    timer->StopCountDown(false);
    // The pause ends before the next value is due, so "2" still comes one second after "3", not
    // 1.25.
    Watch(0.25);
    timer->ContinueCountDown();
    Watch(1);
    EXPECT_EQ(text->GetText(), "2");
    EXPECT_NEAR(shown.back().second, 4.5 + 1.0 / 60 + 1, 1e-9);
    Watch(3);
    EXPECT_EQ(finished, 1);
}

TEST_F(TimerTest, StoppingCompletelyEndsWithoutFinish) {
    int finished = 0;
    Start(3, [&] { ++finished; });
    Watch(1);
    timer->StopCountDown(true);
    Watch(5);
    EXPECT_EQ(text->GetText(), "2");
    EXPECT_EQ(finished, 0);
}

TEST_F(TimerTest, KeepsCountingWhileItsOwnNodeIsHidden) {
    int finished = 0;
    Start(3, [&] { ++finished; });
    popup->SetActive(false);
    Watch(1.5);
    EXPECT_EQ(text->GetText(), "2");
    Watch(2);
    EXPECT_EQ(finished, 1);
}

TEST_F(TimerTest, ARestartFromItsOwnCallbackLeavesOneCountdownThatCanBeStopped) {
    // The lucky spin may start the next count from the end of the last one, even when that one
    // ended at once.
    int b = 0;
    // The outer call runs its callback before it returns, so the inner count starts while the
    // outer call is still on the stack. Clearing the count's state after the callback would lose
    // the new count.
    timer->CountDown(0, [&] { timer->CountDown(3, [&] { ++b; }); });
    EXPECT_EQ(text->GetText(), "3");
    start = tw->GetClock().Time();
    Watch(1.5);
    EXPECT_EQ(text->GetText(), "2");
    timer->StopCountDown(true);
    Watch(3);
    EXPECT_EQ(text->GetText(), "2");
    EXPECT_EQ(b, 0);
}

TEST_F(TimerTest, ARestartFromATickCountsFromTheNewValueAlone) {
    bool restarted = false;
    timer->Tick = [&] {
        // The nested CountDown fires Tick for its own first value too; without this guard the
        // restarts would recurse.
        if (restarted) return;
        restarted = true;
        timer->CountDown(10, {});
    };
    Start(3, {});
    EXPECT_EQ(text->GetText(), "10");
    Watch(2);
    EXPECT_EQ(text->GetText(), "8");
    // While a count runs, this is the value to be shown next, one below the text.
    EXPECT_EQ(timer->CurrentSecond(), 7);
}

TEST(TimerFormatTest, ThreeFormats) {
    struct Case {
        int second;
        TimerType type;
        const char* text;
    };
    // The leading field does not wrap: 360000 s is 100 hours and 6000 s is 100 minutes.
    const Case cases[] = {
        {59, TimerType::hour, "00:00:59"},      {59, TimerType::minute, "00:59"},
        {59, TimerType::second, "59"},          {5, TimerType::second, "5"},
        {86399, TimerType::hour, "23:59:59"},   {3600, TimerType::hour, "01:00:00"},
        {360000, TimerType::hour, "100:00:00"}, {35999, TimerType::hour, "09:59:59"},
        {65, TimerType::minute, "01:05"},       {6000, TimerType::minute, "100:00"},
        {599, TimerType::minute, "09:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timer::GetCountDownFormat(c.second, c.type), c.text) << c.second;
    EXPECT_EQ(Timer::GetSecondFormat(7), "07");
    EXPECT_EQ(Timer::GetSecondFormat(10), "10");
}

}  // namespace

namespace {

// The display format is a value of the screen's template.
TEST(TimerTemplateTest, FormatComesFromTheTemplate) {
    RegisterGameComponents();
    TestWorld tw;
    tw->CreateNode("DynamicDataControl")->AddComponent<DynamicDataControl>();
    auto t = engine::Template::Parse(R"({ "name": "Countdown", "components": [
        { "type": "Text" }, { "type": "Timer", "timerType": "minute" } ] })",
                                     "Countdown");
    ASSERT_TRUE(t);
    Node* node = t->Instantiate(*tw, nullptr);
    tw.Step();
    Timer* timer = node->GetComponent<Timer>();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->type, TimerType::minute);
    timer->CountDown(65, nullptr);
    EXPECT_EQ(node->GetComponent<engine::Text>()->GetText(), "01:05");
}

}  // namespace
