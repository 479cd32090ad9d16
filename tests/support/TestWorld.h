#pragma once
// A headless world for tests: saved data in memory, a wall clock and time zone that only change
// when the test says so, a fixed random seed, and frames of a fixed step.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/DateTime.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"

namespace testing_support {

inline constexpr double kFrame = 1.0 / 60.0;

struct TestWorld {
    engine::ManualWallClock clock{
        engine::DateTime::FromCivil(2026, 12, 23, 9, 0, 0, 0, engine::DateTimeKind::Utc)};
    engine::FixedOffsetZone zone{120};  // +02:00
    std::unique_ptr<engine::World> world;

    TestWorld() { Reset(engine::PrefStore::InMemory()); }

    // A new world over `prefs`: what the next start of the game would see.
    void Reset(std::unique_ptr<engine::PrefStore> prefs) {
        world.reset();
        world = std::make_unique<engine::World>();
        world->SetPrefs(std::move(prefs));
        world->SetWallClock(clock);
        world->SetTimeZone(zone);
        world->GetRandom().Seed(1234);
        world->GetResources().SetRoot(LAMPLIT_ASSET_DIR);
    }
    void UseFixtures() { world->GetResources().SetRoot(LAMPLIT_TEST_FIXTURES); }

    engine::World& operator*() { return *world; }
    engine::World* operator->() { return world.get(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(kFrame);
    }
    // Runs frames until `seconds` of game clock have passed.
    void Run(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5)); }
    // Sets the local wall-clock time in the test's zone.
    void SetLocalNow(int year, int month, int day, int hour = 12) {
        const auto local = engine::DateTime::FromCivil(year, month, day, hour, 0, 0, 0,
                                                       engine::DateTimeKind::Local);
        clock.Set(engine::ToUniversal(local, zone));
    }
};

// A unique folder under the system's temporary folder, removed when the test ends.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

}  // namespace testing_support
