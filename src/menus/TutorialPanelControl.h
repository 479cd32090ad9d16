#pragma once
// The find-item mode's how-to popup: one picture and one line of advice for each kind of find
// task (shadows to match, or pictures to find), chosen by the level that asks for it.

#include <string>
#include <vector>

#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "ui/BasePopup.h"

class TutorialPanelControl : public BasePopup {
  public:
    engine::Button* CloseButton = nullptr;
    engine::Image* TutorialImage = nullptr;
    engine::Text* TutorialText = nullptr;
    // By find type: 0 shadows, 1 pictures.
    std::vector<std::string> TutorialSprites;
    std::vector<std::string> TutorialTexts;
    // Further buttons that close the popup as CloseButton does (the big "OK" under the text).
    std::vector<engine::Button*> alsoClose;

    // [findType] of the level that asks.
    void Init(const engine::Args& initParams) override;
    void OnBackClick() override;

    static void Describe(engine::FieldList<TutorialPanelControl>& f) {
        BasePopup::Describe(f);
        f.Field("CloseButton", &TutorialPanelControl::CloseButton);
        f.Field("TutorialImage", &TutorialPanelControl::TutorialImage);
        f.Field("TutorialText", &TutorialPanelControl::TutorialText);
        f.Field("TutorialSprites", &TutorialPanelControl::TutorialSprites);
        f.Field("TutorialTexts", &TutorialPanelControl::TutorialTexts);
        f.Field("alsoClose", &TutorialPanelControl::alsoClose);
    }

  protected:
    void OnFirstActive() override;

  private:
    void OnCloseButtonClick();
};
