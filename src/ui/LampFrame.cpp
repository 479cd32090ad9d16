#include "ui/LampFrame.h"

#include <cmath>
#include <string>

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace {

// The whole number a count-up from `from` to `to` shows at `progress`: worked in double so that
// any stored count, up to the largest int, is met exactly.
int CountAt(int from, int to, float progress) {
    const double from64 = from;
    return static_cast<int>(std::floor(from64 + (static_cast<double>(to) - from64) * progress));
}

}  // namespace

int LampFrame::StoredLamp(int fallback) {
    if (DynamicDataControl::Ins) return DynamicDataControl::Ins->Lamp();
    engine::Log::Warning("LampFrame: no player data store; the lamp count stays as shown");
    return fallback;
}

void LampFrame::ShowCount(int count) {
    if (countText) countText->SetText(std::to_string(count));
}

void LampFrame::UpdateLamp() {
    // A count-up still running would write its older numbers over this one.
    engine::Tween::Kill(this);
    lampCount = StoredLamp(lampCount);
    ShowCount(lampCount);
}

void LampFrame::PlusLampEffect(engine::Node* pos) {
    engine::World& world = GetWorld();
    engine::Random& random = world.GetRandom();
    if (!pos) {
        engine::Log::Warning("LampFrame: a lamp effect without a place to start from");
    } else {
        const engine::Vec3 from = pos->WorldPosition();
        for (engine::Node* lamp : effectPar) {
            if (!lamp) continue;
            // Reused lamps: whatever the last effect was doing with one is dropped.
            engine::Tween::Kill(lamp);
            lamp->SetWorldPosition(from);
            const float x = random.Range(from.x - 0.5f, from.x + 0.5f);
            const float y = random.Range(from.y - 0.5f, from.y + 0.5f);
            lamp->SetActive(true);
            const float hop = random.Range(0.3f, 0.8f);
            engine::Ref<LampFrame> self(this);
            engine::Tween::Jump(lamp, {x, y, from.z}, 1, hop).OnComplete([self, lamp] {
                if (auto* frame = self.Get()) frame->FlyToIcon(lamp);
            });
        }
    }
    engine::Ref<LampFrame> self(this);
    const int from = lampCount;
    const int to = StoredLamp(lampCount);
    engine::Tween::Float(world, 0, 1, 1, [self, from, to](float progress) {
        if (auto* frame = self.Get()) frame->ShowCount(CountAt(from, to, progress));
    }).SetTarget(this);
}

void LampFrame::FlyToIcon(engine::Node* lamp) {
    if (SoundManager::Ins) SoundManager::Ins->PlaySFX(SoundEffect::Lamp);
    if (!icon) {
        lamp->SetActive(false);
        return;
    }
    const float flight = GetWorld().GetRandom().Range(0.2f, 0.5f);
    engine::Ref<LampFrame> self(this);
    engine::Tween::Move(lamp, icon->WorldPosition(), flight).OnComplete([self, lamp] {
        if (auto* frame = self.Get()) frame->Arrive(lamp);
    });
}

void LampFrame::Arrive(engine::Node* lamp) {
    lamp->SetActive(false);
    if (!icon) return;
    engine::Tween::Kill(icon);
    engine::Tween::ShakeScale(icon, 0.1f, 1, 10, 90, true);
    // The shake reads its start when it begins, so it plays around the normal size.
    icon->SetLocalScale({1, 1, 1});
}
