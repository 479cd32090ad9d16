#pragma once
// Shapes rasterised on the CPU into pictures with smooth edges: each pixel's coverage comes from
// its distance to the outline, so curves and corners fade over one pixel instead of stepping.
// The renderer draws a shape that does not change this way once and then only copies it.

#include <cstdint>
#include <vector>

#include "engine/render/Graphic.h"
#include "engine/render/internal/Geometry.h"

namespace engine {

// Polygons with more corners than this are not rasterised (the cost is corners × pixels).
inline constexpr size_t kMaxRasterisedCorners = 64;

// Whether ShapeCoverage can draw `kind` with these parameters.
bool CanRasterise(ShapeKind kind, const Image& params);

// Coverage (0 = none, 255 = full) of the shape that fills `rect` (local units, y up, as
// ShapeTriangles lays it out) at the pixels of a `w` x `h` picture spanning `area` of the same
// space, rows from the top. A glow's coverage fades from full at its centre to nothing at its
// rim. Empty when the sizes make no sense.
std::vector<uint8_t> ShapeCoverage(ShapeKind kind, const LocalRect& rect, const Image& params,
                                   const LocalRect& area, int w, int h);

// The part of `rect` that the shape can cover, as a share of it: (0,0)-(1,1) for most shapes,
// less for a sector or a polygon, so their pictures hold no empty margins.
LocalRect ShapeExtent(ShapeKind kind, const LocalRect& rect, const Image& params);

}  // namespace engine
