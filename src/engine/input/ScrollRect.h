#pragma once
// A vertical scroll area. It sits on the viewport node (clip it with a RectMask2D) and moves its
// `content` up and down: the first finger drags it, a release flings it on with a speed that
// dies away on the game clock, and past either end it stretches with growing resistance and
// springs back once let go.
//
// A press may land on a button inside the content: the button takes it as usual, and only when
// the finger has travelled `dragThreshold` canvas units does the press become a scroll. The
// scroll area then takes the press away from the button (Input::CancelPress), so lifting the
// finger does not click. Presses on empty parts of the viewport are caught here, so nothing
// beneath the list reacts to them.
//
// The content is laid out from the viewport's top edge (its vertical anchors and pivot are set
// to the top); the scroll offset is how far it has moved up, 0 at the top and
// MaxScrollOffset() at the bottom.

#include "engine/core/Math.h"
#include "engine/core/Notice.h"
#include "engine/input/PointerTarget.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/tween/Tween.h"

namespace engine {

class ScrollRect : public Component, public PointerTarget {
  public:
    Node* content = nullptr;
    // Whether a release keeps the content moving.
    bool inertia = true;
    // Share of the fling speed left after one second.
    float decelerationRate = 0.135f;
    // Roughly how long the spring back from past an end takes, in seconds.
    float elasticity = 0.1f;
    // Canvas units the finger travels before a press becomes a scroll.
    float dragThreshold = 20;
    // Canvas units the content moves for one notch of the mouse wheel.
    float scrollSensitivity = 160;

    // Raised with the new offset every time the content moves.
    Event<float> onValueChanged;

    float ScrollOffset() const;
    // Moves the content at once and stops any motion.
    void SetScrollOffset(float offset);
    // How far the content can move up: its height beyond the viewport's, never below 0.
    float MaxScrollOffset() const;
    float ViewportHeight() const;
    // Canvas units a second, positive when the content moves up.
    float Velocity() const { return velocity_; }
    bool IsDragging() const { return dragging_; }
    // Glides to `offset` (kept within the ends) over `seconds` of game clock; a finger that
    // presses the list stops the glide.
    TweenHandle ScrollTo(float offset, float seconds, Ease ease = Ease::OutQuad);
    void StopMovement();
    // Moves the content and the finger's grip on it together, so a drag in progress does not
    // jump (for lists whose rows above the view change height).
    void ShiftContent(float delta);

    // The mouse wheel: the content moves a notch's worth at once, within the ends.
    bool OnScroll(Vec2 canvasPos, float notches) override;

    static void Describe(FieldList<ScrollRect>& f);

  protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnHidden() override;

  private:
    // Lays the content out from the viewport's top edge, once for each content node.
    void Prepare();
    // Follows the first finger; true while it drags the content.
    void Track();
    void Coast(float dt);
    void Apply(float offset);
    // The pointer in the viewport's own units.
    float PointerY(Vec2 canvasPos) const;
    bool PressLandsHere(Vec2 canvasPos) const;
    // Offset shown for `raw` once the rubber band past the ends is applied, and back.
    float Stretched(float raw) const;
    float Unstretched(float shown) const;

    bool tracking_ = false;  // the first finger went down on this scroll area
    bool dragging_ = false;
    Vec2 pressAt_;          // canvas units
    float gripY_ = 0;       // pointer where the drag took hold
    float gripOffset_ = 0;  // offset where the drag took hold, without the stretch
    float velocity_ = 0;
    float shifted_ = 0;  // this frame, by ShiftContent
    TweenHandle glide_;
    const Node* prepared_ = nullptr;
    bool warned_ = false;
};

}  // namespace engine
