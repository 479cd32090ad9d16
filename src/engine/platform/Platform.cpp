#include "engine/platform/Platform.h"

#include <SDL.h>

#include <atomic>
#include <string>

#include "engine/core/Log.h"

namespace engine::platform {
namespace {

#ifdef __ANDROID__
std::atomic<Seams> current{Seams::Phone};
#else
std::atomic<Seams> current{Seams::Desktop};
#endif

// The names SDL builds the preferred path from. No organisation: on Linux the folder is then
// the desktop's own ($XDG_DATA_HOME/lamplit); a phone takes the app's storage whatever they are.
constexpr const char* kOrganisation = "";
constexpr const char* kApp = "lamplit";

}  // namespace

Seams Current() {
    return current.load();
}

void Use(Seams seams) {
    current = seams;
}

bool IsPhone() {
    return Current() == Seams::Phone;
}

bool UsesSystemFonts() {
    return !IsPhone();
}

std::filesystem::path ProgramFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::filesystem::path folder(base);
    SDL_free(base);
    return folder;
}

std::optional<std::filesystem::path> PreferredDataFolder() {
    char* path = SDL_GetPrefPath(kOrganisation, kApp);
    if (!path) {
        Log::Warning(std::string("The platform gives no folder for saved data: ") + SDL_GetError());
        return std::nullopt;
    }
    std::filesystem::path folder(path);
    SDL_free(path);
    // SDL ends it in a separator; the game's own folders do not.
    return folder.has_filename() ? folder : folder.parent_path();
}

void SendLogToSdl() {
    Log::SetSink([](LogLevel level, std::string_view text) {
        const SDL_LogPriority priority = level == LogLevel::Error     ? SDL_LOG_PRIORITY_ERROR
                                         : level == LogLevel::Warning ? SDL_LOG_PRIORITY_WARN
                                                                      : SDL_LOG_PRIORITY_INFO;
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priority, "%.*s",
                       static_cast<int>(text.size()), text.data());
    });
}

void SetWindowHints() {
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
}

}  // namespace engine::platform
