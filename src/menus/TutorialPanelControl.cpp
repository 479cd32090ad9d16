#include "menus/TutorialPanelControl.h"

#include "common/SoundManager.h"
#include "engine/core/Log.h"

void TutorialPanelControl::Init(const engine::Args& initParams) {
    const int type = initParams.IntAt(0);
    if (type < 0 || static_cast<size_t>(type) >= TutorialSprites.size() ||
        static_cast<size_t>(type) >= TutorialTexts.size()) {
        // Every find type should have its pair; the popup still opens with whatever it showed.
        engine::Log::Error("TutorialPopup: no picture and text for find type " +
                           std::to_string(type));
    } else {
        if (TutorialImage) TutorialImage->SetSprite(TutorialSprites[static_cast<size_t>(type)]);
        if (TutorialText) TutorialText->SetText(TutorialTexts[static_cast<size_t>(type)]);
    }
    OpenAnimated();
}

void TutorialPanelControl::OnFirstActive() {
    if (!WireButton(CloseButton, &TutorialPanelControl::OnCloseButtonClick))
        engine::Log::Warning("TutorialPopup: no CloseButton");
    for (engine::Button* button : alsoClose)
        WireButton(button, &TutorialPanelControl::OnCloseButtonClick);
}

void TutorialPanelControl::OnBackClick() {
    OnCloseButtonClick();
}

void TutorialPanelControl::OnCloseButtonClick() {
    if (IsAnimRuning) return;
    // The find-item screen that opens this popup runs with the sound manager in place.
    if (SoundManager::Ins)
        SoundManager::Ins->PlayButtonSFX();
    else
        engine::Log::Warning("TutorialPopup: no sound manager for the click");
    CloseAnimated();
}
