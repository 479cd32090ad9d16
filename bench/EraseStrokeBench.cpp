// One frame of an erase stroke on a 1080 x 1920 screen: a point appended to the eraser's line,
// the camera stamping it into its target, and the changed region sent to the texture the screen
// shows (the renderer's own upload, into an SDL software renderer's texture). Against it: making
// the whole target clear once and sending all of it, what a frame would cost if the work were
// not bounded by the stroke.

#include <SDL2/SDL.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/StrokeCamera.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "gameplay/UserControl.h"

namespace {

constexpr int kW = 1080, kH = 1920;

// A software renderer drawing into memory, with a streaming texture of the target's size.
struct UploadRig {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Texture* texture =
        sdl ? SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, kW, kH)
            : nullptr;
    uint64_t uploaded = 0;

    UploadRig() = default;
    UploadRig(const UploadRig&) = delete;
    UploadRig& operator=(const UploadRig&) = delete;
    ~UploadRig() {
        if (texture) SDL_DestroyTexture(texture);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
};

struct StrokeScene {
    engine::World world;
    engine::LineRenderer* line = nullptr;
    engine::StrokeCamera* camera = nullptr;

    StrokeScene() {
        engine::Node* node = world.CreateNode("EraseCam");
        line = node->AddComponent<engine::LineRenderer>();
        line->width = 0.5f;
        line->drawOnScreen = false;
        camera = node->AddComponent<engine::StrokeCamera>();
        camera->line = line;
        camera->CreateTarget("Erase", kW, kH);
        world.Step(1.0 / 60);
    }
    engine::RenderTarget& Target() { return *world.Service<engine::RenderTargets>().Find("Erase"); }
};

void BM_EraseStrokeFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    StrokeScene scene;
    UploadRig rig;
    if (!rig.texture) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    engine::UploadChanges(scene.Target(), rig.texture, rig.uploaded);
    // The finger wanders over the picture: 10 pixels a frame, turning slowly, kept on screen.
    constexpr float kStep = 10.0f / 192.0f;  // world units of 10 target pixels
    engine::Vec2 at{0, 0};
    float heading = 0;
    scene.line->points = {at, at};
    scene.camera->Capture();
    int64_t pixels = 0;
    for (auto _ : state) {
        heading += 0.05f;
        at = {at.x + kStep * std::cos(heading), at.y + kStep * std::sin(heading)};
        if (std::abs(at.x) > 2.5f || std::abs(at.y) > 4.5f) at = {0, 0};
        scene.line->AddPosition(at);
        scene.camera->Capture();
        const engine::PixelRect sent =
            engine::UploadChanges(scene.Target(), rig.texture, rig.uploaded);
        pixels += static_cast<int64_t>(sent.w) * sent.h;
        if (scene.line->PositionCount() > 4096) scene.line->points = {at, at};  // a new stroke
    }
    state.counters["pixels/frame"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EraseStrokeFrame)->Unit(benchmark::kMicrosecond);

void BM_ClearWholeErasePicture(benchmark::State& state) {
    engine::Log::SetEcho(false);
    StrokeScene scene;
    UploadRig rig;
    if (!rig.texture) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    engine::RenderTarget& target = scene.Target();
    engine::UploadChanges(target, rig.texture, rig.uploaded);
    for (auto _ : state) {
        target.Fill({1, 1, 1, 0});
        target.MarkChanged({0, 0, kW, kH});
        engine::UploadChanges(target, rig.texture, rig.uploaded);
    }
    state.counters["pixels/frame"] = static_cast<double>(kW) * kH;
}
BENCHMARK(BM_ClearWholeErasePicture)->Unit(benchmark::kMicrosecond);

// The clear as a failed stroke or the tutorial's end asks for it: only the stroke's region was
// painted since the picture was last clear, and only that is cleared and sent again.
void BM_ClearErasePictureAfterAStroke(benchmark::State& state) {
    engine::Log::SetEcho(false);
    StrokeScene scene;
    UploadRig rig;
    if (!rig.texture) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    engine::RenderTarget& target = scene.Target();
    target.Fill({1, 1, 1, 0});
    engine::UploadChanges(target, rig.texture, rig.uploaded);
    for (auto _ : state) {
        target.MarkChanged({kW / 4, kH / 3, kW / 2, kH / 6});  // a stroke across the picture
        target.Fill({1, 1, 1, 0});
        engine::UploadChanges(target, rig.texture, rig.uploaded);
    }
    state.counters["pixels/frame"] = static_cast<double>(kW / 2) * (kH / 6);
}
BENCHMARK(BM_ClearErasePictureAfterAStroke)->Unit(benchmark::kMicrosecond);

// The whole game frame of a stroke on a sample erase level: the finger's move read, the eraser's
// probe of the level's checkpoints and pass box, the point appended, the stroke stamped after the
// frame, and the changed region sent to the screen's texture.
void BM_EraseStrokeGameFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    engine::World world;
    world.SetPrefs(engine::PrefStore::InMemory());
    world.GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    UploadRig rig;
    if (!rig.texture || !LoadLevelFrame(world, 2)) {
        state.SkipWithError("no SDL software renderer or no level frame");
        return;
    }
    world.Step(1.0 / 60);
    engine::RenderTarget* target =
        world.Service<engine::RenderTargets>().Find(UserControl::kEraseTextureName);
    if (!target) {
        state.SkipWithError("no erase texture");
        return;
    }
    engine::UploadChanges(*target, rig.texture, rig.uploaded);
    auto& input = world.Service<engine::Input>();
    // Back and forth over the middle of the picture, 20 canvas units (10 target pixels) a frame.
    engine::Vec2 at{-300, 0};
    float dx = 20;
    input.PointerDown(0, at);
    world.Step(1.0 / 60);
    for (auto _ : state) {
        at.x += dx;
        if (std::abs(at.x) > 300) dx = -dx;
        input.PointerMove(0, at);
        world.Step(1.0 / 60);
        engine::UploadChanges(*target, rig.texture, rig.uploaded);
    }
}
BENCHMARK(BM_EraseStrokeGameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
