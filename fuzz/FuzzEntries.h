#pragma once
// What the fuzz targets feed their inputs to. The same entry points replay the inputs that once
// crashed (tests/fuzz-inputs/) in the ordinary test suite, so a fault found by fuzzing stays
// found. Each entry runs one input from a fresh world and returns normally whatever the input is:
// a crash, a hang or a sanitizer report is the fault.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzzing {

// A template file: parsed, registered under kFuzzedTemplatePath (so a list or component that
// names that path instantiates the input itself), instantiated (as a scene when its root has no
// components, else as one object) and run for a few headless frames with a tap in the middle.
// With `draw` (the fuzz target: when LAMPLIT_FUZZ_RENDER is set) the last frame is also drawn
// into a small picture, and the result is the largest picture that drawing made (a text's, a
// turned or mirrored copy) as a share of the screen's pixels; more than kMaxPictureScreens is
// a fault. Without `draw` the result is 0.
inline constexpr const char* kFuzzedTemplatePath = "Fuzz/Input";
inline constexpr double kMaxPictureScreens = 8;
double RunTemplate(const uint8_t* data, size_t size, bool draw = false);

// A remote configuration document, fetched (from a file address) by the start scene's remote
// configuration manager, activated, applied, kept in the data folder, and read back on the
// next start.
void RunRemoteConfig(const uint8_t* data, size_t size);

// A data folder as the game finds it at start-up: the input is a stored prefs.db, optionally
// followed by kStartupSeparator and a stored remote_config.json. The game boots on it headless,
// runs a few frames, and the saved values are listed as --print-prefs does.
inline constexpr std::string_view kStartupSeparator = "\n--remote_config.json--\n";
void RunStartup(const uint8_t* data, size_t size);

// Quiets the log (unless LAMPLIT_FUZZ_LOG is set) and registers the game's components.
void Prepare();

// A folder of this process for the entries' files, emptied for every input.
std::filesystem::path ScratchDir();

}  // namespace fuzzing
