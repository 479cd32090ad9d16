/*
 * Builds one endless sequence on the component's own node, placing each step by its start time
 * instead of appending it.
 */
#include "menus/PlayButtonAnim.h"

#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

void PlayButtonAnim::OnFirstActive() {
    using engine::Tween;
    engine::Node* self = &GetNode();
    const engine::Vec3 rest{1, 1, 1};
    // The steps start at 1, 1.25, 1.5 and 1.75 seconds, so a cycle lasts 2 seconds.
    Tween::NewSequence(GetWorld())
        .Insert(DelayTime, Tween::Scale(self, targetScale, time).SetEase(ease))
        .Insert(DelayTime + time, Tween::Scale(self, rest, time).SetEase(ease))
        .Insert(DelayTime + 2 * time, Tween::Scale(self, targetScale, time).SetEase(ease))
        .Insert(DelayTime + 3 * time, Tween::Scale(self, rest, time).SetEase(ease))
        .SetLoops(-1, engine::LoopType::Restart)
        .SetTarget(self);
}
