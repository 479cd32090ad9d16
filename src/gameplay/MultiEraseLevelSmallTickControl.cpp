/*
 * Plays the tick's whole appearance as one sequence, built anew each time the node is shown and
 * killed when it is hidden.
 */
#include "gameplay/MultiEraseLevelSmallTickControl.h"

#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

void MultiEraseLevelSmallTickControl::OnShown() {
    using engine::Tween;
    engine::Node* self = &GetNode();
    auto* image = self->GetComponent<engine::Image>();
    self->SetLocalScale({0, 0, 1});
    // The old sequence must end before the handle is reused, or two would drive the same scale and
    // colour.
    anim_.Kill();
    if (!image) {
        engine::Log::Warning("MultiEraseLevelSmallTickControl: the tick has no image");
        anim_ =
            Tween::NewSequence(GetWorld()).Append(Tween::Scale(self, 0.7f, 0.5f)).SetTarget(self);
        return;
    }
    const engine::Color clear{0, 0, 0, 0};
    image->SetColor(clear);
    auto grow = Tween::Scale(self, 0.7f, 0.5f);
    // Without keys in the curve the growth keeps the tween's default ease.
    if (!curve.keys.empty()) grow.SetEase(curve);
    // Insert takes absolute start times, so growth and fade-in run side by side.
    anim_ =
        Tween::NewSequence(GetWorld())
            .Insert(0.0f, grow)
            .Insert(0.0f,
                    Tween::Color(image, engine::Color::White(), 0.5f).SetEase(engine::Ease::Linear))
            .Insert(3.0f, Tween::Color(image, clear, 1.0f).SetEase(engine::Ease::Linear))
            .SetTarget(self);
}

void MultiEraseLevelSmallTickControl::OnHidden() {
    anim_.Kill();
}
