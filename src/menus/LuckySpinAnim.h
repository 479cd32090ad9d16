#pragma once
// Turns the lucky wheel: many full turns that overshoot a little, then a bouncing settle back,
// so that it comes to rest with the drawn sector under the pointer, whatever it showed before.

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"

class LuckySpinAnim : public engine::Component {
  public:
    // The wheel picture; it turns about its own z axis.
    engine::Node* Spiner = nullptr;
    // Degrees added to the first spin of a run only: the wheel is drawn that far off the
    // pointer, so that its resting places sit mid-sector.
    float delta = 5.9f;
    float spinTime = 10;
    float spinTime2 = 3;
    // Full turns of each spin.
    float round = 12;
    // Degrees the main turn goes past its sector, taken back by the settle.
    float additionAngle = 14;
    int itemcount = 6;
    engine::Ease ease = engine::Ease::OutCirc;
    // Spins started in this run.
    int timeSpin = 0;
    // Sector angle of the last spin, in degrees.
    float currentAngle = 0;

    // Turns the wheel to rest on sector `rewardIndex`, then calls `finish` (may be empty).
    void PlaySpinAnim(int rewardIndex, std::function<void()> finish);

    static void Describe(engine::FieldList<LuckySpinAnim>& f) {
        f.Field("Spiner", &LuckySpinAnim::Spiner);
        f.Field("delta", &LuckySpinAnim::delta);
        f.Field("spinTime", &LuckySpinAnim::spinTime);
        f.Field("spinTime2", &LuckySpinAnim::spinTime2);
        f.Field("round", &LuckySpinAnim::round);
        f.Field("additionAngle", &LuckySpinAnim::additionAngle);
        f.Field("itemcount", &LuckySpinAnim::itemcount);
        f.Field("ease", &LuckySpinAnim::ease);
    }

  protected:
    // A development aid: Space spins the wheel to sector 3 without a reward.
    void OnFrame() override;
};
