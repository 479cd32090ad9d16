// The erase stroke's per-frame probe: an all-circle probe of radius 0.2 among a level's worth of
// colliders (200: checkpoints, pass boxes, items) deep in a UI tree, as the game makes it while
// a finger moves. Once with every collider still, once with one item being dragged (its shape
// is rebuilt before each probe). Then tearing such a level down. Each also at 10 and 100 times
// the colliders: the fitted curve (BigO) says how the cost grows with them.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/World.h"

namespace {

using engine::Vec2;

constexpr int kColliders = 200;

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(kColliders)->Arg(kColliders * 10)->Arg(kColliders * 100)->Complexity();
}

struct Level {
    engine::World world;
    engine::Node* base = nullptr;
    engine::Node* items = nullptr;
    engine::Node* dragged = nullptr;
    int mask = engine::LayerMask::GetMask({"PassBox", "PassPoint"});

    explicit Level(int colliders = kColliders) {
        engine::Node* canvas = world.CreateNode("Canvas");
        canvas->SetLocalScale({1 / 192.0f, 1 / 192.0f, 1});
        engine::Node* at = canvas;
        for (const char* name : {"UI", "Menu", "Gameplay", "Level", "Base"})
            at = world.CreateNode(name, at);
        base = at;
        Fill(colliders);
        world.Step(1.0 / 60);
    }
    // `colliders` colliders under a new "Items" node.
    void Fill(int colliders) {
        items = world.CreateNode("Items", base);
        for (int i = 0; i < colliders; ++i) {
            engine::Node* n = world.CreateNode("Item", items);
            // A grid over the 1080 x 1300 level area.
            n->SetLocalPosition(
                {static_cast<float>(i % 10) * 100 - 450, static_cast<float>(i / 10) * 60 - 600, 0});
            if (i % 10 < 7) {
                auto* c = n->AddComponent<engine::CircleCollider2D>();
                c->radius = 30;
                c->layer.value = 6;
            } else if (i % 10 < 9) {
                auto* c = n->AddComponent<engine::BoxCollider2D>();
                c->size = {90, 50};
                c->layer.value = 7;
            } else {
                auto* c = n->AddComponent<engine::PolygonCollider2D>();
                c->points = {{-40, -20}, {40, -20}, {40, 20}, {0, 0}, {-40, 20}};
                c->layer.value = 8;
                dragged = n;
            }
        }
    }
    // A point along a wavy stroke across the level, world units.
    static Vec2 StrokePoint(int frame) {
        const float t = static_cast<float>(frame % 600) / 600.0f;
        return {-2.5f + 5 * t, 2.5f * std::sin(t * 12)};
    }
};

void BM_AllCircleProbeStill(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    auto& physics = level.world.Service<engine::Physics2D>();
    int frame = 0;
    size_t hits = 0;
    for (auto _ : state) {
        auto found = physics.OverlapCircleAll(Level::StrokePoint(frame++), 0.2f, level.mask);
        hits += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits/probe"] = static_cast<double>(hits) / static_cast<double>(frame);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AllCircleProbeStill)->Unit(benchmark::kMicrosecond)->Apply(Sizes);

void BM_AllCircleProbeWhileDragging(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    auto& physics = level.world.Service<engine::Physics2D>();
    int frame = 0;
    for (auto _ : state) {
        const Vec2 p = Level::StrokePoint(frame++);
        level.dragged->SetLocalPosition({p.x * 192, p.y * 192, 0});
        auto found = physics.OverlapCircleAll(p, 0.2f, -1);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AllCircleProbeWhileDragging)->Unit(benchmark::kMicrosecond)->Apply(Sizes);

void BM_PointProbeStill(benchmark::State& state) {
    Level level;
    auto& physics = level.world.Service<engine::Physics2D>();
    int frame = 0;
    for (auto _ : state) {
        auto* found = physics.OverlapPoint(Level::StrokePoint(frame++), level.mask);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PointProbeStill)->Unit(benchmark::kMicrosecond);

// A level's colliders destroyed with their node, as when the next level replaces it; making
// them is not timed.
void BM_LevelTeardown(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    Level level(0);
    auto& physics = level.world.Service<engine::Physics2D>();
    for (auto _ : state) {
        state.PauseTiming();
        level.Fill(colliders);
        level.world.Step(1.0 / 60);
        benchmark::DoNotOptimize(physics.OverlapPoint({0, 0}, -1));  // every collider built
        state.ResumeTiming();
        level.items->Destroy();
        level.world.Step(1.0 / 60);
    }
    state.counters["per collider"] =
        benchmark::Counter(static_cast<double>(colliders) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(colliders);
}
BENCHMARK(BM_LevelTeardown)->Unit(benchmark::kMillisecond)->Apply(Sizes);

}  // namespace
