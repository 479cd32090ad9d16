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
};
