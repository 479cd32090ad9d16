#include "ui/LampFrame.h"

#include <cmath>
#include <string>

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "menus/SoundManager.h"

int LampFrame::StoredLamp(int fallback) {
    if (DynamicDataControl::Ins) return DynamicDataControl::Ins->Lamp();
    engine::Log::Warning("LampFrame: no player data store; the lamp count stays as shown");
    return fallback;
}

void LampFrame::ShowCount(int count) {
    if (countText) countText->SetText(std::to_string(count));
}

void LampFrame::UpdateLamp() {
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
    engine::Tween::Float(world, static_cast<float>(lampCount),
                         static_cast<float>(StoredLamp(lampCount)), 1,
                         [self](float v) {
                             if (auto* frame = self.Get())
                                 frame->ShowCount(static_cast<int>(std::floor(v)));
                         })
        .SetTarget(this);
}

void LampFrame::FlyToIcon(engine::Node* lamp) {
    if (SoundManager::Ins) SoundManager::Ins->PlaySFX(kLampSound);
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
