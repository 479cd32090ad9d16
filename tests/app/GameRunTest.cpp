// Runs the real program as a player or a script would.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/DataDirectory.h"
#include "engine/platform/PrefStore.h"
#include "support/RunBinary.h"
#include "support/Sandbox.h"
#include "support/TestWorld.h"

using testing_support::RunLamplit;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

// Uses two separate processes: the second can print the values only if the first one saved them to
// the folder.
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
    // The order is by byte value, where capitals come before small letters, so Lamp precedes
    // isFirst. A sort that ignored case would put them the other way round.
    EXPECT_LT(prefs.output.find("Lamp="), prefs.output.find("isFirst=")) << "sorted by key";
}

TEST(GameRunTest, DataDirectoryFollowsXdgDataHome) {
    TempDir dir;
    // No --data-dir is given here, so the folder has to be worked out from this variable.
    const std::string env = "XDG_DATA_HOME='" + dir.path.string() + "'";
    ASSERT_EQ(RunLamplit("--headless --frames 2", env).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "lamplit" / "prefs.db"));
}

TEST(GameRunTest, WindowWithoutADisplayPointsToHeadless) {
    TempDir dir;
    // SDL_VIDEODRIVER is cleared as well as the two display variables, because a value such as
    // dummy would let SDL start without a display and the run would not fail.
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

TEST(GameRunTest, ASecondCopyOnTheSameSavedDataIsRefused) {
    TempDir dir;
    const std::string data = "--data-dir '" + dir.path.string() + "'";
    {
        // The test process itself plays the part of the running copy by holding the folder's lock
        // until the end of this block.
        auto running = engine::DataDirectoryLock::Acquire(dir.path);
        ASSERT_TRUE(running && running->Holds());
        const RunResult second = RunLamplit("--headless --frames 2 " + data);
        EXPECT_EQ(second.exitCode, 1) << second.output;
        EXPECT_NE(second.output.find("another copy of Lamplit is already running"),
                  std::string::npos)
            << second.output;
        // The refusal must come before the store is opened, or a new prefs.db would be left
        // behind.
        EXPECT_FALSE(std::filesystem::exists(dir.path / "prefs.db")) << "it touched nothing";
        // Reading the saved data while a game runs is fine.
        EXPECT_EQ(RunLamplit(data + " --print-prefs").exitCode, 0);
    }
    // The lock went away with the block above, so the same command that was just refused must now
    // succeed.
    const RunResult alone = RunLamplit("--headless --frames 2 " + data);
    EXPECT_EQ(alone.exitCode, 0) << alone.output;
}

// The whole game started on a full disk keeps the player's lamps: nothing is moved aside, and
// the next start (with room again) finds them.
TEST(GameRunTest, AStartOnAFullDiskKeepsTheProgress) {
    TempDir dir;
    // The mounts are made in a child process, so the tiny disk is not seen by the other tests.
    EXPECT_CHILD_PASSES(testing_support::RunInChild([&](testing_support::ChildChecks& check) {
        std::string why;
        // The order matters: the 512 KiB disk is mounted only once the child has mounts of its
        // own. Where the system refuses either step, the test is skipped with the reason.
        if (!testing_support::EnterPrivateMounts(why) ||
            !testing_support::MountTinyDisk(dir.path, 512 * 1024, why)) {
            check.Skip(why);
        }
        const std::string data = "--data-dir '" + dir.path.string() + "'";
        // This run creates the store while there is still room, so the later one meets an existing
        // database on a full disk.
        check.Expect(RunLamplit("--headless --frames 5 " + data).exitCode == 0, "a first run");
        // 777 differs from the first-run value of 50, so finding it at the end shows that the old
        // data survived and was not replaced by a fresh store.
        engine::PrefStore::Open(dir.path / "prefs.db")->SetInt("Lamp", 777);
        check.Expect(testing_support::FillDisk(dir.path), "the disk could not be filled");

        const RunResult full = RunLamplit("--headless --frames 120 " + data);
        check.Expect(full.exitCode == 0, "the game plays on a full disk\n" + full.output);
        check.Expect(
            full.output.find("playing this session on a copy in memory") != std::string::npos,
            "one line says so\n" + full.output);
        check.Expect(full.output.find("moved it to") == std::string::npos,
                     "nothing is moved aside\n" + full.output);

        // Taking the filler away gives the disk its room back. The values are then read by a new
        // process, which cannot see the copy the full-disk session kept in memory.
        std::filesystem::remove(dir.path / "filler");
        const RunResult prefs = RunLamplit(data + " --print-prefs");
        check.Expect(prefs.output.find("Lamp=777\n") != std::string::npos,
                     "the lamps are kept\n" + prefs.output);
    }));
}

// Covers three states of the folder: values still in the log are listed, a damaged file is refused
// with code 1, and a folder that does not exist gives code 0 and is not created.
TEST(GameRunTest, PrintPrefsReadsWithoutChangingAnythingOrSaysWhyNot) {
    TempDir dir;
    const std::string data = "--data-dir '" + dir.path.string() + "'";
    {
        // A writer killed mid-run leaves its last values in the write-ahead log only.
        const pid_t pid = fork();
        if (pid == 0) {
            auto store = engine::PrefStore::Open(dir.path / "prefs.db");
            store->SetInt("Lamp", 777);
            store->SetString("Note", "line\nbreak");
            // SIGKILL cannot be caught, so the store's destructor never runs and the log is not
            // folded into the main file. It also keeps the child from running on into the rest of
            // the test.
            raise(SIGKILL);
        }
        int status = 0;
        // Waits until the writer is dead, so the files are final before they are listed.
        waitpid(pid, &status, 0);
    }
    // Joins the name and full contents of each file into one string, so a file that is added,
    // removed or altered makes two listings differ.
    auto listing = [&] {
        std::string out;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with("-shm")) continue;  // SQLite's scratch index, not saved data
            std::ifstream in(entry.path(), std::ios::binary);
            out += name + ":" + std::string((std::istreambuf_iterator<char>(in)), {}) + "\n";
        }
        return out;
    };
    const std::string before = listing();
    const RunResult prefs = RunLamplit(data + " --print-prefs");
    EXPECT_EQ(prefs.exitCode, 0) << prefs.output;
    // The whole output is compared, so no other line may appear in it. The line break inside Note
    // is printed as a backslash and an n, which keeps each key on one line.
    EXPECT_EQ(prefs.output, "Lamp=777\nNote=line\\nbreak\n");
    // Comparing inside EXPECT_TRUE keeps the binary contents of the files out of the failure
    // message.
    EXPECT_TRUE(listing() == before) << "the folder changed";

    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the program reads it.
    std::ofstream(dir.path / "prefs.db", std::ios::trunc)
        << "not a database at all, " + std::string(4096, 'x');
    // The old log still holds the values written above; with it gone, the damaged file has to be
    // judged by itself.
    std::filesystem::remove(dir.path / "prefs.db-wal");
    const std::string damaged = listing();
    const RunResult refused = RunLamplit(data + " --print-prefs");
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("cannot read the saved data in"), std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("damaged"), std::string::npos) << refused.output;
    EXPECT_TRUE(listing() == damaged) << "the damaged file must wait for the game";

    TempDir empty;
    const RunResult none =
        RunLamplit("--print-prefs --data-dir '" + (empty.path / "new").string() + "'");
    // Having nothing saved yet is not an error, and merely asking must not create the folder.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(empty.path / "new"));
}

}  // namespace
