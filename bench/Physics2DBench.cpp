// The erase stroke's per-frame probe: an all-circle probe of radius 0.2 among a level's worth of
// colliders (200: checkpoints, pass boxes, items) deep in a UI tree, as the game makes it while
// a finger moves. Once with every collider still, once with one item being dragged (its shape
// is rebuilt before each probe).

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/World.h"

namespace {

using engine::Vec2;

constexpr int kColliders = 200;

struct Level {
    engine::World world;
    engine::Node* items = nullptr;
    engine::Node* dragged = nullptr;
    int mask = engine::LayerMask::GetMask({"PassBox", "PassPoint"});

    Level() {
        engine::Node* canvas = world.CreateNode("Canvas");
        canvas->SetLocalScale({1 / 192.0f, 1 / 192.0f, 1});
        engine::Node* at = canvas;
        for (const char* name : {"UI", "Menu", "Gameplay", "Level", "Base"})
            at = world.CreateNode(name, at);
        items = world.CreateNode("Items", at);
        for (int i = 0; i < kColliders; ++i) {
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
        world.Step(1.0 / 60);
    }
    // A point along a wavy stroke across the level, world units.
    static Vec2 StrokePoint(int frame) {
        const float t = static_cast<float>(frame % 600) / 600.0f;
        return {-2.5f + 5 * t, 2.5f * std::sin(t * 12)};
    }
};

void BM_AllCircleProbeStill(benchmark::State& state) {
    Level level;
    auto& physics = level.world.Service<engine::Physics2D>();
    int frame = 0;
    size_t hits = 0;
    for (auto _ : state) {
        auto found = physics.OverlapCircleAll(Level::StrokePoint(frame++), 0.2f, level.mask);
        hits += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits/probe"] = static_cast<double>(hits) / static_cast<double>(frame);
}
BENCHMARK(BM_AllCircleProbeStill)->Unit(benchmark::kMicrosecond);

void BM_AllCircleProbeWhileDragging(benchmark::State& state) {
    Level level;
    auto& physics = level.world.Service<engine::Physics2D>();
    int frame = 0;
    for (auto _ : state) {
        const Vec2 p = Level::StrokePoint(frame++);
        level.dragged->SetLocalPosition({p.x * 192, p.y * 192, 0});
        auto found = physics.OverlapCircleAll(p, 0.2f, -1);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_AllCircleProbeWhileDragging)->Unit(benchmark::kMicrosecond);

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

}  // namespace
