/*
 * Plays one sequence on the picture's own node, killing any earlier run first. The slide and the
 * turn fill 0 to 0.5 s; the growth starts at 0.3 s, overlaps them and ends at 0.7 s.
 */
#include "gameplay/Level18Stage2CompleteAnim.h"

#include "engine/scene/Node.h"
#include "engine/scene/World.h"

void Level18Stage2CompleteAnim::OnLevelComplete() {
    using engine::Ease;
    using engine::Tween;
    engine::Node* self = &GetNode();
    completeAnim.Kill();
    completeAnim = Tween::NewSequence(GetWorld())
                       .Insert(0.0f, Tween::AnchorPos(self, {0, 0}, 0.5f).SetEase(Ease::Linear))
                       .Insert(0.0f, Tween::Rotate(self, {0, 0, 90}, 0.5f).SetEase(Ease::Linear))
                       .Insert(0.3f, Tween::Scale(self, 1.3f, 0.4f).SetEase(Ease::Linear))
                       .SetTarget(self);
}

void Level18Stage2CompleteAnim::OnHidden() {
    completeAnim.Kill();
}
