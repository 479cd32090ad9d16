/*
 * Checks the services that need no outside network: event logs that write one JSON object per
 * line, and a built-in ad network whose fill, delay and duration are set per unit. One test loads
 * the whole start scene and follows its events into the analytics file; the others drive a single
 * service directly. The advert tests start the network, load a unit, let the world run until the
 * answer comes, and only then show it. That order is needed, because a load made before the start
 * is dropped without a notice.
 */
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "services/AdManager.h"
#include "services/AdView.h"
#include "services/HouseAdNetwork.h"
#include "services/HouseAdSettings.h"
#include "services/JsonLinesLog.h"
#include "services/ServiceHub.h"
#include "support/Sandbox.h"
#include "support/TestWorld.h"

using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

// Exceptions are turned off in the parser, so a broken line becomes a discarded value in the list
// and the tests can count and inspect it. A file that cannot be opened gives an empty list.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// The is_object test must come first, because value() throws on anything that is not an object, a
// discarded line included.
bool HasEvent(const std::vector<nlohmann::json>& lines, const std::string& name) {
    for (const auto& l : lines)
        if (l.is_object() && l.value("name", "") == name) return true;
    return false;
}

TEST(DesktopServicesTest, StartSceneAppliesDefaultsRequestsAnAppOpenAdAndShowsTheBanner) {
    RegisterGameComponents();
    TestWorld tw;
    TempDir dir;
    engine::LogCapture log;
    InstallDesktopServices(*tw, dir.path, true);
    auto scene = tw->GetResources().LoadTemplate("Scenes/Start");
    ASSERT_TRUE(scene) << log.Text();
    tw->LoadScene(*scene);
    tw.Step(300);

    EXPECT_TRUE(log.HasContaining("Remote configuration applied from defaults")) << log.Text();
    EXPECT_TRUE(log.HasContaining("Start request Open App Ads Tier 1")) << log.Text();
    EXPECT_TRUE(log.Has("IsBannerInStart"));
    EXPECT_TRUE(log.Has("ShowBanner"));
    // The requests are logged, but the key and the unit names behind them must not appear in any
    // log line.
    for (const char* secret : {"sdk-key", "lamplit-desktop-open-1", "lamplit-desktop-banner"})
        EXPECT_FALSE(log.HasContaining(secret)) << secret;

    const auto events = ReadLines(dir.path / "analytics.jsonl");
    EXPECT_TRUE(HasEvent(events, "remote_config_applied"));
    EXPECT_TRUE(HasEvent(events, "app_open_request"));
    EXPECT_TRUE(HasEvent(events, "banner_request"));
    for (const auto& e : events) {
        // Every line must have parsed as a whole object, not just the three looked for above.
        ASSERT_TRUE(e.is_object());
        EXPECT_TRUE(e.contains("time") && e.contains("parameters"));
    }
}

TEST(JsonLinesTest, EventsAreAppendedAndAWriteFailureIsLoggedOnce) {
    TestWorld tw;
    TempDir dir;
    engine::LogCapture log;
    JsonLinesAnalytics ok(*tw, dir.path / "analytics.jsonl");
    // An integer parameter must arrive in the file as a number and not as text, which the
    // comparison with 3 below depends on.
    ok.LogEvent("impdau_inter_passed", {{"ImpdauPassed", int64_t{3}}});
    ok.LogEvent("show_rewarded_ads", {{"has_ads", "False"}, {"placement", "hint"}});
    const auto lines = ReadLines(dir.path / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["parameters"]["ImpdauPassed"], 3);
    EXPECT_EQ(lines[1]["parameters"]["placement"], "hint");

    // The parent folder does not exist, so none of the three events can be written, yet together
    // they may log only one error.
    JsonLinesAttribution broken(*tw, dir.path / "no-such-folder" / "attribution.jsonl");
    for (int i = 0; i < 3; ++i) broken.SendEvent("impdau_reward_passed", {{"ImpdauPassed", "3"}});
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1) << log.Text();
}

// On a full disk, every line in the file stays whole: a line that does not fit is taken back,
// the spell is one log line, and the first event after space is freed is a clean line again.
TEST(JsonLinesTest, AFullDiskLeavesOnlyWholeLinesAndOneLogLine) {
    TempDir dir;
    // The tiny disk is mounted in a child process, so expectations go through check. Where the
    // mounts cannot be made, the test is reported as skipped with the reason.
    EXPECT_CHILD_PASSES(testing_support::RunInChild([&](testing_support::ChildChecks& check) {
        std::string why;
        if (!testing_support::EnterPrivateMounts(why) ||
            !testing_support::MountTinyDisk(dir.path, 64 * 1024, why)) {
            check.Skip(why);
        }
        TestWorld tw;
        engine::LogCapture log;
        const auto file = dir.path / "analytics.jsonl";
        JsonLinesAnalytics analytics(*tw, file);
        // Written while there is still room, so one whole line is in the file before the disk
        // fills up.
        analytics.LogEvent("level_start", {{"level", int64_t{1}}});
        check.Expect(testing_support::FillDisk(dir.path), "the disk could not be filled");
        // Lines of many lengths, so that some end right in the last free bytes of a block.
        for (int i = 0; i < 200; ++i) {
            // The note grows by 7 characters a turn, from 0 to 1393, so the lines meet the end of
            // the free space at many different offsets.
            analytics.LogEvent(
                "level_fail",
                {{"level", int64_t{i}}, {"note", std::string(static_cast<size_t>(i * 7), 'x')}});
        }
        check.Expect(log.CountAt(engine::LogLevel::Error) == 1,
                     "one line for the whole spell\n" + log.Text());
        // Frees the space again; the next event must be written without reopening the log by hand.
        std::filesystem::remove(dir.path / "filler");
        analytics.LogEvent("level_passed", {{"level", int64_t{2}}});

        // Binary mode reads the bytes as they stand, so the check of the last character sees the
        // real end of the file.
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        check.Expect(!text.empty() && text.back() == '\n', "the file ends with a line end");
        std::istringstream lines(text);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            const auto event = nlohmann::json::parse(line, nullptr, false);
            check.Expect(event.is_object() && event.contains("name"), "a torn line: " + line);
        }
        // Only level_start and level_passed are certain. How many level_fail lines still fitted
        // depends on the bytes left, so no exact count is asked for.
        check.Expect(count >= 2, "the events before and after the spell are there");
        check.Expect(text.find("level_passed") != std::string::npos, "written again after it");
    }));
}

// A line cut short by a killed run before never runs into the next one.
TEST(JsonLinesTest, ALineTornBeforeDoesNotSpoilTheNext) {
    TestWorld tw;
    TempDir dir;
    const auto file = dir.path / "analytics.jsonl";
    // The torn text has no line end. The log must add one before its own event; otherwise both
    // would form a single unreadable line and the new event would be lost with the old.
    std::ofstream(file) << "{\"time\":\"2026-12-23\",\"name\":\"lev";
    JsonLinesAnalytics analytics(*tw, file);
    analytics.LogEvent("level_start", {{"level", int64_t{1}}});
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].is_discarded());
    EXPECT_EQ(lines[1]["name"], "level_start");
}

// Starts the network and records the rewarded notices in the order they come. Tests compare the
// whole list, so an extra, missing or misplaced notice fails. The member tw must stay declared
// before net, which is taken from its world.
class HouseAdNetworkTest : public ::testing::Test {
  protected:
    TestWorld tw;
    engine::LogCapture log;
    HouseAdNetwork& net = tw->Service<ServiceHub>().House();
    std::vector<std::string> notices;

    void SetUp() override {
        RegisterGameComponents();
        net.InitializeSdk();
        auto& r = net.Rewarded;
        r.Loaded += [this] { notices.push_back("loaded"); };
        r.LoadFailed += [this](int code) { notices.push_back("failed " + std::to_string(code)); };
        r.Displayed += [this] { notices.push_back("displayed"); };
        r.RewardReceived += [this] { notices.push_back("reward"); };
        r.Hidden += [this] { notices.push_back("hidden"); };
    }
};

TEST_F(HouseAdNetworkTest, LoadsAnswerAfterTheirDelayWithFillOrTheUnitsCode) {
    struct Case {
        float fill;
        int code;
        const char* notice;
    };
    for (const Case& c :
         {Case{1, 204, "loaded"}, Case{0, -1009, "failed -1009"}, Case{0, -5001, "failed -5001"}}) {
        notices.clear();
        // The code makes the name differ per case, so no case finds an advert loaded by an earlier
        // one.
        const std::string unit = "unit" + std::to_string(c.code);
        net.SetUnit({unit, c.fill, 1.0f, c.code, 5});
        net.LoadRewardedAd(unit);
        // The delay is 1 second: at 0.9 nothing may have come, and at 1.1 the answer must be
        // there. This holds for failures as well as for fills.
        tw.Run(0.9);
        EXPECT_TRUE(notices.empty());
        tw.Run(0.2);
        EXPECT_EQ(notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(net.IsRewardedAdReady(unit), c.fill > 0);
    }
}

// Nobody would hear the close of an advert shown before the game started the network and
// subscribed its notices: until then nothing loads and nothing is ready.
TEST(HouseAdNetworkStartTest, NothingLoadsOrIsReadyBeforeTheNetworkIsStarted) {
    TestWorld tw;
    engine::LogCapture log;
    HouseAdNetwork& net = tw->Service<ServiceHub>().House();
    int notices = 0;
    net.Interstitial.Loaded += [&notices] { ++notices; };
    net.Interstitial.LoadFailed += [&notices](int) { ++notices; };
    net.Rewarded.Loaded += [&notices] { ++notices; };
    net.Rewarded.LoadFailed += [&notices](int) { ++notices; };
    // Each unit would fill after 0.1 seconds, so a full second of silence means that the loads
    // were refused and not merely slow.
    net.SetDefaultUnit({"", 1, 0.1f, AdErrorCode::NoFill, 5});
    net.LoadInterstitial("full");
    net.LoadRewardedAd("reward");
    tw.Run(1);
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(net.IsInterstitialReady("full"));
    EXPECT_FALSE(net.IsRewardedAdReady("reward"));
    EXPECT_EQ(log.Count("The ad network is not started: it loads no ads"), 1) << "once a run";

    net.InitializeSdk();
    net.LoadInterstitial("full");
    net.LoadRewardedAd("reward");
    tw.Run(1);
    // Exactly two notices, one per load made after the start. Had the two earlier loads been kept
    // and replayed, there would be four.
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(net.IsInterstitialReady("full"));
    EXPECT_TRUE(net.IsRewardedAdReady("reward"));
}

TEST_F(HouseAdNetworkTest, RewardedAdRewardsAtTheEndOfItsCountdownThenCloses) {
    net.SetUnit({"unit", 1, 0, 204, 3});
    net.LoadRewardedAd("unit");
    tw.Step(2);
    net.ShowRewardedAd("unit");
    ASSERT_TRUE(net.IsShowingFullScreen());
    // The countdown lasts 3 seconds, so there is no reward yet at 2.5; the further second carries
    // it past the end. The reward must come before the hidden notice.
    tw.Run(2.5);
    EXPECT_EQ(notices, (std::vector<std::string>{"loaded", "displayed"}));
    tw.Run(1);
    EXPECT_EQ(notices, (std::vector<std::string>{"loaded", "displayed", "reward", "hidden"}));
    EXPECT_FALSE(net.IsShowingFullScreen());
}

TEST_F(HouseAdNetworkTest, ClosingARewardedAdEarlyForfeitsTheReward) {
    // With automatic closing off, the close button is what ends the advert here.
    net.SetAutoClose(false);
    net.SetUnit({"unit", 1, 0, 204, 3});
    net.LoadRewardedAd("unit");
    tw.Step(2);
    net.ShowRewardedAd("unit");
    tw.Run(1);
    ASSERT_TRUE(net.CurrentView());
    EXPECT_TRUE(net.CurrentView()->closeButton) << "the view comes from its template";
    net.CurrentView()->closeButton->onClick.Raise();
    // Runs well past the 3-second countdown, so a reward that was still pending after the close
    // would show up in the list.
    tw.Run(5);
    EXPECT_EQ(notices, (std::vector<std::string>{"loaded", "displayed", "hidden"}));
}

}  // namespace

// The house network's scene values are outside input: out-of-range or non-numbers are brought
// into range with a warning, so an advert can neither fail to end nor end before it began.
TEST(HouseAdSettingsTest, OutOfRangeSceneValuesAreBroughtIntoRange) {
    struct Case {
        const char* why;
        float fill, delay, duration;
        float wantFill, wantDelay, wantDuration;
    };
    // Comparisons with NaN are false, so a plain clamp would let it through; the last case expects
    // 0 for all three values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fill is held to 0 to 1, delay and duration to 0 to 60: a fill of 7 becomes 1, and a delay of
    // 1e30 becomes 60.
    for (const Case& c :
         {Case{"sound values stay", 0.5f, 1, 5, 0.5f, 1, 5}, Case{"negative", -1, -2, -3, 0, 0, 0},
          Case{"huge", 7, 1e30f, 1e30f, 1, 60, 60}, Case{"not numbers", nan, nan, nan, 0, 0, 0}}) {
        SCOPED_TRACE(c.why);
        TestWorld tw;
        engine::LogCapture log;
        auto node = tw->CreateDetached("Ads");
        auto* settings = node->AddComponent<HouseAdSettings>();
        // The values are set while the node is still detached, so they are in place when it enters
        // the world.
        settings->defaultUnit = {"", c.fill, c.delay, AdErrorCode::NoFill, c.duration};
        tw->AddRoot(std::move(node));
        // This name has no settings of its own, so the network answers with the default unit taken
        // from the scene.
        const HouseAdUnit& unit = tw->Service<ServiceHub>().House().Unit("any-unit");
        EXPECT_FLOAT_EQ(unit.fillRate, c.wantFill);
        EXPECT_FLOAT_EQ(unit.loadDelay, c.wantDelay);
        EXPECT_FLOAT_EQ(unit.adDuration, c.wantDuration);
    }
}
