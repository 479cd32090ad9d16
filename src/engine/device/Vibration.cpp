#include "engine/device/Vibration.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/scene/Node.h"

namespace engine {

Vibration::Vibration(World& world) : world_(world) {
    world_.AddSystem(this, Phase::AfterFrame);
}

Vibration::~Vibration() {
    world_.RemoveSystem(this);
}

void Vibration::Vibrate() {
    if (Device::TryRumble(kRumbleMilliseconds)) {
        Log::Info("Vibrate: haptic rumble");
        return;
    }
    Log::Info("Vibrate: no haptic device, nudging the screen");
    if (Nudging()) {  // a nudge already running starts over
        startTime_ = world_.GetClock().UnscaledTime();
        return;
    }
    // The canvas is the first root laid out as a rectangle.
    for (const auto& root : world_.Roots()) {
        if (root->HasRect() && root->ActiveSelf()) {
            target_ = root.get();
            startTime_ = world_.GetClock().UnscaledTime();
            applied_ = 0;
            baseX_ = root->LocalPosition().x;
            // The amplitude is in the canvas's own units; its position is in its parent's.
            amplitude_ = kNudgeAmplitude * std::fabs(root->LocalScale().x);
            return;
        }
    }
}

void Vibration::SetOffset(float x) {
    Node* node = target_.Get();
    if (!node) return;
    Vec3 p = node->LocalPosition();
    // Someone else moved the canvas since the last frame: nudge around its new place.
    if (p.x != baseX_ + applied_) baseX_ = p.x - applied_;
    p.x = x == 0 ? baseX_ : baseX_ + x;
    node->SetLocalPosition(p);
    applied_ = x;
}

void Vibration::Tick(World& world) {
    if (!Nudging()) return;
    const double t = world.GetClock().UnscaledTime() - startTime_;
    if (t >= kNudgeSeconds) {
        SetOffset(0);
        target_ = nullptr;
        return;
    }
    // Two quick swings that fade out.
    const double share = t / kNudgeSeconds;
    const double swing = std::sin(share * 2 * 3.14159265358979 * 2) * (1 - share);
    SetOffset(static_cast<float>(swing * amplitude_));
}

}  // namespace engine
