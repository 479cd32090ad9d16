#pragma once
// Marks a draggable item of a move level (a rectangle with a collider on the "MoveItem" layer)
// and slides it back to where it started when a drop does not solve anything.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/tween/Tween.h"

class LevelMoveItemControl : public engine::Component {
  public:
    // Anchored units a second of the slide back.
    static constexpr float kSlideSpeed = 1000;

    // The target point this item belongs to (levels with several items).
    int ItemId = 0;
    // False marks a decoy: dropping it anywhere never solves the level.
    bool IsRightItem = true;
    // Sliding back: a touch-down on it is refused.
    bool IsMoving = false;

    void MoveBackToFirstPos();
    // Stops a slide where it is.
    void OnSelectItem();
    // While held the item is drawn above every other part of the level (its own sorting, just
    // above the level's); dropped, it goes back to its place in the drawing order.
    void Lift();
    void Lower();
    bool IsLifted() const { return lifted_; }
    // The sorting order of a held item: above the level and the gameplay screen's bars, beneath
    // the tutorial hand and every popup.
    static constexpr int kHeldSortingOrder = 1;
    engine::Vec2 StartPosition() const { return FirstPos; }

    static void Describe(engine::FieldList<LevelMoveItemControl>& f) {
        f.Field("ItemId", &LevelMoveItemControl::ItemId);
        f.Field("IsRightItem", &LevelMoveItemControl::IsRightItem);
    }

  protected:
    void OnCreated() override;

  private:
    void FinishSlide();

    engine::Vec2 FirstPos{0, 0};
    engine::TweenHandle MoveBackTween;
    // What the item's own canvas said before it was lifted (it may have none of its own).
    bool lifted_ = false;
    bool ownOverride_ = false;
    int ownOrder_ = 0;
};
