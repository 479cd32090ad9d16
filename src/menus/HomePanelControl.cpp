#include "menus/HomePanelControl.h"

#include <functional>
#include <string>

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/UIConfig.h"

HomePanelControl* HomePanelControl::Ins = nullptr;

namespace {

constexpr float kSlide = 1280;

// The home's own guard is up from the tap that starts one of its transitions until that
// transition has finished: a second tap on a button that is still on screen while the panel
// slides away would otherwise open its screen twice, or open a second screen beneath the
// first. Every way back onto the home goes through Init, which lowers it again.
void Attach(HomePanelControl& home, engine::Button* button, const char* name,
            std::function<void(HomePanelControl&)> action) {
    if (!button) {
        engine::Log::Warning(std::string("HomePanel: no ") + name);
        return;
    }
    button->onClick.Subscribe(&home, [action = std::move(action)](HomePanelControl& panel) {
        if (HomePanelControl::IsAnimRuning) return;
        if (SoundManager::Ins) SoundManager::Ins->PlayButtonSFX();
        action(panel);
    });
}

void OpenPopup(const char* name) {
    if (CanvasManager::Ins) CanvasManager::Ins->OpenUI(name, {0}, CanvasManager::kOnTop);
}

// The gameplay screen already lies beneath; the home sinks away to uncover it. `targetGuard`
// is that screen's running-transition flag, so its buttons wait for the slide to end.
void SlideOut(HomePanelControl& home, bool& targetGuard) {
    HomePanelControl::IsAnimRuning = true;
    targetGuard = true;
    engine::Ref<HomePanelControl> self(&home);
    auto gone = [self, &targetGuard] {
        targetGuard = false;
        HomePanelControl::IsAnimRuning = false;
        if (auto* panel = self.Get()) panel->Close();
    };
    if (home.Anim) {
        home.Anim->ClosePanel(kSlide, gone);
    } else {
        engine::Log::Warning("HomePanel: no Anim; it leaves without sliding");
        gone();
    }
}

}  // namespace

void HomePanelControl::OnCreated() {
    Ins = this;
}

void HomePanelControl::OnDestroyed() {
    if (Ins == this) Ins = nullptr;
}

void HomePanelControl::Init(const engine::Args& initParams) {
    if (initParams.IntAt(0) == 1) {
        IsAnimRuning = true;
        engine::Callback arrived = initParams.CallbackAt(1);
        auto done = [arrived = std::move(arrived)] {
            IsAnimRuning = false;
            if (arrived) arrived();
        };
        if (Anim) {
            Anim->OpenPanel(kSlide, done);
        } else {
            engine::Log::Warning("HomePanel: no Anim; it arrives without sliding");
            done();
        }
    } else {
        // Shown in place beneath the screen that leaves: wherever an earlier slide-out left the
        // panel, it belongs in its place now.
        IsAnimRuning = false;
        GetNode().SetOffsetMin({0, 0});
        GetNode().SetOffsetMax({0, 0});
    }

    if (auto* data = DynamicDataControl::Ins) {
        if (LevelText)
            LevelText->SetText(std::to_string(data->CurLevel()) + "/" +
                               std::to_string(data->totalLevelNum));
    } else {
        engine::Log::Warning("HomePanel: no player data store; the progress label stays");
    }
    if (lampFrame) lampFrame->UpdateLamp();
}

void HomePanelControl::OnFirstActive() {
    Attach(*this, SettingButton, "SettingButton",
           [](HomePanelControl&) { OpenPopup(UIConfig::SettingPopup); });
    Attach(*this, DailyButton, "DailyButton",
           [](HomePanelControl&) { OpenPopup(UIConfig::DailyPopup); });
    Attach(*this, LuckySpinButton, "LuckySpinButton",
           [](HomePanelControl&) { OpenPopup(UIConfig::LuckySpinPopup); });
    Attach(*this, SelectLevelButton, "SelectLevelButton", [](HomePanelControl&) {
        if (!CanvasManager::Ins) return;
        // The selection rises over the home and closes it when it has arrived.
        IsAnimRuning = true;
        if (!CanvasManager::Ins->OpenUI(UIConfig::SelectLevelPanel, {0}, CanvasManager::kOnTop))
            IsAnimRuning = false;
    });
    Attach(*this, EndlessButton, "EndlessButton", [](HomePanelControl& home) {
        auto* data = DynamicDataControl::Ins;
        if (!data) engine::Log::Warning("HomePanel: no player data store; no level to play");
        if (!data || !CanvasManager::Ins) return;
        if (!CanvasManager::Ins->OpenUI(UIConfig::GameplayPanel, {data->CurPlayingLevel()}, 0))
            return;  // nothing to uncover: the home stays
        SlideOut(home, GameplayUIControl::IsAnimRuning);
    });
    Attach(*this, FindItemButton, "FindItemButton", [](HomePanelControl& home) {
        auto* data = DynamicDataControl::Ins;
        if (!data) engine::Log::Warning("HomePanel: no player data store; no level to play");
        if (!data || !CanvasManager::Ins) return;
        if (!CanvasManager::Ins->OpenUI(UIConfig::FindItemGameplayPanel,
                                        {data->FindItemCurPlayingLevel()}, 0))
            return;
        SlideOut(home, FindItemGameplayUIControl::IsAnimRuning);
    });
}
