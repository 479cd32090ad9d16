/*
 * Moves a panel by tweening one displacement between zero and a given distance, with opening and
 * closing sharing Slide.
 */
#include "ui/PanelAnimControl.h"

#include "engine/core/Object.h"
#include "engine/scene/Node.h"

namespace {
constexpr float kSlideSeconds = 0.5f;
}

void PanelAnimControl::Apply(float offset) {
    offset_ = offset;
    // Offsets grow upwards while the displacement grows downwards, hence the minus: 800 writes
    // -800 into both.
    GetNode().SetOffsetMin({0, -offset});
    GetNode().SetOffsetMax({0, -offset});
}

void PanelAnimControl::Slide(float from, float to, std::function<void()> onComplete) {
    engine::Ref<PanelAnimControl> self(this);
    engine::Tween::Float(GetWorld(), from, to, kSlideSeconds,
                         [self](float v) {
                             if (auto* p = self.Get()) p->Apply(v);
                         })
        .SetEase(engine::Ease::Linear)
        .SetTarget(this)
        .OnStart([self, from] {
            // Puts the panel at its starting displacement as the tween starts. OpenPanel(800) thus
            // begins at 800, passes 400 after 0.25 s and ends at 0.
            if (auto* p = self.Get()) p->Apply(from);
        })
        .OnComplete([onComplete = std::move(onComplete)] {
            if (onComplete) onComplete();
        });
}

void PanelAnimControl::OpenPanel(float StartPos, std::function<void()> OnComplete) {
    Slide(StartPos, 0, std::move(OnComplete));
}

void PanelAnimControl::ClosePanel(float EndPos, std::function<void()> OnComplete) {
    Slide(0, EndPos, std::move(OnComplete));
}
