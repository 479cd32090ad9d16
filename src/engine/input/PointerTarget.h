#pragma once
// What an interactive element hears from the input dispatch: the press that lands on it, the
// release of that press (inside or not), a click when the release is inside too, and the mouse
// wheel turned over it.

#include "engine/core/Math.h"

namespace engine {

class PointerTarget {
  public:
    virtual ~PointerTarget() = default;
    // Whether the element takes part in hit tests now (an input field always does; a button
    // does even when not interactable, so that it still catches the touch).
    virtual bool CatchesPointer() const { return true; }
    virtual void OnPointerDown(Vec2 /*canvasPos*/) {}
    // The finger moved while this element holds the press; `inside` says where it is now.
    virtual void OnPointerDrag(Vec2 /*canvasPos*/, bool /*inside*/) {}
    // The press that started on this element has ended (lifted or cancelled).
    virtual void OnPointerUp(Vec2 /*canvasPos*/) {}
    // Lifted over the same element that was pressed.
    virtual void OnPointerClick(Vec2 /*canvasPos*/) {}
    // The mouse wheel turned over this element by `notches` (positive: away from the player,
    // towards the top). True when the element took it; otherwise it goes on to the element
    // that holds this one (a button inside a list leaves it to the list).
    virtual bool OnScroll(Vec2 /*canvasPos*/, float /*notches*/) { return false; }
};

}  // namespace engine
