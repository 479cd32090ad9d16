#include "services/HouseAdSettings.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "services/ServiceHub.h"

namespace {
// Scene values are outside input: out-of-range numbers are brought back into range.
HouseAdUnit Checked(HouseAdUnit unit) {
    if (!(unit.fillRate >= 0 && unit.fillRate <= 1)) {
        engine::Log::Warning("A house ad unit's fill rate lies outside 0..1; clamped");
        unit.fillRate = std::clamp(unit.fillRate >= 0 ? unit.fillRate : 0.0f, 0.0f, 1.0f);
    }
    // A load delay or an advert longer than a minute is a typo, not a plan; an advert that never
    // ends would also hold the level flow forever.
    constexpr float kLongest = 60;
    if (!(unit.loadDelay >= 0 && unit.loadDelay <= kLongest)) {
        engine::Log::Warning("A house ad unit's load delay lies outside 0..60 s; clamped");
        unit.loadDelay = std::clamp(unit.loadDelay >= 0 ? unit.loadDelay : 0.0f, 0.0f, kLongest);
    }
    if (!(unit.adDuration >= 0 && unit.adDuration <= kLongest)) {
        engine::Log::Warning("A house ad unit's time on screen lies outside 0..60 s; clamped");
        unit.adDuration = std::clamp(unit.adDuration >= 0 ? unit.adDuration : 0.0f, 0.0f, kLongest);
    }
    return unit;
}
}  // namespace

void HouseAdSettings::OnCreated() {
    HouseAdNetwork& house = GetWorld().Service<ServiceHub>().House();
    house.SetDefaultUnit(Checked(defaultUnit));
    for (const HouseAdUnit& unit : units) house.SetUnit(Checked(unit));
}
