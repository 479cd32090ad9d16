// Lamplit: a casual brain-teaser puzzle game.

#include <iostream>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "engine/platform/DataDirectory.h"

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (parsed.exitCode) return *parsed.exitCode;
    if (parsed.options.printPrefs) {
        return PrintPrefs(engine::ResolveDataDirectory(parsed.options.dataDir), std::cout);
    }
    GameApp app(parsed.options);
    if (!app.Boot()) return 1;
    return app.Run();
}
