#pragma once
// The endless mode's gameplay screen: the frame around the running level. What levels and the
// gameplay controller reach of it lives here: the running-transition flag that guards its
// buttons, and the hint button that a multi-stage level shows again at each new stage.

#include "engine/input/Button.h"
#include "ui/BaseUIMenu.h"

class GameplayUIControl : public BaseUIMenu {
  public:
    // Set while a transition into or out of this screen runs (or the rate popup is due): the
    // settings, hint and next buttons ignore taps meanwhile.
    static inline bool IsAnimRuning = false;
    static GameplayUIControl* Ins;

    engine::Button* HintButton = nullptr;

    static void Describe(engine::FieldList<GameplayUIControl>& f) {
        BaseUIMenu::Describe(f);
        f.Field("HintButton", &GameplayUIControl::HintButton);
    }

  protected:
    void OnCreated() override;
    void OnDestroyed() override;
};
