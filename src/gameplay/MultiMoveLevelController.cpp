/*
 * Accepts the items of MoveItem strictly in list order, with curItem as both the number already
 * placed and the index of the one due. CheckWin advances it, which also selects the next progress
 * picture and moves the hint frame if a hint is on. The last placement answers true, and
 * OnLevelEnd then swaps the riddle for the solved picture.
 */
#include "gameplay/MultiMoveLevelController.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/UserControl.h"

void MultiMoveLevelController::OnLevelStart() {
    for (auto* item : MoveItem) SetShown(item, true);
    curItem = 0;
    ShowProgress();
    SetShown(Hint, false);
    ShowRiddle(Base, nullptr, nullptr);
    SetShown(Win, false);
    IsHintOn = false;
    // There is a picture for each count from none to all placed: 3 items need 4 pictures, indices
    // 0 to 3.
    if (ItemSprites.size() != MoveItem.size() + 1)
        engine::Log::Warning("MultiMoveLevelController: " + std::to_string(MoveItem.size()) +
                             " items need " + std::to_string(MoveItem.size() + 1) +
                             " progress pictures, the template has " +
                             std::to_string(ItemSprites.size()));
}

// A count without a picture leaves the previous one in place.
void MultiMoveLevelController::ShowProgress() {
    if (Item && curItem >= 0 && curItem < static_cast<int>(ItemSprites.size()))
        Item->SetSprite(ItemSprites[static_cast<size_t>(curItem)]);
}

void MultiMoveLevelController::FrameDueItem() {
    if (!Hint || curItem < 0 || curItem >= static_cast<int>(MoveItem.size())) return;
    engine::Node* due = MoveItem[static_cast<size_t>(curItem)];
    if (!due) return;
    Hint->SetWorldPosition(due->WorldPosition());
    // The margin is the total added to each dimension: a 100 by 60 item gets a 130 by 90 frame.
    Hint->SetSizeDelta(due->RectSize() + engine::Vec2{kHintMargin, kHintMargin});
}

void MultiMoveLevelController::OnUseHint() {
    IsHintOn = true;
    SetShown(Hint, true);
    FrameDueItem();
}

void MultiMoveLevelController::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    const bool over = par.BoolAt(0);
    auto* item = par.ComponentAt<LevelMoveItemControl>(1);
    const bool released = par.BoolAt(2);
    if (!item) return;
    // Compared by node, so a look-alike of the due item does not count.
    const bool due = curItem >= 0 && curItem < static_cast<int>(MoveItem.size()) &&
                     MoveItem[static_cast<size_t>(curItem)] == &item->GetNode();
    if (over && item->IsRightItem && due) {
        // Placed during the drag: the release of this touch is not judged.
        if (UserControl::Ins) UserControl::Ins->IsTouched = false;
        SetShown(&item->GetNode(), false);
        ++curItem;
        ShowProgress();
        if (curItem >= static_cast<int>(MoveItem.size())) {
            Answer(true, AfterCheck);
            return;
        }
        if (IsHintOn) FrameDueItem();
        return;
    }
    // Until the finger lifts nothing is judged, so dragging a wrong item across a target costs
    // nothing.
    if (!released) return;
    item->MoveBackToFirstPos();
    // Out of turn on a target is a failed attempt; dropped off the targets it only goes back.
    if (over && AfterCheck) AfterCheck(false);
}

void MultiMoveLevelController::OnLevelEnd() {
    ShowSolution(Hint, Base, nullptr, Win);
    for (auto* item : MoveItem) SetShown(item, false);
}
