/*
 * Ties an SDL software renderer to a surface in memory and lets the engine's Renderer draw through
 * it. Render finishes a frame in that surface, and Capture then copies it out as RGBA bytes.
 */
#include "engine/render/Offscreen.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

OffscreenRenderer::OffscreenRenderer(int width, int height, bool blendOnCpu) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    // The software renderer blends fastest into the 32-bit layout its textures use.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    // Catches both failures, since sdl_ also stays null when there is no surface.
    if (!sdl_) {
        Log::Error(std::string("Cannot draw off screen: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_);
    if (blendOnCpu) renderer_->DrawDirectlyInto(surface_);
}

// Torn down in reverse order of making, because each layer uses the one below it.
OffscreenRenderer::~OffscreenRenderer() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::Render(World& world) {
    if (!renderer_) return;
    renderer_->Draw(world);
    // Carries out drawing that SDL still has queued, so Capture reads a finished frame.
    SDL_RenderPresent(sdl_);
}

PixelImage OffscreenRenderer::Capture() const {
    PixelImage image;
    if (!surface_) return image;
    image.width = surface_->w;
    image.height = surface_->h;
    // Four bytes a pixel with no row padding, hence the target pitch of width * 4 below.
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    SDL_LockSurface(surface_);
    SDL_ConvertPixels(image.width, image.height, surface_->format->format, surface_->pixels,
                      surface_->pitch, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4);
    SDL_UnlockSurface(surface_);
    return image;
}

}  // namespace engine
