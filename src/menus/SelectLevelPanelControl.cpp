/*
 * Moves the player between the home screen, the level grid and gameplay, with two screens
 * overlapping during each slide. On arrival the home screen is closed only when the slide has
 * ended. On leaving, the next screen is opened first, and only if that succeeds does SlideOut
 * raise the tap guards of both screens and close this one at the end. The static IsAnimRuning ties
 * this together: it is raised before a slide and lowered by the slide's callback.
 */
#include "menus/SelectLevelPanelControl.h"

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "menus/HomePanelControl.h"
#include "ui/CanvasManager.h"
#include "ui/GameplayUIControl.h"
#include "ui/UIConfig.h"

SelectLevelPanelControl* SelectLevelPanelControl::Ins = nullptr;

namespace {
constexpr float kSlide = 1280;
}

void SelectLevelPanelControl::OnCreated() {
    Ins = this;
}

void SelectLevelPanelControl::OnDestroyed() {
    // Another instance may have taken over Ins in the meantime; only the current holder clears it.
    if (Ins == this) Ins = nullptr;
}

void SelectLevelPanelControl::Init(const engine::Args&) {
    // Raised before the slide is started: without Anim, arrived runs at once and must be the last
    // to write the flag, or taps would stay blocked.
    IsAnimRuning = true;
    auto arrived = [] {
        IsAnimRuning = false;
        if (CanvasManager::Ins) CanvasManager::Ins->CloseUI(UIConfig::HomePanel);
    };
    if (Anim) {
        Anim->OpenPanel(kSlide, arrived);
    } else {
        engine::Log::Warning("SelectLevelPanel: no Anim; it arrives without sliding");
        arrived();
    }
    if (lampFrame) lampFrame->UpdateLamp();
}

void SelectLevelPanelControl::OnFirstActive() {
    if (!BackButton) {
        engine::Log::Warning("SelectLevelPanel: no BackButton");
        return;
    }
    BackButton->onClick.Subscribe(
        this, [](SelectLevelPanelControl& panel) { panel.BackButtonOnClick(); });
}

void SelectLevelPanelControl::OnBackClick() {
    BackButtonOnClick();
}

void SelectLevelPanelControl::BackButtonOnClick() {
    if (IsAnimRuning) return;
    if (SoundManager::Ins) SoundManager::Ins->PlayButtonSFX();
    // No guard is raised yet at this point, so if the home screen does not open, this screen stays
    // and still takes taps.
    if (!CanvasManager::Ins || !CanvasManager::Ins->OpenUI(UIConfig::HomePanel, {0}, 0)) return;
    SlideOut(HomePanelControl::IsAnimRuning);
}

void SelectLevelPanelControl::PlayLevel(int level) {
    if (IsAnimRuning) return;
    if (SoundManager::Ins) SoundManager::Ins->PlayButtonSFX();
    // Stored before the gameplay screen is opened; the choice stays stored even if opening fails.
    if (DynamicDataControl::Ins)
        DynamicDataControl::Ins->SetCurPlayingLevel(level);
    else
        engine::Log::Warning("SelectLevelPanel: no player data store; the level is not stored");
    if (!CanvasManager::Ins || !CanvasManager::Ins->OpenUI(UIConfig::GameplayPanel, {level}, 0))
        return;  // nothing to uncover: the selection stays
    SlideOut(GameplayUIControl::IsAnimRuning);
}

void SelectLevelPanelControl::SlideOut(bool& targetGuard) {
    IsAnimRuning = true;
    targetGuard = true;
    // Runs after SlideOut may have returned, so targetGuard must refer to something that outlives
    // the call; both callers pass a static flag. The callback touches no member of this panel.
    auto gone = [&targetGuard] {
        targetGuard = false;
        IsAnimRuning = false;
        if (CanvasManager::Ins) CanvasManager::Ins->CloseUI(UIConfig::SelectLevelPanel);
    };
    if (Anim) {
        Anim->ClosePanel(kSlide, gone);
    } else {
        engine::Log::Warning("SelectLevelPanel: no Anim; it leaves without sliding");
        gone();
    }
}
