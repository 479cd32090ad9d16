#pragma once
// Start-up: builds the world with the real services (saved data, assets, clock, random
// numbers), loads the start scene and runs the frames in a window or headless.

#include <filesystem>
#include <memory>

#include "app/CommandLine.h"
#include "engine/scene/World.h"

class GameApp {
  public:
    static constexpr const char* kSceneFolder = "Scenes/";

    explicit GameApp(GameOptions options);

    // Builds the world and loads the start scene (--scene); false when it cannot load.
    bool Boot();
    // Runs frames until the window closes or the frame count is reached; the exit code.
    int Run();
    engine::World& GetWorld() { return *world_; }

    // The asset folder: the flag, else "assets" beside the program, else the source tree's.
    static std::filesystem::path FindAssetDir(const std::optional<std::filesystem::path>& flag);

  private:
    // The --screenshot file, when asked for; false when it could not be written.
    bool WriteScreenshot();

    GameOptions options_;
    std::unique_ptr<engine::World> world_;
};

// `lamplit --print-prefs`: every saved value, sorted, one `key=value` a line.
int PrintPrefs(const std::filesystem::path& dataDir, std::ostream& out);
