#pragma once
// Solid triangles turned into rows of whole pixels: a pixel belongs to the shape when its centre
// lies inside one of the triangles (a fan's shared edges give each pixel once). Drawing the rows
// as plain fills is many times quicker in the software renderer than its own triangle filler,
// which works out every pixel's colour and texture position even for one flat colour.

#include <SDL_rect.h>
#include <SDL_render.h>

#include <cstddef>
#include <vector>

namespace engine {

// Rows of the triangles `vertices` (three a triangle, output pixels) inside `clip`, each row's
// overlapping pieces merged, appended to `out`. Non-finite triangles are skipped.
void TriangleSpans(const SDL_Vertex* vertices, size_t count, const SDL_Rect& clip,
                   std::vector<SDL_Rect>& out);

}  // namespace engine
