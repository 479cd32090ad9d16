/*
 * Judges drags where each right item has its own target point, matched by id, and counts
 * placements in curItem. CheckWin decides whether the item may be placed; Place then disables its
 * colliders, updates a visible hint and either poses the item or hides it. The level answers true
 * when the count reaches the length of ItemWinPos, whatever the order of placing.
 */
#include "gameplay/MultiOrderMoveLevelControl.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/Node.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelMovePointControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/UserControl.h"

void MultiOrderMoveLevelControl::OnLevelStart() {
    curItem = 0;
    SetShown(Hint, false);
    for (auto* text : HintPieceText) SetShown(text, false);
    SetShown(Win, false);
    SetShown(Base, true);
    if (ItemWinPos.empty())
        engine::Log::Warning(
            "MultiOrderMoveLevelControl: no ItemWinPos entries; the level "
            "cannot be solved");
}

void MultiOrderMoveLevelControl::OnUseHint() {
    SetShown(Hint, true);
    for (auto* text : HintPieceText) SetShown(text, true);
}

void MultiOrderMoveLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    const bool over = par.BoolAt(0);
    auto* item = par.ComponentAt<LevelMoveItemControl>(1);
    const bool released = par.BoolAt(2);
    auto* point = par.ComponentAt<LevelMovePointControl>(3);
    if (!item) return;
    // True over a target in a normal level, and off every target in a reversed one.
    if (over != IsReverse) {
        if (!item->IsRightItem) {
            if (released && !IsFreeMove) {
                item->MoveBackToFirstPos();
                if (AfterCheck) AfterCheck(false);
            }
            return;
        }
        // A reversed level has no point to match, so leaving the targets is enough for a right
        // item.
        if (IsReverse || (point && point->id == item->ItemId)) {
            Place(item->GetNode(), item->ItemId);
            // Place has already counted this item: with 3 entries in ItemWinPos the third
            // placement gives 3 == 3 and solves the level.
            if (curItem == static_cast<int>(ItemWinPos.size())) Answer(true, AfterCheck);
            return;
        }
    }
    // A right item over a point that is not its own, or off the targets: it only goes back.
    if (released && !IsFreeMove) item->MoveBackToFirstPos();
}

void MultiOrderMoveLevelControl::Place(engine::Node& item, int itemId) {
    // Placed during the drag: the release of this touch is not judged.
    if (UserControl::Ins) UserControl::Ins->IsTouched = false;
    ++curItem;
    WinItem = &item;
    // Placed for good: it cannot be picked again, whatever shape its collider has.
    for (auto* collider : item.GetComponents<engine::Collider2D>()) collider->SetEnabled(false);
    // With the hint on screen, the item's first child and the hint piece of its id go away,
    // leaving only the hints still needed.
    if (Hint && Hint->ActiveInTree()) {
        SetShown(item.Child(0), false);
        if (itemId >= 0) SetShown(Hint->Child(static_cast<size_t>(itemId)), false);
    }
    // A negative id wraps to a huge value here; `known` tests the sign first, so it never becomes
    // an index.
    const auto id = static_cast<size_t>(itemId);
    const bool known = itemId >= 0 && id < ItemWinPos.size();
    if (!IsItemRemain || !known || IsUnsetPosition(ItemWinPos[id])) {
        engine::Log::Info("RunHere");
        item.SetActive(false);
        return;
    }
    item.SetAnchoredPosition(ItemWinPos[id]);
    // A missing rotation entry turns the item to zero, while a missing scale entry leaves its
    // scale alone.
    const engine::Vec2 rotation = id < ItemWinRos.size() ? ItemWinRos[id] : engine::Vec2{0, 0};
    SetWorldEuler(item, {rotation.x, rotation.y, 0});
    if (id < ItemWinScale.size()) item.SetLocalScale(ItemWinScale[id]);
}

void MultiOrderMoveLevelControl::OnLevelEnd() {
    ShowSolution(Hint, Base, nullptr, Win);
}
