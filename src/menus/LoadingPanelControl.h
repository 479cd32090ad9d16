#pragma once
// The first screen of every run: waits for the player data store to finish reading, fills its
// bar in a fixed three seconds and then slides away over the home screen.

#include "engine/render/Graphic.h"
#include "engine/scene/Routine.h"
#include "ui/BaseUIMenu.h"
#include "ui/PanelAnimControl.h"

class LoadingPanelControl : public BaseUIMenu {
  public:
    PanelAnimControl* Anim = nullptr;
    // A filled image, 0 (empty) to 1 (full).
    engine::Image* LoadingBarFill = nullptr;
    // Words of the template; the code leaves them alone.
    engine::Text* LoadingText = nullptr;

    // The arguments are not used.
    void Init(const engine::Args& initParams) override;

    static void Describe(engine::FieldList<LoadingPanelControl>& f) {
        BaseUIMenu::Describe(f);
        f.Field("Anim", &LoadingPanelControl::Anim);
        f.Field("LoadingBarFill", &LoadingPanelControl::LoadingBarFill);
        f.Field("LoadingText", &LoadingPanelControl::LoadingText);
    }

  private:
    engine::Routine LoadingWait();
    void Fill();
    void HandOver();

    engine::RoutineHandle wait_;
};
