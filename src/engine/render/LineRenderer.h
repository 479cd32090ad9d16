#pragma once
// A polyline of a given width with round joins and caps: drawn lines, paths, hint strokes.
// Points are in world units (y up) unless `useWorldSpace` is off, then in the node's local space.

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class LineRenderer : public Component {
  public:
    std::vector<Vec2> points;
    float width = 0.1f;  // world units (local units when not in world space)
    Color color{0.176f, 0.165f, 0.290f, 1};
    bool useWorldSpace = true;
    // False: the screen never shows it; only a StrokeCamera that names it draws it.
    bool drawOnScreen = true;

    int PositionCount() const { return static_cast<int>(points.size()); }
    // Grows with points at the origin or drops the last points.
    void SetPositionCount(int count);
    // Out-of-range indexes are ignored (reads give the origin).
    void SetPosition(int index, Vec2 point);
    Vec2 GetPosition(int index) const;
    void AddPosition(Vec2 point) { points.push_back(point); }
    void Clear() { points.clear(); }

    static void Describe(FieldList<LineRenderer>& f);
};

}  // namespace engine
