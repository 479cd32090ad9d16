#pragma once
// Where the game keeps the files it writes (preferences and the like), per user.

#include <filesystem>
#include <memory>
#include <optional>

namespace engine {

inline constexpr const char* kPrefStoreFileName = "prefs.db";

// The override when given; on a phone (and with the phone's seams) the platform's preferred
// folder; else $XDG_DATA_HOME/lamplit when that is an absolute path; else
// $HOME/.local/share/lamplit; else ./lamplit-data, with a warning. Creates nothing.
std::filesystem::path ResolveDataDirectory(const std::optional<std::filesystem::path>& overrideDir);

// Keeps a second copy of the game off a data folder while the first one runs, so that two
// copies never overwrite each other's progress: an advisory lock on the folder itself, which
// needs no file of its own (it works on a full disk and a read-only folder too) and which the
// system drops when the process ends, however it ends.
class DataDirectoryLock {
  public:
    // Null when another process holds the folder. When the folder cannot be locked at all
    // (missing and not creatable, or a file system without locks) the lock holds nothing and
    // the log says why.
    static std::unique_ptr<DataDirectoryLock> Acquire(const std::filesystem::path& dir);

    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    bool Holds() const { return fd_ >= 0; }

  private:
    explicit DataDirectoryLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace engine
