#include "engine/backend/SdlWindowBackend.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 1920.0f;
// A long stall (a dragged window, a debugger) must not turn into one giant game step.
constexpr double kMaxFrameSeconds = 0.1;
}  // namespace

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::Create(const WindowOptions& options,
                                                           std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to drivers that draw nowhere; only take those on request.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        !SDL_getenv("SDL_VIDEODRIVER")) {
        if (error)
            *error = "no display found (SDL could only use its '" + driver + "' video driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    std::unique_ptr<SdlWindowBackend> backend(new SdlWindowBackend());
    backend->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!backend->window_) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    backend->renderer_ = SDL_CreateRenderer(backend->window_, -1,
                                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!backend->renderer_)
        backend->renderer_ = SDL_CreateRenderer(backend->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!backend->renderer_) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    backend->lastCounter_ = SDL_GetPerformanceCounter();
    Log::Info("Window opened: " + std::to_string(options.width) + "x" +
              std::to_string(options.height));
    return backend;
}

SdlWindowBackend::~SdlWindowBackend() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindowBackend::PumpEvents(World&) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
    }
    return true;
}

double SdlWindowBackend::NextFrameSeconds() {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = static_cast<double>(now - lastCounter_) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    return std::clamp(seconds, 0.0, kMaxFrameSeconds);
}

void SdlWindowBackend::Present(World&) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // Letterbox: the bars are the ink colour, the canvas the cream background.
    SDL_SetRenderDrawColor(renderer_, 0x2D, 0x2A, 0x4A, 0xFF);
    SDL_RenderClear(renderer_);
    const float scale =
        std::min(static_cast<float>(outW) / kCanvasWidth, static_cast<float>(outH) / kCanvasHeight);
    const SDL_FRect canvas{(static_cast<float>(outW) - kCanvasWidth * scale) / 2,
                           (static_cast<float>(outH) - kCanvasHeight * scale) / 2,
                           kCanvasWidth * scale, kCanvasHeight * scale};
    SDL_SetRenderDrawColor(renderer_, 0xFF, 0xF4, 0xE0, 0xFF);
    SDL_RenderFillRectF(renderer_, &canvas);
    SDL_RenderPresent(renderer_);
}

}  // namespace engine
