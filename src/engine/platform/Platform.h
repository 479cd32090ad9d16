#pragma once
// The seams where a phone differs from a desktop, in one place: where saved data lives, where
// the log goes, whether the system's fonts may be used, what the window asks of the system.
// A phone build takes the phone's ways; a desktop build takes the desktop's, and can take the
// phone's on request (lamplit --phone) so that they are tried, and tested, on the desktop too.

#include <filesystem>
#include <optional>

namespace engine::platform {

enum class Seams { Desktop, Phone };

// Phone on Android, else Desktop until Use() says otherwise.
Seams Current();
// Called once at start-up, before anything reads a seam.
void Use(Seams seams);
bool IsPhone();

// Only the desktop looks in the system's font folders, and only for text the game's own fonts
// cannot draw (a missing font file); a phone has nothing there.
bool UsesSystemFonts();

// The folder the program runs from (SDL's base path), empty when the system does not say.
std::filesystem::path ProgramFolder();

// The folder the platform gives the app for its own files (SDL's preferred path: the app's
// internal storage on a phone, $XDG_DATA_HOME/lamplit or ~/.local/share/lamplit on Linux);
// nothing when the platform has none.
std::optional<std::filesystem::path> PreferredDataFolder();

// From now on every log line also goes to SDL's log (logcat on a phone) instead of standard
// error.
void SendLogToSdl();

// Hints the window must be created with: the phone's back button reaches the game as a key
// (it would otherwise end the app), and the screen stays portrait. Desktops ignore both.
void SetWindowHints();

}  // namespace engine::platform
