#include "engine/platform/DataDirectory.h"

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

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

}  // namespace engine
