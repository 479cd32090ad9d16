#pragma once
// Where the game keeps the files it writes (preferences and the like), per user.

#include <filesystem>
#include <optional>

namespace engine {

inline constexpr const char* kPrefStoreFileName = "prefs.db";

// The override when given; else $XDG_DATA_HOME/lamplit when that is an absolute path; else
// $HOME/.local/share/lamplit; else ./lamplit-data, with a warning. Creates nothing.
std::filesystem::path ResolveDataDirectory(const std::optional<std::filesystem::path>& overrideDir);

}  // namespace engine
