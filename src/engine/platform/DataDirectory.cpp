#include "engine/platform/DataDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {
namespace {

// An empty variable counts as unset, as the XDG rules ask.
const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::filesystem::path ResolveDataDirectory(
    const std::optional<std::filesystem::path>& overrideDir) {
    if (overrideDir) return *overrideDir;
    // A phone gives each app a folder of its own; the desktop's variables mean nothing there.
    if (platform::IsPhone()) {
        if (auto folder = platform::PreferredDataFolder()) return *folder;
    }
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / "lamplit";
        // The XDG rules say to ignore a relative path; say so, since the user set it on purpose.
        Log::Warning(std::string("ignoring XDG_DATA_HOME=") + xdg +
                     " because it is not an absolute path");
    }
    if (const char* home = NonEmptyEnv("HOME")) {
        return std::filesystem::path(home) / ".local" / "share" / "lamplit";
    }
    Log::Warning("HOME is not set; keeping game data in ./lamplit-data");
    return std::filesystem::path(".") / "lamplit-data";
}

std::unique_ptr<DataDirectoryLock> DataDirectoryLock::Acquire(const std::filesystem::path& dir) {
    auto unlocked = [&dir](const std::string& why) {
        Log::Warning("cannot lock the data folder " + dir.string() + " (" + why +
                     "); another copy of the game could use it at the same time");
        return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(-1));
    };
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return unlocked(std::strerror(errno));
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        close(fd);
        if (err == EWOULDBLOCK) return nullptr;
        return unlocked(std::strerror(err));
    }
    return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(fd));
}

DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace engine
