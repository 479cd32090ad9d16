// Instantiating templates: the cost of one node of a built screen or level.

#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"

namespace {

// The names given in Describe are the keys that ScreenJson writes, so the two must change
// together.
struct Tile : engine::Component {
    int day = 0;
    int count = 0;
    std::string label;
    engine::Node* icon = nullptr;
    static void Describe(engine::FieldList<Tile>& f) {
        f.Field("day", &Tile::day);
        f.Field("count", &Tile::count);
        f.Field("label", &Tile::label);
        f.Field("icon", &Tile::icon);
    }
};

// A screen-like tree: `rows` rows of 8 tiles, each tile with an icon child.
std::string ScreenJson(int rows) {
    std::string rowsJson;
    for (int r = 0; r < rows; ++r) {
        std::string tiles;
        for (int t = 0; t < 8; ++t) {
            if (!tiles.empty()) tiles += ",";
            const std::string name = "Tile" + std::to_string(t);
            // Tiles stand 120 apart and are 110 wide, so tile 7 is at x 840. The icon field names
            // its node by a path that leaves out the root, such as Row0/Tile7/Icon.
            tiles += R"({"name": ")" + name +
                     R"(", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1],
                "anchoredPosition": [)" +
                     std::to_string(t * 120) + R"(, -60], "sizeDelta": [110, 110]},
                "components": [{"type": "BenchTile", "day": )" +
                     std::to_string(t) + R"(, "count": 20, "label": "Day", "icon": "Row)" +
                     std::to_string(r) + "/" + name + R"(/Icon"}],
                "children": [{"name": "Icon", "scale": 0.8}]})";
        }
        if (!rowsJson.empty()) rowsJson += ",";
        rowsJson += R"({"name": "Row)" + std::to_string(r) +
                    R"(", "rect": "stretch", "children": [)" + tiles + "]}";
    }
    return R"({"name": "Screen", "rect": "stretch", "children": [)" + rowsJson + "]}";
}

void BM_InstantiatePerNode(benchmark::State& state) {
    // Both benchmarks register the type, since a filter can run either one alone.
    engine::ComponentRegistry::Global().Register<Tile>("BenchTile");
    const int rows = static_cast<int>(state.range(0));
    auto screen = engine::Template::Parse(ScreenJson(rows), "bench");
    if (!screen) {
        state.SkipWithError("template did not parse");
        return;
    }
    // One root, and for each row the row itself and 8 tiles with an icon each: 18 nodes for one
    // row, 171 for ten. It must follow the tree ScreenJson builds, or the figure per node is off.
    const int64_t nodesPerInstance = 1 + rows * (1 + 8 * 2);
    engine::World world;
    engine::Node* parent = world.CreateNode("Parent");
    for (auto _ : state) {
        engine::Node* instance = screen->Instantiate(world, parent);
        benchmark::DoNotOptimize(instance);
        // Removal and the frame after it are left out of the time; without the removal the parent
        // would gain a child in each round.
        state.PauseTiming();
        instance->Destroy();
        world.Step(1.0 / 60);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nodesPerInstance);
    state.counters["nodes"] = static_cast<double>(nodesPerInstance);
    // kIsRate divides the nodes by the elapsed time and kInvert turns that over into seconds per
    // node: 18000 nodes in 0.018 s show as one microsecond.
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations() * nodesPerInstance),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiatePerNode)->Arg(1)->Arg(10);

void BM_ParseTemplate(benchmark::State& state) {
    engine::ComponentRegistry::Global().Register<Tile>("BenchTile");
    // Built before the loop, so only the parsing of its 171 nodes is timed, not the joining of
    // strings.
    const std::string text = ScreenJson(10);
    for (auto _ : state) benchmark::DoNotOptimize(engine::Template::Parse(text, "bench"));
}
BENCHMARK(BM_ParseTemplate);

}  // namespace
