#pragma once
// Scene values of the built-in ad network: how each ad unit id answers (fill rate, load delay,
// failure code, time on screen). Put it before the ad controller so the network is set up
// before the first load.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "services/HouseAdNetwork.h"

class HouseAdSettings : public engine::Component {
  public:
    HouseAdUnit defaultUnit;
    std::vector<HouseAdUnit> units;

    static void Describe(engine::FieldList<HouseAdSettings>& f) {
        f.Field("defaultUnit", &HouseAdSettings::defaultUnit);
        f.Field("units", &HouseAdSettings::units);
    }

  protected:
    void OnCreated() override;
};
