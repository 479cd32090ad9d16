/*
 * Runs a one-way chain: Init starts the LoadingWait routine, which ends in Fill, whose completion
 * calls HandOver to open the home screen and slide this panel off. The delayed callbacks hold a
 * Ref, so they leave the panel alone if it has gone. A missing bar or Anim costs only its
 * animation; the chain still runs to its end.
 */
#include "menus/LoadingPanelControl.h"

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "ui/CanvasManager.h"
#include "ui/GameplayUIControl.h"
#include "ui/UIConfig.h"

namespace {
// Always the full time once the data is in, however quickly it came: the screen is also the
// game's title card.
constexpr float kFillSeconds = 3;
constexpr float kSlide = 1280;
}  // namespace

void LoadingPanelControl::Init(const engine::Args&) {
    // A repeated Init replaces the wait still pending, so that two routines cannot both go on to
    // Fill.
    if (wait_) GetWorld().StopRoutine(wait_);
    wait_ = {};
    if (LoadingBarFill) {
        engine::Tween::Kill(LoadingBarFill);
        LoadingBarFill->SetFillAmount(0);
    } else {
        engine::Log::Warning("LoadingPanel: no LoadingBarFill; the wait runs without a bar");
    }
    wait_ = GetWorld().StartRoutine(GetNode(), LoadingWait());
}

// No time limit: a store that never reports loaded leaves the screen waiting with an empty bar.
engine::Routine LoadingPanelControl::LoadingWait() {
    co_await engine::WaitUntil{[] { return DynamicDataControl::Ins != nullptr; }};
    co_await engine::WaitUntil{
        [] { return DynamicDataControl::Ins && DynamicDataControl::Ins->IsLoaded; }};
    // The routine is about to end, so its handle is dropped before Fill; a later Init then has no
    // finished routine to stop.
    wait_ = {};
    Fill();
}

void LoadingPanelControl::Fill() {
    engine::Ref<LoadingPanelControl> self(this);
    auto done = [self] {
        if (auto* panel = self.Get()) panel->HandOver();
    };
    if (!LoadingBarFill) {
        GetWorld().Delay(kFillSeconds, done, &GetNode());
        return;
    }
    engine::Tween::Fill(LoadingBarFill, 1, kFillSeconds)
        .SetEase(engine::Ease::Linear)
        .OnComplete(done);
}

void LoadingPanelControl::HandOver() {
    if (CanvasManager::Ins)
        CanvasManager::Ins->OpenUI(UIConfig::HomePanel, {0}, 0);
    else
        engine::Log::Error("LoadingPanel: no screen manager to open the home screen with");
    GameplayUIControl::IsAnimRuning = true;
    engine::Ref<LoadingPanelControl> self(this);
    auto hidden = [self] {
        // Lowered before the Ref is tested: the flag is shared, and must come down even if the
        // panel has gone.
        GameplayUIControl::IsAnimRuning = false;
        if (auto* panel = self.Get()) panel->Close();
    };
    if (Anim) {
        Anim->ClosePanel(kSlide, hidden);
    } else {
        engine::Log::Warning("LoadingPanel: no Anim; it leaves without sliding");
        hidden();
    }
}
