#pragma once
// The tick of a finished stage: grows in during half a second, stays, and fades out between
// three and four seconds after it appeared.

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

class MultiEraseLevelSmallTickControl : public engine::Component {
  public:
    static void Describe(engine::FieldList<MultiEraseLevelSmallTickControl>& f) {
        f.Field("curve", &MultiEraseLevelSmallTickControl::curve);
    }

  protected:
    void OnShown() override;
    void OnHidden() override;

  private:
    engine::EaseCurve curve;
    engine::Sequence anim_;
};
