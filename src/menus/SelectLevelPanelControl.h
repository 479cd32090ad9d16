#pragma once
// The level selection screen: a top bar (back, "LEVELS", the lamp counter) over the level grid.
// It rises over the home screen; a level button or the back button opens the next screen
// beneath it and it sinks away.

#include "engine/input/Button.h"
#include "ui/BaseUIMenu.h"
#include "ui/LampFrame.h"
#include "ui/PanelAnimControl.h"

class SelectLevelPanelControl : public BaseUIMenu {
  public:
    static SelectLevelPanelControl* Ins;
    // Set while the screen slides in or out: level and back taps are ignored meanwhile.
    static inline bool IsAnimRuning = false;

    PanelAnimControl* Anim = nullptr;
    engine::Button* BackButton = nullptr;
    LampFrame* lampFrame = nullptr;

    // Slides in over the home screen, then closes it. The arguments are not used.
    void Init(const engine::Args& initParams) override;
    // Plays `level` (a level number) in the endless gameplay screen.
    void PlayLevel(int level);
    void OnBackClick() override;

    static void Describe(engine::FieldList<SelectLevelPanelControl>& f) {
        BaseUIMenu::Describe(f);
        f.Field("Anim", &SelectLevelPanelControl::Anim);
        f.Field("BackButton", &SelectLevelPanelControl::BackButton);
        f.Field("lampFrame", &SelectLevelPanelControl::lampFrame);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    void BackButtonOnClick();
    // Sinks away over the screen opened beneath; `targetGuard` is that screen's flag, held up
    // until the slide ends.
    void SlideOut(bool& targetGuard);
};
