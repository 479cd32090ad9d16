/*
 * Runs the popup between a won endless level and the next one. Init fills the lamp counter and IQ
 * meter from the player data, and both next and back close the popup before the gameplay screen is
 * asked to go on. The reward button leaves the popup open and plays its lamp effect there.
 */
#include "ui/NextPopupControl.h"

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "services/AdManager.h"
#include "ui/GameplayUIControl.h"

void NextPopupControl::OnFirstActive() {
    WireButton(NextButton, &NextPopupControl::NextButtonOnClick);
    WireButton(RewardButton, &NextPopupControl::RewardButtonOnClick);
}

void NextPopupControl::Init(const engine::Args&) {
    OpenAnimated("NextPopupControl: no popup animation; shown at once");
    if (lampFrame) lampFrame->UpdateLamp();
    if (brain) {
        brain->ResetIQ();
        brain->SetIQ(DynamicDataControl::Ins ? DynamicDataControl::Ins->countPlay : 0);
    }
}

void NextPopupControl::NextButtonOnClick() {
    if (!AcceptTap()) return;
    CloseAnimated([] {
        // Looked up when the closing ends, not at the tap, because the screen may have gone by
        // then.
        if (GameplayUIControl::Ins) {
            GameplayUIControl::Ins->OnNextButtonClick();
        } else {
            engine::Log::Warning("NextPopupControl: no gameplay screen to go on with");
        }
    });
}

void NextPopupControl::RewardButtonOnClick() {
    if (!AdManager::Ins) {
        engine::Log::Info("NextPopupControl: no ad manager, no reward video");
        return;
    }
    // The lamps are given whatever the video reports.
    auto answered = [self = engine::Ref<NextPopupControl>(this)](bool) {
        // Granted before the effect, which counts up to the stored total, and granted even if the
        // popup has gone.
        gameplay_screen::GrantLamps(kRewardLamps);
        NextPopupControl* popup = self.Get();
        if (popup && popup->lampFrame) popup->lampFrame->PlusLampEffect(popup->lampIcon);
    };
    AdManager::Ins->ShowRewardedVideo("reward_next", std::move(answered));
}

void NextPopupControl::OnBackClick() {
    NextButtonOnClick();
}
