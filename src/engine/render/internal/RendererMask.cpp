// The erase mask: the subtree of an erase-mode RawImage rubbed out where the erase texture
// holds colour, by standard blend modes only (see the note in RendererImpl.h).
#include "engine/render/internal/RendererImpl.h"

namespace engine {

// An output-sized render target texture in `slot`, made again when the output size changes.
bool Renderer::Impl::EnsureTarget(Texture& slot, int w, int h) {
    if (slot.texture && slot.w == w && slot.h == h) return true;
    Destroy(slot);
    slot.texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!slot.texture) return false;
    slot.w = w;
    slot.h = h;
    SDL_SetTextureScaleMode(slot.texture, SDL_ScaleModeNearest);
    return true;
}

void Renderer::Impl::LogMaskFailure(const char* what) {
    if (maskFailureLogged) return;
    maskFailureLogged = true;
    Log::Warning(std::string("Erase mask not drawn (") + what + "): " + SDL_GetError());
}

// Switching targets drops the clip, so the next item sets its own again.
void Renderer::Impl::UseTarget(SDL_Texture* target) {
    SDL_SetRenderTarget(sdl, target);
    onOutput = target == nullptr;
    currentClip = {-1, -1, -1, -1};
}

// Output pixels that may hold erase colour: the target's painted part, laid over the canvas.
SDL_Rect Renderer::Impl::PaintedOnOutput(const RenderTarget& target) const {
    const PixelRect painted = target.Painted();
    if (painted.Empty()) return {0, 0, 0, 0};
    const float sx = kCanvasWidth * viewport.scale / static_cast<float>(target.Width());
    const float sy = kCanvasHeight * viewport.scale / static_cast<float>(target.Height());
    const int x0 = static_cast<int>(std::floor(viewport.x + painted.x * sx)) - 1;
    const int y0 = static_cast<int>(std::floor(viewport.y + painted.y * sy)) - 1;
    const int x1 = static_cast<int>(std::ceil(viewport.x + (painted.x + painted.w) * sx)) + 1;
    const int y1 = static_cast<int>(std::ceil(viewport.y + (painted.y + painted.h) * sy)) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::Impl::BeginMask(World& world, const RawImage& raw, const SDL_Rect& nodeRegion) {
    const size_t depth = openMasks.size();
    openMasks.push_back({nodeRegion, false});
    if (!frameTexture.texture) return;  // the frame goes straight to the output: no mask
    const Texture* erase = TargetTexture(world, raw.texture);
    if (!erase) return;
    // Only where something was stamped can anything be rubbed out: a fresh level costs
    // nothing, a stroke costs its own region.
    const RenderTarget* target = world.Service<RenderTargets>().Find(raw.texture);
    const SDL_Rect painted = target ? PaintedOnOutput(*target) : SDL_Rect{0, 0, 0, 0};
    SDL_Rect region;
    if (!SDL_IntersectRect(&nodeRegion, &painted, &region)) return;
    openMasks.back().rect = region;
    if (scratch.size() <= depth) scratch.resize(depth + 1);
    Texture& u = scratch[depth];
    if (!EnsureTarget(u, frameTexture.w, frameTexture.h)) {
        LogMaskFailure("no scratch target");
        return;
    }
    UseTarget(u.texture);
    SDL_RenderSetClipRect(sdl, &region);
    // Unerased where the erase target does not reach (letterbox rounding).
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 255, 255, 255, 0);
    unbatchedCalls += 3;  // this fill and the two copies below
    SDL_RenderFillRect(sdl, &region);
    // The erase target spans the canvas viewport.
    const SDL_FRect canvas{viewport.x, viewport.y, kCanvasWidth * viewport.scale,
                           kCanvasHeight * viewport.scale};
    SDL_SetTextureBlendMode(erase->texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(erase->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(erase->texture, 255);
    SDL_RenderCopyF(sdl, erase->texture, nullptr, &canvas);
    SDL_SetTextureBlendMode(erase->texture, SDL_BLENDMODE_BLEND);
    // What lies beneath, multiplied into the white.
    SDL_SetTextureBlendMode(frameTexture.texture, SDL_BLENDMODE_MOD);
    SDL_RenderCopy(sdl, frameTexture.texture, &region, &region);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    UseTarget(frameTexture.texture);
    openMasks.back().active = true;
}

void Renderer::Impl::EndMask() {
    if (openMasks.empty()) return;
    const OpenMask mask = openMasks.back();
    openMasks.pop_back();
    if (!mask.active) return;
    SDL_Texture* u = scratch[openMasks.size()].texture;
    SDL_RenderSetClipRect(sdl, &mask.rect);
    currentClip = {-1, -1, -1, -1};
    SDL_SetTextureBlendMode(u, SDL_BLENDMODE_BLEND);
    Unbatched();
    SDL_RenderCopy(sdl, u, &mask.rect, &mask.rect);
}

}  // namespace engine
