#pragma once
// The hint button's idle motion while it is shown: the icon wiggles after a rest and the button
// pulses. Both stop where they are when the button is hidden and start afresh when it is shown.

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "engine/tween/Tween.h"

class HintButtonEffect : public engine::Component {
  public:
    engine::Node* HintIcon = nullptr;
    // Its scale is reset to 1 when the effect starts.
    engine::Node* HintButton = nullptr;
    engine::Sequence iconTween;
    engine::Sequence buttonTween;

    static void Describe(engine::FieldList<HintButtonEffect>& f) {
        f.Field("HintIcon", &HintButtonEffect::HintIcon);
        f.Field("HintButton", &HintButtonEffect::HintButton);
    }

  protected:
    void OnShown() override;
    void OnHidden() override;
};
