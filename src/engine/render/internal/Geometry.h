#pragma once
// The plane geometry behind drawing: shapes as triangle lists, fill clipping, line strokes.
// Everything is in a node's local units (y up); the renderer maps the vertices to pixels.

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"

namespace engine {

struct LocalRect {
    Vec2 min;
    Vec2 size;
    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
};

// Every three points make one triangle.
using Triangles = std::vector<Vec2>;

// Glow: an ellipse whose tint fades from full at the centre to nothing at the rim.
enum class ShapeKind { None, Rect, RoundRect, Circle, Ring, Polygon, Sector, Glow };
// "shape:roundrect" → RoundRect; "" → Rect (a plain tinted rectangle); anything else → None.
ShapeKind ShapeFromSprite(std::string_view sprite);

// A shape filling `rect` (ellipses are inscribed; sectors and rings too). `detail` is the
// number of units per pixel-ish step along curves: smaller means rounder.
Triangles ShapeTriangles(ShapeKind kind, const LocalRect& rect, const Image& params,
                         float unitsPerPixel = 1);
// Ear clipping costs the cube of the corners at worst; polygons with more corners than this are
// fanned from their first corner instead (right for convex ones), so a runaway template costs
// a frame no more than its size.
inline constexpr size_t kMaxEarClippedCorners = 256;
// Any simple polygon (convex or not, either winding) cut into triangles.
Triangles TriangulatePolygon(const std::vector<Vec2>& points);
// The part of `triangles` that a filled image of `amount` shows.
Triangles ClipToFill(const Triangles& triangles, const LocalRect& rect, FillMethod method,
                     int origin, bool clockwise, float amount);
// The convex pieces of the region a filled image shows, in `rect`.
std::vector<std::vector<Vec2>> FillRegion(const LocalRect& rect, FillMethod method, int origin,
                                          bool clockwise, float amount);
// A stroke of `width` along the points, with round joins and caps.
Triangles StrokeTriangles(const std::vector<Vec2>& points, float width, float unitsPerPixel = 1);
float Area(const Triangles& triangles);

}  // namespace engine
