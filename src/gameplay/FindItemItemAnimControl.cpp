/*
 * Restarts a scale tween from zero on every show, killing the previous one first so that two never
 * drive the same node.
 */
#include "gameplay/FindItemItemAnimControl.h"

#include "engine/scene/Node.h"

void MarkerPopIn::OnShown() {
    effectTween.Kill();
    engine::Node& node = GetNode();
    node.SetLocalScale({0, 0, 0});
    effectTween =
        engine::Tween::Scale(&node, engine::Vec3{endScale_, endScale_, endScale_}, kSeconds)
            .SetEase(engine::Ease::OutBack);
}

void MarkerPopIn::OnHidden() {
    effectTween.Kill();
    effectTween = {};
}
