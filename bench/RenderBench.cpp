// Drawing: one full frame of the widget gallery through the software renderer, the path that
// headless screenshots take (the window's GPU renderer is faster still).

#include <benchmark/benchmark.h>

#include "app/GameComponents.h"
#include "engine/core/Log.h"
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

}  // namespace
