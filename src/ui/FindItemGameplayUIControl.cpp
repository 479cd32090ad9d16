/*
 * Adds to the shared gameplay screen what find-item levels need: a tutorial popup, opened on the
 * early levels or by the info button, and hints that depend on the level. The popup is told the
 * findType of the level being played. Hints go through GameplayControl, and the hint button
 * disappears once the level has none left to show.
 */
#include "ui/FindItemGameplayUIControl.h"

#include "engine/core/Log.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "services/AdManager.h"
#include "ui/CanvasManager.h"
#include "ui/UIConfig.h"

FindItemGameplayUIControl* FindItemGameplayUIControl::Ins = nullptr;

using gameplay_screen::ClickSound;
using gameplay_screen::ShowPart;

void FindItemGameplayUIControl::OnCreated() {
    Ins = this;
}

void FindItemGameplayUIControl::OnDestroyed() {
    // A newer screen may have taken Ins already; its pointer must survive this one's end.
    if (Ins == this) Ins = nullptr;
}

void FindItemGameplayUIControl::OnFirstActive() {
    BaseGameplayScreen::OnFirstActive();
    CallOnTap<FindItemGameplayUIControl>(
        InfoButton, this, [](FindItemGameplayUIControl& s) { s.OnInfoButtonClick(); });
}

void FindItemGameplayUIControl::OpenTutorialPopup() {
    // Null both when no level is shown and when the level is of another kind.
    auto* findLevel = dynamic_cast<FindItemLevelControl*>(ShownLevel());
    if (!findLevel) {
        engine::Log::Warning("FindItemGameplayUIControl: no find-item level to explain");
        return;
    }
    if (CanvasManager::Ins)
        CanvasManager::Ins->OpenUI(UIConfig::TutorialPopup, {static_cast<int>(findLevel->findType)},
                                   99);
}

void FindItemGameplayUIControl::ApplyTutorialRule() {
    GameplayControl* gameplay = GameplayControl::Ins;
    if (gameplay && gameplay->curLevelIndex <= kLastTutorialLevel) OpenTutorialPopup();
}

void FindItemGameplayUIControl::OnInfoButtonClick() {
    if (IsAnimRuning) return;
    ClickSound();
    OpenTutorialPopup();
}

bool FindItemGameplayUIControl::TakeFreeHint(BaseLevelControl& level) {
    // Without an ad manager there is no video to earn the hint with, so it is given at once.
    if (AdManager::Ins) return false;
    GiveHint(level);
    return true;
}

void FindItemGameplayUIControl::GiveHint(BaseLevelControl& level) {
    if (GameplayControl::Ins) GameplayControl::Ins->ShowHint();
    auto* findLevel = dynamic_cast<FindItemLevelControl*>(&level);
    // Asked after ShowHint, so the answer takes in the hint just given.
    if (findLevel && !findLevel->CanShowHint()) ShowPart(HintButton, false);
}

void FindItemGameplayUIControl::AfterInterstitial() {
    ShowPart(NextButton, true);
}
