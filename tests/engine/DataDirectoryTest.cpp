// Where game data lives: the override, then XDG_DATA_HOME, then HOME, then the working folder.
#include "engine/platform/DataDirectory.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "support/TestWorld.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Restores one environment variable when the test ends.
class SavedEnv {
  public:
    explicit SavedEnv(const char* name) : name_(name) {
        // An unset variable leaves saved_ without a value, which is not the same as one set to an
        // empty string; the destructor tells the two apart.
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~SavedEnv() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    std::optional<std::string> saved_;
};

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// For xdg and home, nullopt means the variable is unset and an empty string means it is set but
// empty.
struct PrecedenceCase {
    const char* name;
    std::optional<fs::path> override;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    fs::path expected;
    // A relative XDG_DATA_HOME and the fall to the working folder each warn once; an empty
    // XDG_DATA_HOME is passed over quietly.
    int warnings;
};

TEST(DataDirectoryTest, PicksTheFirstUsableSource) {
    const std::vector<PrecedenceCase> cases = {
        {"override wins", fs::path("/custom/dir"), "/xdg", "/home/u", "/custom/dir", 0},
        {"relative override kept as given", fs::path("rel"), "/xdg", "/home/u", "rel", 0},
        {"xdg over home", std::nullopt, "/xdg", "/home/u", "/xdg/lamplit", 0},
        {"relative xdg ignored", std::nullopt, "xdg", "/home/u", "/home/u/.local/share/lamplit", 1},
        {"empty xdg ignored", std::nullopt, "", "/home/u", "/home/u/.local/share/lamplit", 0},
        {"home when no xdg", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/lamplit",
         0},
        {"no home", std::nullopt, std::nullopt, std::nullopt, "./lamplit-data", 1},
        {"empty home", std::nullopt, std::nullopt, "", "./lamplit-data", 1},
    };
    // Saved once, before the loop, because each row overwrites both variables.
    SavedEnv savedXdg("XDG_DATA_HOME");
    SavedEnv savedHome("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetOrUnset("XDG_DATA_HOME", c.xdg);
        SetOrUnset("HOME", c.home);
        // A new capture for each row, so warnings do not add up from one row to the next.
        LogCapture log;
        EXPECT_EQ(ResolveDataDirectory(c.override), c.expected);
        EXPECT_EQ(log.CountAt(LogLevel::Warning), c.warnings) << log.Text();
    }
}

TEST(DataDirectoryTest, CreatesNothing) {
    SavedEnv savedXdg("XDG_DATA_HOME");
    const fs::path base = fs::temp_directory_path() / "lamplit-datadir-never-created";
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    EXPECT_EQ(ResolveDataDirectory(std::nullopt), base / "lamplit");
    // Checks the parent of the answer: it would exist if any part of the path had been made.
    EXPECT_FALSE(fs::exists(base));
}

// With the phone's seams the folder is the one the platform gives the app (SDL's preferred path,
// which SDL makes; on Linux it follows XDG_DATA_HOME); the override still comes first.
TEST(DataDirectoryTest, APhoneTakesThePlatformsFolder) {
    SavedEnv savedXdg("XDG_DATA_HOME");
    SavedEnv savedHome("HOME");
    testing_support::TempDir dir;
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    unsetenv("HOME");
    // This changes state for the whole process, so the test must reach the switch back to Desktop.
    // The checks in between are EXPECTs, which do not leave the test early on failure.
    platform::Use(platform::Seams::Phone);
    LogCapture log;
    EXPECT_EQ(ResolveDataDirectory(std::nullopt), dir.path / "lamplit");
    // The desktop rules would give the same path here but make nothing, so it is the folder's
    // existence that shows the platform was asked.
    EXPECT_TRUE(fs::is_directory(dir.path / "lamplit"));
    EXPECT_EQ(ResolveDataDirectory(fs::path("/custom/dir")), "/custom/dir");
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 0) << log.Text();
    platform::Use(platform::Seams::Desktop);
}

TEST(DataDirectoryLockTest, OneHolderAtATimeAndFreeOnceLetGo) {
    testing_support::TempDir dir;
    const fs::path data = dir.path / "lamplit";
    auto first = DataDirectoryLock::Acquire(data);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Holds());
    EXPECT_TRUE(fs::is_directory(data)) << "the folder is made to be locked";
    // Both attempts come from one process, so the lock must be of a kind that also keeps out its
    // own process.
    EXPECT_FALSE(DataDirectoryLock::Acquire(data)) << "a second holder is refused";
    EXPECT_TRUE(fs::is_empty(data)) << "the lock needs no file";
    // Destroying the holder is what releases the lock; there is no separate unlock step.
    first.reset();
    auto again = DataDirectoryLock::Acquire(data);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Holds());
}

// A folder that cannot exist holds no saved data to protect: the game goes on, and says so.
TEST(DataDirectoryLockTest, AFolderThatCannotBeMadeIsNotARefusal) {
    testing_support::TempDir dir;
    std::ofstream(dir.path / "blocker") << "a file";
    LogCapture log;
    // A file stands where the parent folder should be, so nothing can be made below it. The result
    // still has a value, since an empty one means that another holder has the folder; Holds()
    // tells that no lock was taken.
    auto lock = DataDirectoryLock::Acquire(dir.path / "blocker" / "lamplit");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->Holds());
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1) << log.Text();
}

}  // namespace
}  // namespace engine
