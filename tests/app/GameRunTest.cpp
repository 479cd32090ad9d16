// Runs the real program as a player or a script would.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/RunBinary.h"
#include "support/TestWorld.h"

using testing_support::RunLamplit;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

TEST(GameRunTest, HeadlessRunSavesTheFirstRunValues) {
    TempDir dir;
    const std::string data = "--data-dir '" + dir.path.string() + "'";
    const RunResult first = RunLamplit("--headless --frames 10 " + data);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("OpenUI LoadingPanel"), std::string::npos) << first.output;

    const RunResult prefs = RunLamplit(data + " --print-prefs");
    ASSERT_EQ(prefs.exitCode, 0) << prefs.output;
    EXPECT_NE(prefs.output.find("isFirst=1\n"), std::string::npos) << prefs.output;
    EXPECT_NE(prefs.output.find("Lamp=50\n"), std::string::npos) << prefs.output;
    EXPECT_LT(prefs.output.find("Lamp="), prefs.output.find("isFirst=")) << "sorted by key";
}

TEST(GameRunTest, DataDirectoryFollowsXdgDataHome) {
    TempDir dir;
    const std::string env = "XDG_DATA_HOME='" + dir.path.string() + "'";
    ASSERT_EQ(RunLamplit("--headless --frames 2", env).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "lamplit" / "prefs.db"));
}

TEST(GameRunTest, WindowWithoutADisplayPointsToHeadless) {
    TempDir dir;
    const RunResult run = RunLamplit("--frames 2 --data-dir '" + dir.path.string() + "'",
                                     "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
}

TEST(GameRunTest, UnknownFlagGivesUsageAndCodeTwo) {
    const RunResult run = RunLamplit("--no-such-flag");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("Usage"), std::string::npos) << run.output;
}

}  // namespace
