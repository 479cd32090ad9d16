#pragma once
// Beats an element: it swells to `scale` with an overshoot and back, forever, from the first time
// it is active.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"

class HeartBeatEffect : public engine::Component {
  public:
    engine::Node* trans = nullptr;
    // The scale at the top of each beat.
    engine::Vec3 scale{1, 1, 1};
    // One half-beat, in seconds.
    float time = 0;

    static void Describe(engine::FieldList<HeartBeatEffect>& f) {
        f.Field("trans", &HeartBeatEffect::trans);
        f.Field("scale", &HeartBeatEffect::scale);
        f.Field("time", &HeartBeatEffect::time);
    }

  protected:
    void OnFirstActive() override;
};
