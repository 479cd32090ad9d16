#pragma once
// A desktop window on SDL2: the portrait canvas letterboxed into a resizable window, frames
// paced by vsync.

#include <memory>
#include <string>

#include "engine/backend/Backend.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

struct WindowOptions {
    std::string title = "Lamplit";
    int width = 540;
    int height = 960;
};

class SdlWindowBackend : public Backend {
  public:
    // Null, with the reason in *error, when no window can be opened (no display, say).
    static std::unique_ptr<SdlWindowBackend> Create(const WindowOptions& options,
                                                    std::string* error);
    ~SdlWindowBackend() override;

    bool PumpEvents(World& world) override;
    double NextFrameSeconds() override;
    void Present(World& world) override;

  private:
    SdlWindowBackend() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    uint64_t lastCounter_ = 0;
};

}  // namespace engine
