#pragma once
// Makes a button bounce: a rest, then two squash-and-stretch beats, forever, from the first
// time the button is active. The loop is never stopped; it lives as long as the button.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"

class PlayButtonAnim : public engine::Component {
  public:
    const engine::Vec3 targetScale{1.2f, 0.8f, 1};
    const float time = 0.25f;
    const float DelayTime = 1;
    const engine::Ease ease = engine::Ease::InOutSine;

  protected:
    void OnFirstActive() override;
};
