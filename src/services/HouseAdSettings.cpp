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
    if (!(unit.loadDelay >= 0)) unit.loadDelay = 0;
    if (!(unit.adDuration >= 0)) unit.adDuration = 0;
    return unit;
}
}  // namespace

void HouseAdSettings::OnCreated() {
    HouseAdNetwork& house = GetWorld().Service<ServiceHub>().House();
    house.SetDefaultUnit(Checked(defaultUnit));
    for (const HouseAdUnit& unit : units) house.SetUnit(Checked(unit));
}
