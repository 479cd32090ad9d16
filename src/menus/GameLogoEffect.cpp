/*
 * Builds a looping tilt of Target when the component is shown and kills it when it is hidden, with
 * LogoAnim carrying the handle between the two calls.
 */
#include "menus/GameLogoEffect.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"

void GameLogoEffect::OnShown() {
    using engine::Tween;
    if (!Target) {
        engine::Log::Warning("GameLogoEffect on '" + GetNode().Name() + "' has no Target");
        return;
    }
    // Each cycle begins and ends at 0 degrees, so the restart shows no jump; an earlier hide may
    // have left the logo tilted.
    Target->SetLocalEuler({0, 0, 0});
    // No ease chosen: the steps take the engine's default.
    LogoAnim = Tween::NewSequence(GetWorld())
                   .Insert(0.0f, Tween::Rotate(Target, {0, 0, -10}, 0.3f))
                   .Insert(0.3f, Tween::Rotate(Target, {0, 0, 0}, 0.3f))
                   .Insert(0.6f, Tween::Rotate(Target, {0, 0, 10}, 0.3f))
                   .Insert(0.9f, Tween::Rotate(Target, {0, 0, 0}, 0.3f))
                   .SetLoops(-1, engine::LoopType::Restart)
                   .SetUpdate(true)
                   .SetTarget(Target);
}

void GameLogoEffect::OnHidden() {
    LogoAnim.Kill();
    LogoAnim = {};
}
