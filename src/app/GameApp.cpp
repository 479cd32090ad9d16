/*
 * Turns the parsed options into a running game. Boot claims the saved data, builds the world with
 * its services and then opens one thing: the editor, a list of levels, a single level or a named
 * scene. Run drives the frames, headless or in a window, and writes the screenshot at the end; it
 * uses the world that Boot creates, so it may be called only after Boot returned true. PrintPrefs
 * stands apart and needs neither a GameApp nor a world.
 */
#include "app/GameApp.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <system_error>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "editor/LevelEditor.h"
#include "engine/audio/SdlAudio.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlWindowBackend.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/EmojiAtlasPrefetch.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Resources.h"
#include "services/ServiceHub.h"

namespace {
// Relative to the asset root, as Run reads it through the world's resource reader.
constexpr const char* kWindowIcon = "icons/lamplit-64.png";
}  // namespace

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {}

// A folder given by flag is returned unchecked, so a wrong one shows up only when something fails
// to load from it. A folder beside the program is taken only if it contains "Scenes". For a
// program in /opt/lamplit/bin the second candidate normalizes to
// /opt/lamplit/share/lamplit/assets.
std::filesystem::path GameApp::FindAssetDir(const std::optional<std::filesystem::path>& flag) {
    if (flag) return *flag;
#ifdef __ANDROID__
    // The APK's own assets: the reader takes relative paths there.
    return {};
#else
    // With an error code is_directory reports failure as false instead of throwing, so an
    // unreadable candidate is simply passed over.
    std::error_code ec;
    const auto exe = engine::platform::ProgramFolder();
    if (!exe.empty()) {
        for (const auto& candidate : {exe / "assets", exe / "../share/lamplit/assets"}) {
            if (std::filesystem::is_directory(candidate / "Scenes", ec))
                return candidate.lexically_normal();
        }
    }
#ifdef LAMPLIT_SOURCE_ASSET_DIR
    return LAMPLIT_SOURCE_ASSET_DIR;
#else
    // The last resort is not checked for existence. If the program's folder is unknown, the
    // relative path depends on the working directory.
    return exe.empty() ? std::filesystem::path("assets")
                       : (exe / "../share/lamplit/assets").lexically_normal();
#endif
#endif
}

bool GameApp::Boot() {
    // Must come before the data folder is resolved and the first line is logged, since the phone
    // seams change both.
    if (options_.phone) engine::platform::Use(engine::platform::Seams::Phone);
    if (engine::platform::IsPhone()) engine::platform::SendLogToSdl();
    const auto dataDir = engine::ResolveDataDirectory(options_.dataDir);
    // Taken before the saved data is opened, so two running copies cannot write the same store.
    dataLock_ = engine::DataDirectoryLock::Acquire(dataDir);
    if (!dataLock_) {
        engine::Log::Error("another copy of Lamplit is already running with the saved data in " +
                           dataDir.string() + "; close it first, or give this one another " +
                           "--data-dir");
        return false;
    }
    // Component types have to be known before any template is loaded below.
    RegisterGameComponents();
    world_ = std::make_unique<engine::World>();
    engine::Log::Info(std::string("Lamplit ") + LAMPLIT_VERSION + ", saved data in " +
                      dataDir.string());
    // The editor plays levels on saved data of its own, so a try never moves the player's progress.
    world_->SetPrefs(options_.edit ? engine::PrefStore::InMemory()
                                   : engine::PrefStore::Open(dataDir / engine::kPrefStoreFileName));
    // A given seed makes the random sequence repeatable; otherwise the clock's tick count makes it
    // differ from run to run.
    const uint64_t seed = options_.seed.value_or(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    world_->GetRandom().Seed(seed);
    const auto assetDir = FindAssetDir(options_.assetDir);
    engine::Log::Info("Assets from " + assetDir.string());
    // Everything read from assets depends on this root, including the emoji prefetch just below,
    // so it is set first.
    world_->GetResources().SetRoot(assetDir);
    // A window draws emoji in its first frame: their atlas is decoded meanwhile.
    if (!options_.headless)
        world_->Service<engine::EmojiAtlasPrefetch>().Start(world_->GetResources().ReaderHandle());
    world_->Service<engine::Input>().SetTrace(options_.traceInput);
    // Sound is heard only with a window; headless runs keep the silent device, which still
    // tracks what plays.
    if (!options_.headless) engine::InstallSdlAudio(*world_);
    InstallDesktopServices(*world_, dataDir, options_.headless);

    // The start choices are tried in a fixed order: --edit wins over --levels, --levels over
    // --level, and --level over --scene.
    if (options_.edit) {
        const GameplayType mode =
            options_.findItemMode ? GameplayType::FindItem : GameplayType::Endless;
        std::string error;
        const auto target = editor::ResolveEditTarget(*world_, *options_.edit, mode, error);
        if (!target) {
            engine::Log::Error("Nothing to edit: " + error);
            return false;
        }
        // Open gives null when the editor cannot start, which makes Boot fail like a scene that
        // does not load.
        return editor::LevelEditor::Open(*world_, *target) != nullptr;
    }
    if (!options_.levelList.empty())
        return LoadLevelFrame(
            *world_, options_.levelList,
            options_.findItemMode ? GameplayType::FindItem : GameplayType::Endless,
            options_.tutorial);
    if (options_.level)
        return LoadLevelFrame(
            *world_, *options_.level,
            options_.findItemMode ? GameplayType::FindItem : GameplayType::Endless,
            options_.tutorial);
    // The default scene "Start" becomes "Scenes/Start".
    const std::string scenePath = kSceneFolder + options_.scene;
    auto scene = world_->GetResources().LoadTemplate(scenePath);
    if (!scene) {
        engine::Log::Error("The scene " + scenePath + " cannot load; is the asset folder right? (" +
                           world_->GetResources().Root().string() + ")");
        return false;
    }
    world_->LoadScene(*scene);
    return true;
}

int GameApp::Run() {
    if (options_.headless) {
        engine::HeadlessBackend backend;
        engine::RunFrameLoop(*world_, backend, options_.frames);
        // A screenshot that was asked for but not written turns the exit code into 1, so scripts
        // notice it.
        return WriteScreenshot() ? 0 : 1;
    }
    std::string error;
    engine::WindowOptions windowOptions;
    std::string why;
    // A missing icon is only worth a warning; the window opens without it.
    if (auto icon = world_->GetResources().Reader().Read(kWindowIcon, why))
        windowOptions.iconPng = std::move(*icon);
    else
        engine::Log::Warning(std::string("The window icon ") + kWindowIcon +
                             " cannot be read: " + why);
    if (options_.edit) {
        windowOptions.title = "Lamplit level editor";
        windowOptions.width = editor::kEditorWindowWidth;
        windowOptions.height = editor::kEditorWindowHeight;
    }
    auto window = engine::SdlWindowBackend::Create(windowOptions, &error);
    if (!window) {
        std::cerr << "lamplit: cannot open a window: " << error << ".\n"
                  << "Use --headless to run without a display.\n";
        // The reason goes straight to the error stream, with the way to run without a display.
        return 1;
    }
    engine::RunFrameLoop(*world_, *window, options_.frames);
    return WriteScreenshot() ? 0 : 1;
}

// No screenshot requested counts as success, so an ordinary run exits with 0.
bool GameApp::WriteScreenshot() {
    if (!options_.screenshot) return true;
    // The whole view: wider than the portrait canvas when a tool widened it.
    const int width = static_cast<int>(std::lround(engine::CanvasViewWidth(*world_)));
    // Only the width follows the view, rounded to the nearest pixel (1079.6 would give 1080); the
    // height is fixed.
    return engine::HeadlessBackend::SaveScreenshot(*world_, *options_.screenshot, width,
                                                   engine::HeadlessBackend::kScreenshotHeight);
}

// The store is opened before anything is printed, so on failure `out` stays empty and only `err`
// is written.
int PrintPrefs(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
    const auto file = dataDir / engine::kPrefStoreFileName;
    std::string whyNot;
    auto prefs = engine::PrefStore::OpenReadOnly(file, whyNot);
    if (!prefs) {
        err << "lamplit: cannot read the saved data in " << file.string() << ": " << whyNot << "\n";
        return 1;
    }
    for (const auto& [key, value] : prefs->Listing()) out << key << '=' << value << '\n';
    return 0;
}
