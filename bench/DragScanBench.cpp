// One game frame of the other touch kinds on their sample levels, input to answer: a decoy
// dragged about a free-placement move level (the item moved, the pass layers probed under it,
// the check answered), and the scanner slid over a scan level's picture (moved, circle probe,
// dwell kept). No drawing: these frames cost what the touch costs.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"

namespace {

constexpr double kStep = 1.0 / 60;

// A world with the developer frame on the first sample level of the kind `Level` that `fits`.
template <class Level, class Fits>
Level* OpenFirstOfKind(engine::World& world, Fits fits) {
    world.SetPrefs(engine::PrefStore::InMemory());
    world.GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    for (int n = 1; n <= 20; ++n) {
        if (!LoadLevelFrame(world, n)) return nullptr;
        world.Step(kStep);
        if (auto* level = GameplayControl::Ins
                              ? dynamic_cast<Level*>(GameplayControl::Ins->curLevel)
                              : nullptr;
            level && fits(*level))
            return level;
    }
    return nullptr;
}

void BM_MoveDragGameFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    engine::World world;
    auto* level = OpenFirstOfKind<MoveLevelControl>(world, [](MoveLevelControl&) { return true; });
    // A decoy can be dragged anywhere without ending the level; free placement keeps it there.
    engine::Node* decoy = nullptr;
    if (level) {
        level->IsFreeMove = true;
        for (engine::Node* item : level->MoveItem) {
            auto* control = item ? item->GetComponent<LevelMoveItemControl>() : nullptr;
            if (control && !control->IsRightItem) decoy = item;
        }
    }
    if (!decoy) {
        state.SkipWithError("no sample move level with a decoy");
        return;
    }
    auto& input = world.Service<engine::Input>();
    const engine::Vec2 start = engine::Input::WorldToCanvas(decoy->WorldPosition().xy());
    engine::Vec2 at = start;
    float dx = 16;
    input.PointerDown(0, at);
    world.Step(kStep);
    for (auto _ : state) {
        at.x += dx;
        if (std::abs(at.x - start.x) > 160) dx = -dx;
        input.PointerMove(0, at);
        world.Step(kStep);
    }
    if (GameplayControl::Ins->IsWin) state.SkipWithError("the decoy won the level");
    const engine::Vec2 moved = engine::Input::WorldToCanvas(decoy->WorldPosition().xy());
    if (std::abs((moved.x - start.x) - (at.x - start.x)) > 1)
        state.SkipWithError("the decoy did not follow the finger");
}
BENCHMARK(BM_MoveDragGameFrame)->Unit(benchmark::kMicrosecond);

void BM_ScanSlideGameFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    engine::World world;
    // The normal mode: a slide never collects anything, so the level stays in play.
    auto* level =
        OpenFirstOfKind<ScanLevelControl>(world, [](ScanLevelControl& l) { return !l.IsFindItem; });
    if (!level || !level->ScanTool) {
        state.SkipWithError("no sample scan level in the normal mode");
        return;
    }
    auto& input = world.Service<engine::Input>();
    // Across the upper picture, 16 canvas units a frame, the scanner above the finger.
    engine::Vec2 at{-400, 250};
    float dx = 16;
    input.PointerDown(0, at);
    world.Step(kStep);
    for (auto _ : state) {
        at.x += dx;
        if (std::abs(at.x) > 400) dx = -dx;
        input.PointerMove(0, at);
        world.Step(kStep);
    }
    if (GameplayControl::Ins->IsWin) state.SkipWithError("the slide solved the level");
    const engine::Vec2 tool = engine::Input::WorldToCanvas(level->ScanTool->WorldPosition().xy());
    if (std::abs(tool.x - at.x) > 1) state.SkipWithError("the scanner did not follow the finger");
}
BENCHMARK(BM_ScanSlideGameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
