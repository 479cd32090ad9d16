// One frame of a fling through a 1000-row recycling list: the content coasts, rows leave the
// view and come back bound to new data. First a bare list of simple rows, then the level
// selection grid itself (4000 levels, four buttons a row, each with its look). No drawing: the
// frames cost what scrolling costs. Only coasting frames are timed; the swipes that start each
// fling are not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputComponents.h"
#include "engine/input/RecyclingVerticalList.h"
#include "engine/input/ScrollRect.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "menus/SelectLevelPanel.h"
#include "ui/CanvasManager.h"

namespace {

constexpr double kStep = 1.0 / 60;

constexpr const char* kRow = R"({
  "name": "Row",
  "rect": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 120] },
  "children": [
    { "name": "Face", "rect": { "sizeDelta": [900, 110] },
      "components": [ { "type": "Image", "sprite": "shape:roundrect", "raycastTarget": true },
                      { "type": "Button" } ] },
    { "name": "Label", "rect": "stretch", "components": [ { "type": "Text", "text": "" } ] }
  ]
})";

// A quick swipe up from the lower part of the view: the list is flung towards its end. Back to
// the top first when the end is near.
void Swipe(engine::World& world, engine::ScrollRect& scroll) {
    if (scroll.ScrollOffset() > scroll.MaxScrollOffset() - 20000) scroll.SetScrollOffset(0);
    engine::Input& input = world.Service<engine::Input>();
    input.PointerDown(0, {300, -400});
    world.Step(kStep);
    for (int i = 1; i <= 8; ++i) {
        input.PointerMove(0, {300, -400 + 100.0f * static_cast<float>(i)});
        world.Step(kStep);
    }
    input.PointerUp(0, {300, 400});
    world.Step(kStep);
}

void RunFlings(benchmark::State& state, engine::World& world, engine::ScrollRect& scroll) {
    int64_t frames = 0, flings = 0;
    for (auto _ : state) {
        if (scroll.Velocity() == 0) {
            state.PauseTiming();
            Swipe(world, scroll);
            ++flings;
            state.ResumeTiming();
        }
        world.Step(kStep);
        ++frames;
    }
    // Frames a fling lasted: a handful would mean the swipes did not take.
    state.counters["framesPerFling"] =
        static_cast<double>(frames) / static_cast<double>(std::max<int64_t>(1, flings));
}

void BM_RecyclingListFlingFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    engine::RegisterRenderComponents();
    engine::RegisterInputComponents();
    engine::World world;
    engine::Node* canvas = world.CreateNode("Canvas");
    canvas->Layout().sizeDelta = {1080, 1920};
    engine::Node* viewport = canvas->CreateChild("Viewport");
    viewport->Layout().sizeDelta = {1080, 1600};
    viewport->AddComponent<engine::RectMask2D>();
    engine::Node* content = viewport->CreateChild("Content");
    auto* scroll = viewport->AddComponent<engine::ScrollRect>();
    scroll->content = content;

    std::vector<std::string> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back("Row " + std::to_string(i));
    engine::RecyclingVerticalList<std::string> list;
    list.spacing = 10;
    list.Init(rows, scroll, 0, engine::Template::Parse(kRow, "BenchRow"), true,
              [](engine::Node& row, const std::string& text, int) {
                  row.Find("Label")->GetComponent<engine::Text>()->SetText(text);
              });
    world.Step(kStep);
    RunFlings(state, world, *scroll);
    state.counters["rowObjects"] = static_cast<double>(list.RowObjects().size());
}
BENCHMARK(BM_RecyclingListFlingFrame)->Unit(benchmark::kMicrosecond);

void BM_LevelSelectionFlingFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    engine::World world;
    world.SetPrefs(engine::PrefStore::InMemory());
    world.GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    auto scene = world.GetResources().LoadTemplate("Scenes/Start");
    if (!scene) {
        state.SkipWithError("no start scene");
        return;
    }
    world.LoadScene(*scene);
    world.Step(kStep);
    DynamicDataControl::Ins->totalLevelNum = 4000;
    DynamicDataControl::Ins->SetCurLevel(1500);
    auto* screen = CanvasManager::Ins->OpenUI("SelectLevelPanel", {0});
    auto* grid = screen ? screen->GetNode().GetComponent<SelectLevelPanel>() : nullptr;
    if (!grid || !grid->verticalScroll) {
        state.SkipWithError("no level selection grid");
        return;
    }
    // Risen, its first glide done, and the first start's app-open advert closed.
    for (int i = 0; i < 420; ++i) world.Step(kStep);
    RunFlings(state, world, *grid->verticalScroll);
    state.counters["rowObjects"] = static_cast<double>(grid->recyclingList.RowObjects().size());
}
BENCHMARK(BM_LevelSelectionFlingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
