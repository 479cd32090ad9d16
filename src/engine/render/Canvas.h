#pragma once
// Drawing order and clipping of UI subtrees. A nested Canvas that overrides sorting draws its
// subtree after (or before) the rest of the tree, by `sortingOrder`, instead of in tree order.
// A RectMask2D clips everything below it to its own rectangle (scroll viewports); the same
// clipping applies to touches.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

// One world unit is this many canvas units (the UI canvas node is scaled by its inverse).
inline constexpr float kCanvasUnitsPerWorldUnit = 192.0f;

class Canvas : public Component {
  public:
    bool overrideSorting = false;
    // Higher draws later (on top). The tree outside every overriding canvas has order 0.
    int sortingOrder = 0;

    static void Describe(FieldList<Canvas>& f) {
        f.Field("overrideSorting", &Canvas::overrideSorting);
        f.Field("sortingOrder", &Canvas::sortingOrder);
    }
};

class RectMask2D : public Component {
  public:
    // Whether a canvas point lies inside the node's rectangle (for hit tests of clipped
    // elements). Axis-aligned rectangles are exact; a rotated mask clips to its rectangle too.
    bool ContainsCanvasPoint(Vec2 canvasPos) const;
};

}  // namespace engine
