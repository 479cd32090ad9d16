#include "engine/render/Offscreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        Log::Error(std::string("Cannot draw off screen: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_);
}

OffscreenRenderer::~OffscreenRenderer() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::Render(World& world) {
    if (!renderer_) return;
    renderer_->Draw(world);
    SDL_RenderPresent(sdl_);
}

PixelImage OffscreenRenderer::Capture() const {
    PixelImage image;
    if (!surface_) return image;
    image.width = surface_->w;
    image.height = surface_->h;
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    SDL_LockSurface(surface_);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * image.width * 4],
                    static_cast<const uint8_t*>(surface_->pixels) +
                        static_cast<ptrdiff_t>(y) * surface_->pitch,
                    static_cast<size_t>(image.width) * 4);
    SDL_UnlockSurface(surface_);
    return image;
}

}  // namespace engine
