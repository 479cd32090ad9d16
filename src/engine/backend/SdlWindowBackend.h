#pragma once
// A desktop window on SDL2: the portrait canvas letterboxed into a resizable, HiDPI-aware
// window, frames paced by vsync. Mouse, wheel and touch become pointer events in canvas units for
// engine::Input; minimising pauses the app (no frames run) until the window is restored.

#include <memory>
#include <string>

#include "engine/backend/Backend.h"
#include "engine/core/Math.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

class Renderer;

struct WindowOptions {
    std::string title = "Lamplit";
    int width = 540;
    int height = 960;
    // A picture file's bytes (PNG) for the window's title bar and task switcher; none when
    // empty or unreadable.
    std::string iconPng;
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
    // False when the player asked to quit.
    bool Handle(World& world, const SDL_Event& event);
    // Window points (mouse) to canvas units, through the renderer's output size (HiDPI).
    Vec2 WindowToCanvas(float x, float y) const;
    // Blocks while minimised; false when the player quit meanwhile.
    bool WaitWhileMinimised(World& world);
    // F11: the desktop's full screen and back to the window.
    void ToggleFullscreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    uint64_t lastCounter_ = 0;
    bool minimised_ = false;
    bool firstFrameShown_ = false;
    bool mouseDown_ = false;
    // The world's canvas view, as of the last events pumped.
    float viewWidth_ = 1080;
};

}  // namespace engine
