/*
 * Starts one endless scale tween on trans the first time the component is active and keeps no
 * handle to it.
 */
#include "menus/HeartBeatEffect.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

void HeartBeatEffect::OnFirstActive() {
    if (!trans) {
        engine::Log::Warning("HeartBeatEffect on '" + GetNode().Name() + "' has no trans");
        return;
    }
    engine::Tween::Scale(trans, scale, time)
        .SetEase(engine::Ease::OutBack)
        .SetLoops(-1, engine::LoopType::Yoyo);
}
