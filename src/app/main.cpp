// Lamplit: a casual brain-teaser puzzle game.

#include <iostream>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "editor/LevelNumbers.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/Main.h"

namespace {

// --move-level and --swap-levels: renumber templates in the asset folder and say what happened.
int RenumberLevels(const GameOptions& options) {
    editor::LevelNumbers numbers(
        GameApp::FindAssetDir(options.assetDir),
        options.findItemMode ? editor::LevelFolder::FindItem : editor::LevelFolder::Endless);
    const bool move = !options.moveLevel.empty();
    const auto& pair = move ? options.moveLevel : options.swapLevels;
    const std::string refused =
        move ? numbers.Move(pair[0], pair[1]) : numbers.Swap(pair[0], pair[1]);
    if (!refused.empty()) {
        std::cerr << "lamplit: refused: " << refused << "\n";
        return 1;
    }
    std::cout << (move ? "moved level " : "swapped levels ") << pair[0] << (move ? " to " : " and ")
              << pair[1] << "\n";
    return 0;
}

}  // namespace

// Through SDL_main on a phone (see engine/platform/Main.h), so the signature is SDL's.
int main(int argc, char* argv[]) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (parsed.exitCode) return *parsed.exitCode;
    if (parsed.options.printPrefs) {
        return PrintPrefs(engine::ResolveDataDirectory(parsed.options.dataDir), std::cout,
                          std::cerr);
    }
    if (!parsed.options.moveLevel.empty() || !parsed.options.swapLevels.empty())
        return RenumberLevels(parsed.options);
    GameApp app(parsed.options);
    if (!app.Boot()) return 1;
    return app.Run();
}
