#pragma once
// Draws frames into memory through SDL's software renderer: headless screenshots, tests and
// benchmarks. Needs no display.

#include <memory>

#include "engine/render/PixelImage.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class Renderer;
class World;

class OffscreenRenderer {
  public:
    // With `blendOnCpu` false every blend is left to SDL's software renderer, as a reference for
    // the faster blends done straight into the pixels.
    OffscreenRenderer(int width, int height, bool blendOnCpu = true);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // False (after a log line) when SDL could not make the surface or the renderer.
    bool Ok() const { return renderer_ != nullptr; }
    void Render(World& world);
    PixelImage Capture() const;
    // Null when not Ok().
    const Renderer* GetRenderer() const { return renderer_.get(); }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
