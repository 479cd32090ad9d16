/*
 * Wires the popup's buttons and the back key to two handlers. Each handler asks AcceptTap first,
 * so a refused tap neither closes the popup nor opens the store.
 */
#include "menus/RatePopupControl.h"

#include "common/StaticClass.h"
#include "engine/core/Log.h"

void RatePopupControl::Init(const engine::Args&) {
    OpenAnimated();
}

void RatePopupControl::OnFirstActive() {
    WireButton(LaterButton, &RatePopupControl::OnLaterButtonClick);
    WireButton(CloseButton, &RatePopupControl::OnLaterButtonClick);
    WireButton(RateButton, &RatePopupControl::OnRateButtonClick);
    // Only logged: whichever buttons do exist are already wired above and keep working.
    if (!LaterButton || !RateButton || !CloseButton)
        engine::Log::Warning("RatePopup: a button is missing from the template");
}

void RatePopupControl::OnBackClick() {
    OnLaterButtonClick();
}

void RatePopupControl::OnLaterButtonClick() {
    if (!AcceptTap()) return;
    CloseAnimated();
}

void RatePopupControl::OnRateButtonClick() {
    if (!AcceptTap()) return;
    // Stores the rated flag too, so the gameplay controller never offers the popup again.
    StaticClass::RateApp();
    CloseAnimated();
}
