/*
 * Hit test for clipping: the canvas point is scaled to world units, taken into the node's local
 * space and compared with its rectangle, edges included.
 */
#include "engine/render/Canvas.h"

#include "engine/scene/Node.h"

namespace engine {

bool RectMask2D::ContainsCanvasPoint(Vec2 canvasPos) const {
    const Node& node = GetNode();
    const Vec2 local = node.WorldToLocal().Apply(canvasPos / kCanvasUnitsPerWorldUnit);
    const Vec2 lo = node.RectMin(), hi = lo + node.RectSize();
    return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

}  // namespace engine
