/*
 * Slides an item back to its starting place and raises it in the drawing order while it is held.
 * IsMoving is set when a slide starts and cleared when it ends or the item is selected. Lift and
 * Lower work as a pair: the first saves the canvas settings that the second puts back.
 */
#include "gameplay/LevelMoveItemControl.h"

#include <algorithm>

#include "engine/render/Canvas.h"
#include "engine/scene/Node.h"
#include "gameplay/UserControl.h"

void LevelMoveItemControl::OnCreated() {
    // Taken when the level is built, before any touch can move the item.
    FirstPos = GetNode().AnchoredPosition();
    IsMoving = false;
}

void LevelMoveItemControl::MoveBackToFirstPos() {
    IsMoving = true;
    MoveBackTween.Kill();
    engine::Node& node = GetNode();
    // At 1000 units a second, a drop 500 units away takes 0.5 s to return.
    const float duration = engine::Vec2::Distance(FirstPos, node.AnchoredPosition()) / kSlideSpeed;
    if (duration <= 0) {
        // Dropped where it started: nothing to slide.
        node.SetAnchoredPosition(FirstPos);
        FinishSlide();
        return;
    }
    MoveBackTween = engine::Tween::AnchorPos(&node, FirstPos, duration)
                        .SetEase(engine::Ease::Linear)
                        .OnComplete([this] { FinishSlide(); });
}

void LevelMoveItemControl::FinishSlide() {
    MoveBackTween = {};
    IsMoving = false;
    if (UserControl::Ins) UserControl::Ins->ResumeTutorial.Raise();
}

void LevelMoveItemControl::OnSelectItem() {
    MoveBackTween.Kill();
    MoveBackTween = {};
    IsMoving = false;  // no longer sliding, so it can be picked
}

void LevelMoveItemControl::Lift() {
    // A second Lift would save the held settings as the item's own, and Lower would then restore
    // those.
    if (lifted_) return;
    auto* canvas = GetNode().GetComponent<engine::Canvas>();
    if (!canvas) canvas = GetNode().AddComponent<engine::Canvas>();
    ownOverride_ = canvas->overrideSorting;
    ownOrder_ = canvas->sortingOrder;
    canvas->overrideSorting = true;
    // An order of 5 under the item's own override stays 5; without an override it counts as 0 and
    // becomes 1.
    canvas->sortingOrder = std::max(ownOverride_ ? ownOrder_ : 0, kHeldSortingOrder);
    lifted_ = true;
}

void LevelMoveItemControl::Lower() {
    if (!lifted_) return;
    lifted_ = false;
    if (auto* canvas = GetNode().GetComponent<engine::Canvas>()) {
        canvas->overrideSorting = ownOverride_;
        canvas->sortingOrder = ownOrder_;
    }
}
