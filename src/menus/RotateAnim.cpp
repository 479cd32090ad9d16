#include "menus/RotateAnim.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

void RotateAnim::OnFirstActive() {
    if (!trans) {
        engine::Log::Warning("RotateAnim on '" + GetNode().Name() + "' has no trans");
        return;
    }
    // A cycle of no length would jump by the whole turn each frame; it stands still instead.
    if (!(time > 0) || targetRotate == engine::Vec3{}) return;
    engine::Tween::RotateBy(trans, targetRotate, time)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Restart);
}
