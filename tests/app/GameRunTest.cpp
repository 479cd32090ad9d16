// Runs the real program as a player or a script would.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/TestWorld.h"

using testing_support::TempDir;

namespace {

struct Outcome {
    int exitCode;
    std::string output;  // standard output and error together
};

Outcome Lamplit(const std::string& args, const std::string& env = "") {
    const std::string command = env + " '" LAMPLIT_BINARY "' " + args + " 2>&1";
    Outcome run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(GameRunTest, HeadlessRunSavesTheFirstRunValues) {
    TempDir dir;
    const std::string data = "--data-dir '" + dir.path.string() + "'";
    const Outcome first = Lamplit("--headless --frames 10 " + data);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("OpenUI LoadingPanel"), std::string::npos) << first.output;

    const Outcome prefs = Lamplit(data + " --print-prefs");
    ASSERT_EQ(prefs.exitCode, 0) << prefs.output;
    EXPECT_NE(prefs.output.find("isFirst=1\n"), std::string::npos) << prefs.output;
    EXPECT_NE(prefs.output.find("Lamp=50\n"), std::string::npos) << prefs.output;
    EXPECT_LT(prefs.output.find("Lamp="), prefs.output.find("isFirst=")) << "sorted by key";
}

TEST(GameRunTest, DataDirectoryFollowsXdgDataHome) {
    TempDir dir;
    const std::string env = "XDG_DATA_HOME='" + dir.path.string() + "'";
    ASSERT_EQ(Lamplit("--headless --frames 2", env).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "lamplit" / "prefs.db"));
}

TEST(GameRunTest, WindowWithoutADisplayPointsToHeadless) {
    TempDir dir;
    const Outcome run = Lamplit("--frames 2 --data-dir '" + dir.path.string() + "'",
                                "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
}

TEST(GameRunTest, UnknownFlagGivesUsageAndCodeTwo) {
    const Outcome run = Lamplit("--no-such-flag");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("Usage"), std::string::npos) << run.output;
}

}  // namespace
