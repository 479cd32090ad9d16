/*
 * Turns a reward index into a relative z rotation and plays it as two chained tweens, calling
 * finish after the second. Because the turns are relative, currentAngle carries the resting sector
 * from one spin to the next.
 */
#include "menus/LuckySpinAnim.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace {
constexpr int kDevSector = 3;
}

void LuckySpinAnim::OnFrame() {
    if (GetWorld().Service<engine::Input>().GetKeyDown(engine::Key::Space))
        PlaySpinAnim(kDevSector, nullptr);
}

void LuckySpinAnim::PlaySpinAnim(int rewardIndex, std::function<void()> finish) {
    int sectorDegrees = 0;
    if (itemcount > 0) {
        sectorDegrees = 360 / itemcount;
    } else {
        engine::Log::Warning("LuckySpinAnim: no sectors (itemcount " + std::to_string(itemcount) +
                             "); the wheel only turns whole rounds");
    }
    const float a = static_cast<float>(sectorDegrees * rewardIndex);
    // From sector 2 (currentAngle 120) to sector 3 (a = 180) the turn is 12 * 360 + 14 + 120 - 180
    // = 4274 degrees; the settle takes back 14, leaving 4260, a net 60 degrees short of twelve
    // rounds.
    float turn = round * 360 + additionAngle + currentAngle - a;
    // The settle does not take delta back, so this one correction holds for the later spins too.
    if (timeSpin == 0) turn += delta;
    currentAngle = a;
    ++timeSpin;

    // finish runs even without a wheel, so a caller waiting for the spin to end is not left
    // hanging.
    if (!Spiner) {
        engine::Log::Warning("LuckySpinAnim: no wheel to turn");
        if (finish) finish();
        return;
    }
    engine::Node* wheel = Spiner;
    const float settle = -additionAngle;
    const float settleTime = spinTime2;
    engine::Ref<LuckySpinAnim> self(this);
    engine::Tween::RotateBy(wheel, {0, 0, turn}, spinTime)
        .SetEase(ease)
        .OnComplete([self, wheel, settle, settleTime, finish = std::move(finish)] {
            // The wheel went with its popup: its spin ends without a call.
            if (!self) return;
            engine::Tween::RotateBy(wheel, {0, 0, settle}, settleTime)
                .SetEase(engine::Ease::OutBounce)
                .OnComplete([self, finish] {
                    if (self && finish) finish();
                });
        });
}
