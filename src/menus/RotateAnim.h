#pragma once
// Turns an element steadily: adds `targetRotate` in `time` seconds, again and again from the
// rotation it had at the start, from the first time it is active.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"

class RotateAnim : public engine::Component {
  public:
    engine::Node* trans = nullptr;
    // Degrees added per cycle, about the world axes.
    engine::Vec3 targetRotate{};
    float time = 0;

    static void Describe(engine::FieldList<RotateAnim>& f) {
        f.Field("trans", &RotateAnim::trans);
        f.Field("targetRotate", &RotateAnim::targetRotate);
        f.Field("time", &RotateAnim::time);
    }

  protected:
    void OnFirstActive() override;
};
