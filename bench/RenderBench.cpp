// Drawing: one full frame of the widget gallery through the software renderer, the path that
// headless screenshots take (the window's GPU renderer is faster still), and full frames of a
// sample erase level (the erase picture costs a frame texture and a masked copy) beside a draw
// level of like size that needs neither.

#include <benchmark/benchmark.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/Offscreen.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"

namespace {

void BM_GalleryFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    engine::World world;
    world.GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    auto scene = world.GetResources().LoadTemplate("Scenes/Gallery");
    if (!scene) {
        state.SkipWithError("the gallery scene does not load");
        return;
    }
    world.LoadScene(*scene);
    const int width = static_cast<int>(state.range(0));
    engine::OffscreenRenderer out(width, width * 16 / 9);
    // Warm the caches (pictures, glyphs, text): a frame of a running game finds them filled.
    world.Step(1.0 / 60);
    out.Render(world);
    for (auto _ : state) {
        world.Step(1.0 / 60);
        out.Render(world);
    }
}
BENCHMARK(BM_GalleryFrame)->Arg(1080)->Arg(540)->Unit(benchmark::kMillisecond);

// Level N in the developer frame, drawn at 1080 x 1920 while a finger is down mid-stroke.
void BM_LevelFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    engine::World world;
    world.SetPrefs(engine::PrefStore::InMemory());
    world.GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    if (!LoadLevelFrame(world, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the level frame does not load");
        return;
    }
    world.Step(1.0 / 60);
    auto& input = world.Service<engine::Input>();
    input.PointerDown(0, {-150, 320});
    world.Step(1.0 / 60);
    input.PointerMove(0, {150, 320});
    world.Step(1.0 / 60);
    engine::OffscreenRenderer out(1080, 1920);
    out.Render(world);
    for (auto _ : state) {
        world.Step(1.0 / 60);
        out.Render(world);
    }
}
BENCHMARK(BM_LevelFrame)->Arg(2)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace
