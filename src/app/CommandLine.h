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
};

struct ParsedCommandLine {
    GameOptions options;
    // Set when the program should stop at once with this code (help, version, a bad flag).
    std::optional<int> exitCode;
};

// Help and version go to `out`; errors and the usage after them to `err` (exit code 2).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err);
ParsedCommandLine ParseCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
