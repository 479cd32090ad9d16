/*
 * Turns the program's arguments into GameOptions, or into an exit code with help, version or an
 * error written to the given streams. CLI11 checks each option by itself; rules that tie options
 * together run after the parse and are skipped once an exit code is set, so one error is printed
 * at most. ParseLevelList serves first as a check and later as the conversion of the same text.
 * The scene is settled near the end, because --level, --levels and --edit override --scene.
 */
#include "app/CommandLine.h"

#include <ostream>

#include <CLI/CLI.hpp>

namespace {
constexpr int kUsageExitCode = 2;
// More than any folder holds; keeps a typo like 1-99999999 from filling the memory.
constexpr int kMaxLevelNumber = 100000;
// Counts levels after ranges are opened up: 1-1000 fits, 1-1001 does not.
constexpr size_t kMaxListedLevels = 1000;
// Some 19 days of play at 60 frames a second: far beyond any script or soak run, and far from
// the counters' limits.
constexpr int64_t kMaxFrames = 100'000'000;

// A short message naming the bounds, instead of the library's range of all doubles.
template <typename Number>
CLI::Validator WholeNumberFrom1To(Number most, const std::string& what) {
    // CLI11 takes an empty string as acceptance and any other as the error message. The bound and
    // the name are captured by copy, since the validator is used after this function has returned.
    return CLI::Validator(
        [most, what](const std::string& text) -> std::string {
            // The library's own conversion refuses text that is no number or does not fit the
            // type; the bounds are compared only after it succeeds.
            Number value{};
            if (!CLI::detail::lexical_cast(text, value) || value < 1 || value > most) {
                return what + " is a whole number from 1 to " + std::to_string(most);
            }
            return "";
        },
        "1.." + std::to_string(most));
}
}  // namespace

// Reads numbers and upward ranges, keeping their order and repeats: 7,3,5-6 gives 7, 3, 5, 6.
// Every failure sets the error and returns an empty list, and success gives at least one level, so
// callers can tell the two apart by emptiness.
std::vector<int> ParseLevelList(const std::string& text, std::string& error) {
    std::vector<int> levels;
    size_t at = 0;
    // Reads digits from the shared position and leaves it on the first character not taken, where
    // the loop below looks for a dash or comma.
    auto number = [&](int& out) {
        const size_t start = at;
        long long value = 0;
        // Stops as soon as the value passes the limit, so it can't grow beyond 1000009 and a long
        // run of digits can't overflow.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= kMaxLevelNumber)
            value = value * 10 + (text[at++] - '0');
        // An unmoved position means no digit was there, as in an empty text or after a closing
        // comma.
        if (at == start || value < 1 || value > kMaxLevelNumber) {
            error = "level numbers go from 1 to " + std::to_string(kMaxLevelNumber);
            return false;
        }
        out = static_cast<int>(value);
        return true;
    };
    // The end of the text is let in on purpose: an empty list and one like "3," then fail in
    // number() instead of being accepted. A valid list leaves by the break.
    while (at <= text.size()) {
        int first = 0;
        if (!number(first)) return {};
        int last = first;
        if (at < text.size() && text[at] == '-') {
            ++at;
            if (!number(last)) return {};
            // Equal ends are allowed, so 5-5 is level 5. Refusing a downward range also keeps the
            // count below positive before its cast to size_t.
            if (last < first) {
                error = "a range runs upwards (" + std::to_string(first) + "-" +
                        std::to_string(last) + ")";
                return {};
            }
        }
        // Tested before the range is added, so an oversized one never fills the list: 1-999,5-6
        // would make 1001 and is refused.
        if (levels.size() + static_cast<size_t>(last - first + 1) > kMaxListedLevels) {
            error = "at most " + std::to_string(kMaxListedLevels) + " levels in a list";
            return {};
        }
        for (int n = first; n <= last; ++n) levels.push_back(n);
        if (at == text.size()) break;
        if (text[at] != ',') {
            error = "expected numbers and ranges separated by commas, like 3,7,12-15";
            return {};
        }
        ++at;
    }
    return levels;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err) {
    ParsedCommandLine parsed;
    // CLI11 keeps references to the bound variables and writes to them during parse, so options
    // land directly in the result.
    GameOptions& o = parsed.options;
    CLI::App app{"Lamplit: a casual brain-teaser puzzle game.", "lamplit"};
    app.set_version_flag("--version", std::string("lamplit ") + LAMPLIT_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window or sound device");
    app.add_option("--frames", o.frames, "Run this many frames, then exit")
        ->check(WholeNumberFrom1To(kMaxFrames, "--frames"));
    app.add_option("--data-dir", o.dataDir,
                   "Folder of the saved data (default: $XDG_DATA_HOME/lamplit)")
        ->check(
            [](const std::string& dir) -> std::string {
                // An empty name would quietly mean the current folder.
                return dir.empty() ? "--data-dir needs a folder name" : "";
            },
            "DIR");
    app.add_option("--assets", o.assetDir, "Folder of the game's assets")
        ->check(CLI::ExistingDirectory);
    app.add_option("--seed", o.seed, "Seed of the random numbers, for repeatable runs");
    app.add_flag("--print-prefs", o.printPrefs, "Print every saved value as key=value, then exit");
    app.add_option("--screenshot", o.screenshot,
                   "When the run ends, write the canvas (1080x1920) to this PNG file");
    app.add_option("--scene", o.scene, "Start with the scene Scenes/NAME (default: Start)")
        ->check(
            [](const std::string& name) -> std::string {
                // Slashes and dots are refused, so the name stays a single name under Scenes/ and
                // can't lead to another folder.
                const bool plain =
                    !name.empty() && name.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl"
                                         "mnopqrstuvwxyz0123456789_-") == std::string::npos;
                return plain ? "" : "a scene name is letters, digits, '_' and '-'";
            },
            "NAME");

    // Kept so that --levels and --edit below can exclude it.
    CLI::Option* level =
        app.add_option("--level", o.level,
                       "Open level N in a bare frame, to play it without the menus (developer aid)")
            ->check(WholeNumberFrom1To(kMaxLevelNumber, "--level"));
    // Stays as it is when --mode is absent. Like the other local strings bound here, it must live
    // until the parse is done.
    std::string mode = "endless";
    app.add_option("--mode", mode, "The mode of --level: endless (default) or finditem")
        ->check(CLI::IsMember({"endless", "finditem"}));
    std::string levelList;
    app.add_option("--levels", levelList,
                   "Play these levels one after the other in the bare frame, like 3,7,12-15 "
                   "(developer aid)")
        ->check(
            [](const std::string& text) {
                std::string error;
                // An empty result means failure, and its error becomes CLI11's message.
                return ParseLevelList(text, error).empty() ? error : std::string();
            },
            "LIST")
        ->excludes(level);
    // The text is stored as given; whether it is a number or a path is not decided here.
    app.add_option("--edit", o.edit,
                   "Open level N (a number of the mode's order) or a level file PATH in the level "
                   "editor")
        ->check(
            [](const std::string& what) -> std::string {
                return what.empty() ? "a level number or a level file" : "";
            },
            "N|PATH")
        ->excludes(level);
    // The dash is looked for separately because a range such as 7-8 also yields two numbers. The
    // order is free, so 12,7 passes.
    auto numberPair = [](const std::string& text) -> std::string {
        std::string error;
        const auto numbers = ParseLevelList(text, error);
        return numbers.size() == 2 && text.find('-') == std::string::npos
                   ? ""
                   : "two level numbers separated by a comma, like 7,12";
    };
    std::string move, swap;
    app.add_option("--move-level", move,
                   "Give level FROM the number TO, closing up the levels between (files, both "
                   "order lists), then exit")
        ->check(numberPair, "FROM,TO");
    app.add_option("--swap-levels", swap, "Swap the numbers of two levels, then exit")
        ->check(numberPair, "A,B");
    app.add_flag("--tutorial", o.tutorial,
                 "With --level or --levels: the tutorial hand shows how to solve each level "
                 "(endless mode)");
    app.add_flag(
        "--trace-input", o.traceInput,
        "Log every touch the game takes and its clock (for scripts that drive the window)");
    app.add_flag("--phone", o.phone,
                 "Developer aid: run with the phone's platform seams (saved data in SDL's "
                 "preferred folder, the log through SDL's log, no system fonts)");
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
    // The list text is tested too, because o.level is filled from --levels only further down.
    if (!parsed.exitCode && o.tutorial && !o.level && levelList.empty()) {
        err << "lamplit: --tutorial needs --level or --levels\n\n" << app.help();
        parsed.exitCode = kUsageExitCode;
    }
    o.findItemMode = mode == "finditem";
    std::string ignored;
    // numberPair has already accepted this text, so the error needs no look.
    if (!move.empty()) o.moveLevel = ParseLevelList(move, ignored);
    if (!swap.empty()) o.swapLevels = ParseLevelList(swap, ignored);
    if (!levelList.empty()) {
        std::string error;
        o.levelList = ParseLevelList(levelList, error);
        // The first listed level is the one to open, and setting it also selects the bare frame's
        // scene below. --level can't be overwritten here, as the two options exclude each other.
        if (!o.levelList.empty()) o.level = o.levelList.front();
    }
    if (o.level) o.scene = "LevelFrame";
    // --level needs no test, since CLI11 has already refused it together with --edit.
    if (!parsed.exitCode && o.edit && (!levelList.empty() || o.tutorial)) {
        err << "lamplit: --edit opens one level; it takes no --levels or --tutorial\n\n"
            << app.help();
        parsed.exitCode = kUsageExitCode;
    }
    // Comes last, so the editor wins over a scene named with --scene.
    if (o.edit) o.scene = "Editor";
    return parsed;
}

// Skips argv[0], the program's name, because the overload above expects the arguments alone.
ParsedCommandLine ParseCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, out, err);
}
