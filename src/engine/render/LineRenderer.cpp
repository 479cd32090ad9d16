/*
 * Bounds-checked access to the points of a polyline, plus the registration of its fields.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

namespace engine {

// A negative count empties the line; cast unchecked to size_t, it would ask for an enormous size.
void LineRenderer::SetPositionCount(int count) {
    points.resize(static_cast<size_t>(std::max(count, 0)));
}

void LineRenderer::SetPosition(int index, Vec2 point) {
    if (index >= 0 && index < PositionCount()) points[static_cast<size_t>(index)] = point;
}

// The range test comes before the cast, so a negative index never reaches the vector.
Vec2 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? points[static_cast<size_t>(index)] : Vec2{};
}

void LineRenderer::Describe(FieldList<LineRenderer>& f) {
    f.Field("points", &LineRenderer::points);
    f.Field("width", &LineRenderer::width);
    f.Field("color", &LineRenderer::color);
    f.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    f.Field("drawOnScreen", &LineRenderer::drawOnScreen);
}

}  // namespace engine
