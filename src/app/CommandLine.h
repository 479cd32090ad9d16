#pragma once
// The game's command-line flags.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct GameOptions {
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> assetDir;
    std::optional<uint64_t> seed;
    bool printPrefs = false;
    // Written when the run ends: the canvas at 1080x1920, as the window shows it.
    std::optional<std::filesystem::path> screenshot;
    // The scene to start with, from "Scenes/<name>".
    std::string scene = "Start";
    // Developer aid: open this level in a bare frame (the scene "LevelFrame") instead of the game.
    std::optional<int> level;
    // The mode of --level: false for the endless levels, true for the find-item levels.
    bool findItemMode = false;
    // With --level: the tutorial hand demonstrates the level (endless mode only).
    bool tutorial = false;
    // Developer aid (--levels 3,7,12-15): the frame's next and previous buttons walk this list.
    std::vector<int> levelList;
    // Level tool: give a level template another number (--move-level 7,12) or swap two
    // (--swap-levels 7,12) in the asset folder, then exit.
    std::vector<int> moveLevel;
    std::vector<int> swapLevels;
    // Level editor: a level number of the mode, or a level file.
    std::optional<std::string> edit;
    // Log every touch the game takes and its clock, for scripts that drive the window.
    bool traceInput = false;
    // Developer aid: the desktop takes the phone's platform seams (data folder, log, fonts).
    bool phone = false;
};

// Reads a list of level numbers such as "3,7,12-15"; empty, with the reason in `error`, when it
// is not one.
std::vector<int> ParseLevelList(const std::string& text, std::string& error);

struct ParsedCommandLine {
    GameOptions options;
    // Set when the program should stop at once with this code (help, version, a bad flag).
    std::optional<int> exitCode;
};

// Help and version go to `out`; errors and the usage after them to `err` (exit code 2).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err);
ParsedCommandLine ParseCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
