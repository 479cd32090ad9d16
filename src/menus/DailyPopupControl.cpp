/*
 * Runs the daily claim, from the tile picked to the lamps paid out. Init sets up each tile, and
 * today's tile picks itself on the way, which reaches CheckClaim before Init returns. CheckClaim
 * remembers the tile and, if it can be claimed, its reward; the claim button later pays from that
 * remembered state, not from the tile.
 */
#include "menus/DailyPopupControl.h"

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "menus/HomePanelControl.h"

DailyPopupControl* DailyPopupControl::Ins = nullptr;

namespace {

constexpr engine::Color kClaimOutline{0.1f, 0.5f, 0.1f, 1};
constexpr engine::Color kNoClaimOutline{0.3f, 0.3f, 0.3f, 1};
constexpr size_t kClaimFace = 0, kNoClaimFace = 1;

}  // namespace

void DailyPopupControl::OnCreated() {
    Ins = this;
}

void DailyPopupControl::OnDestroyed() {
    // Clears the pointer only if it is still this popup's, so a later instance stays registered.
    if (Ins == this) Ins = nullptr;
}

void DailyPopupControl::OnFirstActive() {
    WireButton(ClaimButton, &DailyPopupControl::ClaimBtnOnClick);
    WireButton(CloseButton, &DailyPopupControl::CloseBtnOnClick);
}

void DailyPopupControl::Init(const engine::Args&) {
    OpenAnimated("DailyPopupControl: no open animation; the popup is shown at once");
    for (DailyItem* item : Item)
        if (item) item->SetInit();
    if (lampFrame) lampFrame->UpdateLamp();
}

void DailyPopupControl::OnBackClick() {
    CloseBtnOnClick();
}

void DailyPopupControl::UnPickItem() {
    for (DailyItem* item : Item)
        if (item) item->UnPick();
}

void DailyPopupControl::ShowClaimable(bool claimable) {
    ShowButtonFace(ClaimButton, ClaimSprite, ClaimColor, claimable ? kClaimFace : kNoClaimFace);
    if (outLineClaimText)
        outLineClaimText->outlineColor = claimable ? kClaimOutline : kNoClaimOutline;
    // The button's handler tests this flag, so face and behaviour change together.
    isClaimEnable = claimable;
}

// Each path sets the button anew, so a pick cannot inherit the previous tile's claimable state.
// Reward and start node are stored only when a claim is possible; otherwise the old values remain,
// unused while the flag is false.
void DailyPopupControl::CheckClaim(int day, int count, engine::Node* pos, DailyItem* item) {
    itemCur = item;
    const DynamicDataControl* data = DynamicDataControl::Ins;
    if (!data) {
        engine::Log::Warning("DailyPopupControl: no player data store; nothing can be claimed");
        ShowClaimable(false);
        return;
    }
    if (day != data->CurDaily()) {
        ShowClaimable(false);
        return;
    }
    if (!data->ClaimedToday()) {
        ShowClaimable(true);
        lampPos = pos;
        lampCount = count;
        return;
    }
    ShowClaimable(false);
    // Today's reward is already taken, so the tile that was just drawn as present is repainted as
    // past.
    if (item) item->ChangeStatus(dailyItemStatus::past);
}

void DailyPopupControl::ClaimBtnOnClick() {
    if (!isClaimEnable) return;
    DynamicDataControl* data = DynamicDataControl::Ins;
    if (!data) {
        engine::Log::Warning("DailyPopupControl: no player data store; the claim is dropped");
        return;
    }
    data->ClaimToday();
    data->AddLamp(lampCount);
    if (lampFrame) lampFrame->PlusLampEffect(lampPos);
    // Dropping the flag here makes a second tap return at the top instead of adding the lamps
    // again.
    ShowClaimable(false);
    if (itemCur) itemCur->ChangeStatus(dailyItemStatus::past);
}

void DailyPopupControl::CloseBtnOnClick() {
    if (!AcceptTap()) return;
    // The home screen has its own lamp counter, which is refreshed here to take in lamps claimed
    // in the popup.
    if (HomePanelControl::Ins && HomePanelControl::Ins->lampFrame)
        HomePanelControl::Ins->lampFrame->UpdateLamp();
    CloseAnimated();
}
