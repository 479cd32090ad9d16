#pragma once
// What the player sees and hears when an attempt does not count: a soft "not this" sound and a
// short sideways shake of the level, whatever the vibration switch says (the buzz is the
// gameplay controller's, under that switch). The shake rides on the level's root and ends
// exactly where the level stood; a second wrong attempt during a shake starts it over.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

class WrongAttemptCue : public engine::Component {
  public:
    // Sound-effect index of the "not this" sound.
    static constexpr float kShakeSeconds = 0.32f;
    // Canvas units of the first swing; the swings fade out.
    static constexpr float kShakeWidth = 22;
    static constexpr int kSwings = 3;

    // Plays the sound and shakes `level` (its root node).
    static void Play(engine::Node& level);

    bool IsShaking() const { return shake_.IsActive(); }

  protected:
    void OnHidden() override;
    void OnDestroyed() override;

  private:
    void Shake();
    void Settle();

    engine::TweenHandle shake_;
    engine::Vec2 rest_{0, 0};
};
