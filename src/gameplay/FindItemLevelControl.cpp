/*
 * Keeps the score of a find-item level in the scene itself: a hidden item is a found one, and
 * numItemFind counts them. CheckWin takes each tap, and only the last find starts the routine that
 * gives the answer and then shows the solved picture, so single finds report nothing. OnLevelStart
 * has to run first, since it shows the items and clears the count.
 */
#include "gameplay/FindItemLevelControl.h"

#include <string>

#include "common/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/FindItemControl.h"

engine::Node* FindItemLevelControl::CircleNode(size_t i) const {
    return i < FindCircle.size() && FindCircle[i] ? &FindCircle[i]->GetNode() : nullptr;
}

void FindItemLevelControl::OnLevelStart() {
    for (auto* item : FindItem)
        if (item) SetShown(&item->GetNode(), true);
    for (size_t i = 0; i < FindCircle.size(); ++i) SetShown(CircleNode(i), false);
    for (auto* tick : Tick) SetShown(tick, false);
    numItemFind = 0;
    SetShown(Base, true);
    SetShown(Win, false);
    if (FindItem.size() != Tick.size() || FindItem.size() != FindCircle.size())
        engine::Log::Warning("FindItemLevelControl: " + std::to_string(FindItem.size()) +
                             " items, " + std::to_string(Tick.size()) + " ticks and " +
                             std::to_string(FindCircle.size()) + " circles should be as many");
    for (size_t i = 0; i < FindItem.size(); ++i)
        if (FindItem[i] && FindItem[i]->Id != static_cast<int>(i))
            engine::Log::Warning("FindItemLevelControl: item " + std::to_string(i) + " has Id " +
                                 std::to_string(FindItem[i]->Id));
}

void FindItemLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    // A missing argument becomes -1, which the range test below rejects.
    const int id = par.IntAt(0, -1);
    if (id < 0 || id >= static_cast<int>(FindItem.size()) || !FindItem[static_cast<size_t>(id)]) {
        engine::Log::Warning("FindItemLevelControl: no item " + std::to_string(id));
        return;
    }
    const auto i = static_cast<size_t>(id);
    engine::Node& item = FindItem[i]->GetNode();
    if (!item.ActiveSelf()) return;  // found already: it cannot count twice
    SetShown(&item, false);
    SetShown(CircleNode(i), true);
    ++numItemFind;
    SetShown(i < Tick.size() ? Tick[i] : nullptr, true);
    if (SoundManager::Ins) SoundManager::Ins->PlaySFX(SoundEffect::Success, false);
    // With five items the fifth find brings the count to 5 and starts the wait; AfterCheck is not
    // called for the first four.
    if (numItemFind >= static_cast<int>(FindItem.size()))
        GetWorld().StartRoutine(GetNode(), WaitEndGame(std::move(AfterCheck)));
}

engine::Routine FindItemLevelControl::WaitEndGame(CheckCallback OnComplete) {
    co_await engine::WaitSeconds{kEndDelay};
    if (OnComplete) OnComplete(true);
    OnLevelEnd();
}

void FindItemLevelControl::OnUseHint() {
    for (size_t i = 0; i < FindCircle.size(); ++i) {
        engine::Node* circle = CircleNode(i);
        // A hint leaves the item itself showing, so tapping it later still counts as a find; a
        // circle already showing, from a find or a hint, is passed over.
        if (circle && !circle->ActiveInTree()) {
            SetShown(circle, true);
            return;
        }
    }
}

bool FindItemLevelControl::CanShowHint() const {
    // Same test as in OnUseHint, so the two agree on what is left to circle.
    for (size_t i = 0; i < FindCircle.size(); ++i) {
        engine::Node* circle = CircleNode(i);
        if (circle && !circle->ActiveInTree()) return true;
    }
    return false;
}

void FindItemLevelControl::OnLevelEnd() {
    for (size_t i = 0; i < FindCircle.size(); ++i) SetShown(CircleNode(i), false);
    SetShown(Base, false);
    SetShown(Win, true);
}
