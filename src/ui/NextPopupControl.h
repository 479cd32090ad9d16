#pragma once
// The popup after a won endless level: it grows in, shows the lamp counter and the IQ meter, and
// offers next (closes and starts the next level) and a rewarded video worth 20 lamps.

#include "engine/input/Button.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "ui/BasePopup.h"
#include "ui/BrainControl.h"
#include "ui/LampFrame.h"

// Next ignores taps while IsAnimRuning is up; the reward button does not wait for it.
class NextPopupControl : public BasePopup {
  public:
    static constexpr int kRewardLamps = 20;

    LampFrame* lampFrame = nullptr;
    BrainControl* brain = nullptr;
    engine::Button* NextButton = nullptr;
    engine::Button* RewardButton = nullptr;
    // Where the flying lamps of the reward start.
    engine::Node* lampIcon = nullptr;

    // The arguments are not read.
    void Init(const engine::Args& initParams) override;
    void NextButtonOnClick();
    void RewardButtonOnClick();
    // The popup has no close button: going back means going on, as next does.
    void OnBackClick() override;

    static void Describe(engine::FieldList<NextPopupControl>& f) {
        BasePopup::Describe(f);
        f.Field("lampFrame", &NextPopupControl::lampFrame);
        f.Field("brain", &NextPopupControl::brain);
        f.Field("NextButton", &NextPopupControl::NextButton);
        f.Field("RewardButton", &NextPopupControl::RewardButton);
        f.Field("lampIcon", &NextPopupControl::lampIcon);
    }

  protected:
    void OnFirstActive() override;
};
