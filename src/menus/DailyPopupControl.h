#pragma once
// The daily-reward popup: a seven-day calendar of lamp rewards over the home screen. One tile a
// calendar day can be claimed, today's, and only once on a given day of the month; the lamps
// fly from the tile into the popup's own counter.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "menus/DailyItem.h"
#include "ui/BasePopup.h"
#include "ui/LampFrame.h"

class DailyPopupControl : public BasePopup {
  public:
    static DailyPopupControl* Ins;

    LampFrame* lampFrame = nullptr;
    engine::Button* CloseButton = nullptr;
    engine::Button* ClaimButton = nullptr;
    std::vector<DailyItem*> Item;
    // The claim button's face: claim possible [0], not possible [1].
    std::vector<std::string> ClaimSprite;
    // The tint of each face, beside ClaimSprite.
    std::vector<engine::Color> ClaimColor;
    engine::Text* outLineClaimText = nullptr;
    int lampCount = 0;
    engine::Node* lampPos = nullptr;
    bool isClaimEnable = false;
    DailyItem* itemCur = nullptr;

    // initParams are not used.
    void Init(const engine::Args& initParams) override;
    void OnBackClick() override;

    void UnPickItem();
    // Sets the claim button for the tile just picked.
    void CheckClaim(int day, int count, engine::Node* pos, DailyItem* item);
    void ClaimBtnOnClick();
    void CloseBtnOnClick();

    static void Describe(engine::FieldList<DailyPopupControl>& f) {
        BasePopup::Describe(f);
        f.Field("lampFrame", &DailyPopupControl::lampFrame);
        f.Field("CloseButton", &DailyPopupControl::CloseButton);
        f.Field("ClaimButton", &DailyPopupControl::ClaimButton);
        f.Field("Item", &DailyPopupControl::Item);
        f.Field("ClaimSprite", &DailyPopupControl::ClaimSprite);
        f.Field("ClaimColor", &DailyPopupControl::ClaimColor);
        f.Field("outLineClaimText", &DailyPopupControl::outLineClaimText);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    void ShowClaimable(bool claimable);
};
