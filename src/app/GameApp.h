#pragma once
// Start-up: builds the world with the real services (saved data, assets, clock, random
// numbers), loads the start scene and runs the frames in a window or headless.

#include <filesystem>
#include <memory>

#include "app/CommandLine.h"
#include "engine/platform/DataDirectory.h"
#include "engine/scene/World.h"

class GameApp {
  public:
    static constexpr const char* kSceneFolder = "Scenes/";

    explicit GameApp(GameOptions options);

    // Builds the world and loads the start scene (--scene); false when it cannot load, or when
    // another copy of the game runs on the same saved data.
    bool Boot();
    // Runs frames until the window closes or the frame count is reached; the exit code.
    int Run();
    engine::World& GetWorld() { return *world_; }

    // The asset folder: the flag, else "assets" beside the program, else
    // "../share/lamplit/assets" beside it (installed), else the source tree's (developer
    // builds only); on a phone the APK's assets (an empty root).
    static std::filesystem::path FindAssetDir(const std::optional<std::filesystem::path>& flag);

  private:
    // The --screenshot file, when asked for; false when it could not be written.
    bool WriteScreenshot();

    GameOptions options_;
    // Declared before the world: it is let go only after the world has saved its last values.
    std::unique_ptr<engine::DataDirectoryLock> dataLock_;
    std::unique_ptr<engine::World> world_;
};

// `lamplit --print-prefs`: every saved value, sorted, one `key=value` a line. Reads only: never
// creates, moves or writes a file. When the saved data cannot be read, says why on `err`
// (exit code 1).
int PrintPrefs(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);
