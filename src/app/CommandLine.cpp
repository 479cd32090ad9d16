#include "app/CommandLine.h"

#include <ostream>

#include <CLI/CLI.hpp>

namespace {
constexpr int kUsageExitCode = 2;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err) {
    ParsedCommandLine parsed;
    GameOptions& o = parsed.options;
    CLI::App app{"Lamplit: a casual brain-teaser puzzle game.", "lamplit"};
    app.set_version_flag("--version", std::string("lamplit ") + LAMPLIT_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window or sound device");
    app.add_option("--frames", o.frames, "Run this many frames, then exit")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", o.dataDir,
                   "Folder of the saved data (default: $XDG_DATA_HOME/lamplit)");
    app.add_option("--assets", o.assetDir, "Folder of the game's assets")
        ->check(CLI::ExistingDirectory);
    app.add_option("--seed", o.seed, "Seed of the random numbers, for repeatable runs");
    app.add_flag("--print-prefs", o.printPrefs, "Print every saved value as key=value, then exit");
    app.add_option("--screenshot", o.screenshot,
                   "When the run ends, write the canvas (1080x1920) to this PNG file");
    app.add_option("--scene", o.scene, "Start with the scene Scenes/NAME (default: Start)")
        ->check(
            [](const std::string& name) -> std::string {
                const bool plain =
                    !name.empty() && name.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl"
                                         "mnopqrstuvwxyz0123456789_-") == std::string::npos;
                return plain ? "" : "a scene name is letters, digits, '_' and '-'";
            },
            "NAME");

    CLI::Option* level =
        app.add_option("--level", o.level,
                       "Open level N in a bare frame, to play it without the menus (developer aid)")
            ->check(CLI::PositiveNumber);
    std::string mode = "endless";
    app.add_option("--mode", mode, "The mode of --level: endless (default) or finditem")
        ->check(CLI::IsMember({"endless", "finditem"}));
    app.add_flag("--tutorial", o.tutorial,
                 "With --level: the tutorial hand shows how to solve the level (endless mode)")
        ->needs(level);
    // CLI11 wants the program name first and parses the rest in reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        parsed.exitCode = 0;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        parsed.exitCode = 0;
    } catch (const CLI::ParseError& e) {
        err << "lamplit: " << e.what() << "\n\n" << app.help();
        parsed.exitCode = kUsageExitCode;
    }
    // The hand lives in the endless mode's screen; the find-item levels have no demonstration.
    if (!parsed.exitCode && o.tutorial && mode == "finditem") {
        err << "lamplit: --tutorial works in the endless mode only, not with --mode finditem\n\n"
            << app.help();
        parsed.exitCode = kUsageExitCode;
    }
    o.findItemMode = mode == "finditem";
    if (o.level) o.scene = "LevelFrame";
    return parsed;
}

ParsedCommandLine ParseCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, out, err);
}
