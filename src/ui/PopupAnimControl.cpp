#include "ui/PopupAnimControl.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

namespace {
constexpr float kPopSeconds = 0.5f;
}

bool PopupAnimControl::HasBox(const std::function<void()>& onComplete) {
    if (Box) return true;
    // Without a box there is nothing to animate; the popup must still finish its transition.
    engine::Log::Warning("PopupAnimControl on '" + GetNode().Name() + "' has no Box");
    if (onComplete) onComplete();
    return false;
}

void PopupAnimControl::Open(std::function<void()> OnComplete, float delay) {
    if (!HasBox(OnComplete)) return;
    // A shrink still on its way must not hide the popup that opens again (nor run what was to
    // follow its close).
    engine::Tween::Kill(Box);
    Box->SetLocalScale({0, 0, 0});
    engine::Tween::Scale(Box, engine::Vec3{1, 1, 1}, kPopSeconds)
        .SetEase(engine::Ease::OutBack)
        .SetDelay(delay)
        .OnComplete(std::move(OnComplete));
}

void PopupAnimControl::Close(std::function<void()> OnComplete, float delay) {
    if (!HasBox(OnComplete)) return;
    engine::Tween::Kill(Box);
    engine::Tween::Scale(Box, engine::Vec3{0, 0, 0}, kPopSeconds)
        .SetEase(engine::Ease::InBack)
        .SetDelay(delay)
        .OnComplete(std::move(OnComplete));
}
