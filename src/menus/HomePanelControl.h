#pragma once
// The home screen: the hub of the menus. It shows how far the player has come ("12/300") and
// the lamp counter, and opens the endless and find-item modes, the level selection, and the
// settings, daily-reward and lucky-spin popups.

#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "ui/BaseUIMenu.h"
#include "ui/LampFrame.h"
#include "ui/PanelAnimControl.h"

class HomePanelControl : public BaseUIMenu {
  public:
    static HomePanelControl* Ins;
    // Tested first by every home button: while set, taps are ignored.
    static inline bool IsAnimRuning = false;

    PanelAnimControl* Anim = nullptr;
    engine::Button* DailyButton = nullptr;
    engine::Button* LuckySpinButton = nullptr;
    engine::Button* SettingButton = nullptr;
    engine::Button* EndlessButton = nullptr;
    engine::Button* FindItemButton = nullptr;
    engine::Button* SelectLevelButton = nullptr;
    engine::Text* LevelText = nullptr;
    LampFrame* lampFrame = nullptr;

    // [0]: shown as it is, beneath the screen that opened it. [1, callback]: slides in itself
    // and runs the callback when it has arrived.
    void Init(const engine::Args& initParams) override;

    static void Describe(engine::FieldList<HomePanelControl>& f) {
        BaseUIMenu::Describe(f);
        f.Field("Anim", &HomePanelControl::Anim);
        f.Field("DailyButton", &HomePanelControl::DailyButton);
        f.Field("LuckySpinButton", &HomePanelControl::LuckySpinButton);
        f.Field("SettingButton", &HomePanelControl::SettingButton);
        f.Field("EndlessButton", &HomePanelControl::EndlessButton);
        f.Field("FindItemButton", &HomePanelControl::FindItemButton);
        f.Field("SelectLevelButton", &HomePanelControl::SelectLevelButton);
        f.Field("LevelText", &HomePanelControl::LevelText);
        f.Field("lampFrame", &HomePanelControl::lampFrame);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;
};
