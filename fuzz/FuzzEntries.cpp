/*
 * Puts one input at a time through the game's own template, remote configuration or start-up code.
 * Each run calls Prepare first; the template and configuration runs then build a FuzzWorld, while
 * the start-up run gives a folder of files to PrintPrefs and GameApp. Files pass through
 * ScratchDir, which empties the folder on every call, so a run takes it once and before writing.
 * The screens' flags are static and outlive a world, so they are cleared before and after each
 * one.
 */
#include "fuzz/FuzzEntries.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "app/GameApp.h"
#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "menus/HomePanelControl.h"
#include "menus/SelectLevelPanelControl.h"
#include "services/HttpRemoteConfigService.h"
#include "services/RemoteConfigManager.h"
#include "services/ServiceHub.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

namespace fuzzing {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Enough for created, first-active and a few frame steps, timed routines and tweens to start.
constexpr int kTemplateFrames = 12;
constexpr int kStartupFrames = 30;
// The fetch reads its file on a worker thread; frames go on until it answers (far sooner).
constexpr int kFetchFrameLimit = 20000;

// A view, not a copy: it has no closing zero and lasts only as long as the fuzzer's buffer.
std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Binary mode keeps the input's bytes unchanged, and the stream closes on return, so the bytes are
// written out before a reader opens the file.
void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Screens keep their running-transition flags in statics; one input must not leave the next
// with its buttons ignored.
void ResetScreenFlags() {
    HomePanelControl::IsAnimRuning = false;
    GameplayUIControl::IsAnimRuning = false;
    FindItemGameplayUIControl::IsAnimRuning = false;
    SelectLevelPanelControl::IsAnimRuning = false;
}

// A headless world as the tests build one: saved data in memory, a wall clock that moves only
// with the frames, a fixed seed, the shipped assets.
struct FuzzWorld {
    // The clock and the zone are declared before the world that is given them, so they are also
    // destroyed after it.
    engine::ManualWallClock clock{
        engine::DateTime::FromCivil(2026, 12, 23, 9, 0, 0, 0, engine::DateTimeKind::Utc)};
    engine::FixedOffsetZone zone{120};
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();

    FuzzWorld() {
        ResetScreenFlags();
        world->SetPrefs(engine::PrefStore::InMemory());
        world->SetWallClock(clock);
        world->SetTimeZone(zone);
        world->GetRandom().Seed(1234);
        world->GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    }
    ~FuzzWorld() {
        // The world goes first, so that a flag set during its teardown is cleared as well.
        world.reset();
        ResetScreenFlags();
    }
    void Step() {
        // The clock moves before the frame runs, so code in the frame already reads the new time.
        clock.Advance(kFrame);
        world->Step(kFrame);
    }
};

}  // namespace

void Prepare() {
    // The static's initialiser runs once per process, however many inputs follow; the environment
    // variable is read only then.
    static const bool prepared = [] {
        const char* echo = std::getenv("LAMPLIT_FUZZ_LOG");
        engine::Log::SetEcho(echo && *echo);  // set and not empty
        RegisterGameComponents();
        return true;
    }();
    (void)prepared;
}

// The folder is made once, with the process id in its name so that fuzzers running side by side do
// not share it. Emptying it happens on each call, so a second call within one run would delete
// what that run has written.
std::filesystem::path ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        auto path = base / ("lamplit-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path, ec);
        return path;
    }();
    std::error_code ec;
    // With an error code, a folder that can't be opened gives an end iterator and the loop is
    // skipped instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return dir;
}

double RunTemplate(const uint8_t* data, size_t size, bool draw) {
    Prepare();
    FuzzWorld fw;
    engine::World& world = *fw.world;
    // Kit pieces come from the shipped assets, as for any template the game loads.
    auto parsed = engine::Template::Parse(
        AsText(data, size), std::string(kFuzzedTemplatePath) + " (fuzz input)",
        [&world](std::string_view piece, std::string& error) {
            return world.GetResources().LoadTemplateQuietly(piece, error);
        });
    // Input that is not a template is an ordinary result, not a fault.
    if (!parsed) return 0;
    // Must come before anything is instantiated, since the input may name its own path.
    world.GetResources().Preload(kFuzzedTemplatePath, parsed);
    if (parsed->Root().components.empty())
        world.LoadScene(*parsed);
    else
        parsed->Instantiate(world, nullptr);
    const engine::Vec2 centre{0, 0};
    for (int frame = 0; frame < kTemplateFrames; ++frame) {
        auto& input = world.Service<engine::Input>();
        // With 12 frames the press comes at frame 4, the move and the release both at frame 6 in
        // that order, and Escape at frame 10, which leaves two steps for its effects.
        if (frame == kTemplateFrames / 3) input.PointerDown(0, centre);
        if (frame == kTemplateFrames / 3 + 2) input.PointerMove(0, centre + engine::Vec2{40, -60});
        if (frame == kTemplateFrames / 2) input.PointerUp(0, centre + engine::Vec2{40, -60});
        if (frame == kTemplateFrames - 2) input.KeyPressed(engine::Key::Escape);
        fw.Step();
    }
    if (!draw) return 0;
    // An eighth of the 1080x1920 canvas each way, which keeps drawing cheap and the proportions
    // right.
    constexpr int kWidth = 135, kHeight = 240;
    engine::OffscreenRenderer renderer(kWidth, kHeight);
    if (!renderer.Ok()) return 0;
    renderer.Render(world);
    // The screen has 32400 pixels, so a picture of 64800 counts as 2 screens.
    return renderer.GetRenderer()->LargestPicturePixels() / (kWidth * kHeight);
}

void RunRemoteConfig(const uint8_t* data, size_t size) {
    Prepare();
    const auto dir = ScratchDir();
    const auto document = dir / "document.json";
    WriteFile(document, AsText(data, size));
    // Each run has a new world; only the files in the folder pass from the first to the second.
    for (int run = 0; run < 2; ++run) {
        FuzzWorld fw;
        engine::World& world = *fw.world;
        ServiceHub& hub = world.Service<ServiceHub>();
        hub.dataDir = dir;
        // The first start fetches the document and keeps it; the second starts from what was
        // kept, with nothing to fetch.
        HttpRemoteConfigService::Endpoint endpoint;
        endpoint.address = run == 0 ? "file://" + document.string() : "";
        endpoint.allowFile = true;
        hub.SetRemoteConfig(std::make_unique<HttpRemoteConfigService>(
            world, endpoint, dir / "remote_config.json"));
        auto scene = world.GetResources().LoadTemplate("Scenes/Start");
        if (!scene) return;
        world.LoadScene(*scene);
        for (int frame = 0; frame < kFetchFrameLimit; ++frame) {
            fw.Step();
            // The manager may not exist yet, hence the null test. If it never reports, the frame
            // limit ends the wait.
            if (RemoteConfigManager::Ins && RemoteConfigManager::Ins->IsFetchComplete) break;
        }
        // Code that waits for the fetch gets a few frames to act on the result.
        for (int frame = 0; frame < 10; ++frame) fw.Step();
    }
}

void RunStartup(const uint8_t* data, size_t size) {
    Prepare();
    const std::string_view input = AsText(data, size);
    // The first separator divides the input. Without one, cut is npos, substr(0, cut) is the whole
    // input, and no configuration file is written.
    const size_t cut = input.find(kStartupSeparator);
    const auto dir = ScratchDir();
    WriteFile(dir / engine::kPrefStoreFileName, input.substr(0, cut));
    if (cut != std::string_view::npos)
        WriteFile(dir / "remote_config.json", input.substr(cut + kStartupSeparator.size()));
    {
        // The listing is thrown away: only reading the stored values is of interest. The block
        // ends before the game starts on the same folder.
        std::ostringstream listing, why;
        PrintPrefs(dir, listing, why);
    }
    // GameApp is not run inside a FuzzWorld, so the flags are cleared by hand here and after the
    // app is gone.
    ResetScreenFlags();
    {
        GameOptions options;
        options.headless = true;
        options.frames = kStartupFrames;
        options.dataDir = dir;
        options.seed = 1;
        options.assetDir = LAMPLIT_ASSET_DIR;
        GameApp app(options);
        if (app.Boot()) app.Run();
    }
    ResetScreenFlags();
}

}  // namespace fuzzing
