/*
 * Collects vertices for one texture at a time: Add flushes when the texture changes, and Flush
 * makes one draw call and empties the list, so drawing order is kept.
 */
#include "engine/render/internal/GeometryBatch.h"

namespace engine {

void GeometryBatch::Add(SDL_Texture* texture, const SDL_Vertex* vertices, size_t count) {
    if (count == 0) return;
    if (texture != texture_) {
        Flush();
        texture_ = texture;
    }
    vertices_.insert(vertices_.end(), vertices, vertices + count);
}

void GeometryBatch::Quad(SDL_Texture* texture, const SDL_FPoint (&corners)[4],
                         const SDL_FPoint (&uv)[4], SDL_Color colour) {
    const auto at = [&](int k) { return SDL_Vertex{corners[k], colour, uv[k]}; };
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const SDL_Vertex v[6] = {at(0), at(1), at(2), at(0), at(2), at(3)};
    Add(texture, v, 6);
}

void GeometryBatch::Flush() {
    if (vertices_.empty()) return;
    SDL_RenderGeometry(sdl_, texture_, vertices_.data(), static_cast<int>(vertices_.size()),
                       nullptr, 0);
    ++calls_;
    vertices_.clear();
}

}  // namespace engine
