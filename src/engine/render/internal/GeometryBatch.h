#pragma once
// Triangles gathered while they come from one texture and sent to the renderer as one draw
// call: a graphics card (or a CPU rasteriser of one) pays for every call, and a screen's many
// pieces drawn from one atlas page become one.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

class GeometryBatch {
  public:
    explicit GeometryBatch(SDL_Renderer* sdl) : sdl_(sdl) {}

    // Triangles (three vertices each) textured from `texture`; what was gathered from another
    // texture is sent first.
    void Add(SDL_Texture* texture, const SDL_Vertex* vertices, size_t count);
    // A quadrilateral: corners and texture coordinates clockwise from the top-left.
    void Quad(SDL_Texture* texture, const SDL_FPoint (&corners)[4], const SDL_FPoint (&uv)[4],
              SDL_Color colour);
    // Sends what was gathered. Called before anything else reaches the renderer (another
    // draw, a clip, a render target) so the order of drawing holds.
    void Flush();
    bool Empty() const { return vertices_.empty(); }
    // The texture of what is being gathered (null when nothing is).
    SDL_Texture* Current() const { return vertices_.empty() ? nullptr : texture_; }
    // Draw calls sent since the start.
    uint64_t Calls() const { return calls_; }

  private:
    SDL_Renderer* sdl_;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    uint64_t calls_ = 0;
};

}  // namespace engine
