#pragma once
// Asks the player to rate the game. "Later" and close leave the offer open for the next time the
// gameplay controller makes it; rating opens the store page and ends the offers for good.

#include "engine/input/Button.h"
#include "ui/BasePopup.h"

class RatePopupControl : public BasePopup {
  public:
    engine::Button* LaterButton = nullptr;
    engine::Button* RateButton = nullptr;
    engine::Button* CloseButton = nullptr;

    // The arguments are not used.
    void Init(const engine::Args& initParams) override;
    void OnBackClick() override;

    static void Describe(engine::FieldList<RatePopupControl>& f) {
        BasePopup::Describe(f);
        f.Field("LaterButton", &RatePopupControl::LaterButton);
        f.Field("RateButton", &RatePopupControl::RateButton);
        f.Field("CloseButton", &RatePopupControl::CloseButton);
    }

  protected:
    void OnFirstActive() override;

  private:
    void OnLaterButtonClick();
    void OnRateButtonClick();
};
