#pragma once
// Markers of a find-item level that pop in every time they are shown: the circle around a found
// item grows to full size, the tick to half size, both with a little overshoot.

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/tween/Tween.h"

class MarkerPopIn : public engine::Component {
  public:
    static constexpr float kSeconds = 0.3f;

    engine::TweenHandle effectTween;

  protected:
    explicit MarkerPopIn(float endScale) : endScale_(endScale) {}
    void OnShown() override;
    void OnHidden() override;

  private:
    float endScale_;
};

class FindItemItemAnimControl : public MarkerPopIn {
  public:
    FindItemItemAnimControl() : MarkerPopIn(1.0f) {}
    static void Describe(engine::FieldList<FindItemItemAnimControl>&) {}
};
