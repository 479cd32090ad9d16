// One frame of 10,000 running float tweens through the engine's tween service, and the same
// easing and writing work through tweeny, so the two figures can be read side by side: once with
// tweeny's values written by the loop, and once, like ours, through a setter each tween calls.

#include <vector>

#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/internal/Tweens.h"

namespace {

constexpr int kTweens = 10000;
constexpr double kFrame = 1.0 / 60.0;

void BM_EngineTweensOneFrame(benchmark::State& state) {
    engine::World world;
    std::vector<float> out(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* slot = &out[static_cast<size_t>(i)];
        // Long, looping tweens: every one of them is mid-flight in every measured frame.
        engine::Tween::Float(world, 0, 1, 100.0f + static_cast<float>(i % 7),
                             [slot](float v) { *slot = v; })
            .SetEase(engine::Ease::OutQuad)
            .SetLoops(-1);
    }
    world.Step(kFrame);
    for (auto _ : state) {
        world.Step(kFrame);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["tweens"] = static_cast<double>(world.Service<engine::Tweens>().ActiveCount());
}
BENCHMARK(BM_EngineTweensOneFrame)->Unit(benchmark::kMicrosecond);

void BM_TweenyOneFrame(benchmark::State& state) {
    std::vector<float> out(kTweens);
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
        tweens.push_back(tweeny::from(0.0f)
                             .to(1.0f)
                             .during(100000 + (i % 7) * 1000)  // milliseconds
                             .via(tweeny::easing::quadraticOut));
    for (auto _ : state) {
        for (size_t i = 0; i < tweens.size(); ++i) {
            if (tweens[i].progress() >= 1.0f) tweens[i].seek(0);
            out[i] = tweens[i].step(16);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TweenyOneFrame)->Unit(benchmark::kMicrosecond);

// The same work with each tween handing its value to a setter of its own, as ours do.
void BM_TweenyOneFrameWithSetter(benchmark::State& state) {
    std::vector<float> out(kTweens);
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* slot = &out[static_cast<size_t>(i)];
        tweens.push_back(tweeny::from(0.0f)
                             .to(1.0f)
                             .during(100000 + (i % 7) * 1000)  // milliseconds
                             .via(tweeny::easing::quadraticOut)
                             .onStep([slot](tweeny::tween<float>&, float v) {
                                 *slot = v;
                                 return false;  // stay subscribed
                             }));
    }
    for (auto _ : state) {
        for (auto& tween : tweens) {
            if (tween.progress() >= 1.0f) tween.seek(0);
            tween.step(16);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TweenyOneFrameWithSetter)->Unit(benchmark::kMicrosecond);

}  // namespace
