/*
 * Runs two independent endless sequences, one rotating HintIcon and one scaling the component's
 * own node, from OnShown until OnHidden kills both.
 */
#include "menus/HintButtonEffect.h"

#include "engine/scene/World.h"

using engine::Ease;
using engine::Tween;

void HintButtonEffect::OnShown() {
    engine::World& world = GetWorld();
    if (HintIcon) {
        // A hide can stop the wiggle mid-turn, so the icon is set upright first. A cycle lasts 2 +
        // 0.1 + 0.2 + 0.2 + 0.1 = 2.6 seconds.
        HintIcon->SetLocalEuler({0, 0, 0});
        iconTween = Tween::NewSequence(world)
                        .AppendInterval(2)
                        .Append(Tween::Rotate(HintIcon, {0, 0, 10}, 0.1f).SetEase(Ease::Linear))
                        .Append(Tween::Rotate(HintIcon, {0, 0, -10}, 0.2f).SetEase(Ease::Linear))
                        .Append(Tween::Rotate(HintIcon, {0, 0, 10}, 0.2f).SetEase(Ease::Linear))
                        .Append(Tween::Rotate(HintIcon, {0, 0, 0}, 0.1f).SetEase(Ease::Linear))
                        .SetLoops(-1, engine::LoopType::Restart)
                        .SetTarget(HintIcon);
    }
    if (HintButton) HintButton->SetLocalScale({1, 1, 1});
    engine::Node* self = &GetNode();
    // The middle step covers twice the distance, 1.05 to 0.95, in twice the time, which keeps the
    // pulse at an even speed.
    buttonTween = Tween::NewSequence(world)
                      .Append(Tween::Scale(self, 1.05f, 0.2f).SetEase(Ease::Linear))
                      .Append(Tween::Scale(self, 0.95f, 0.4f).SetEase(Ease::Linear))
                      .Append(Tween::Scale(self, 1.0f, 0.2f).SetEase(Ease::Linear))
                      .SetLoops(-1, engine::LoopType::Restart)
                      .SetTarget(self);
}

void HintButtonEffect::OnHidden() {
    iconTween.Kill();
    buttonTween.Kill();
    iconTween = {};
    buttonTween = {};
}
