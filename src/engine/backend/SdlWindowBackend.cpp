#include "engine/backend/SdlWindowBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/Device.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"

namespace {
// Taken as the program loads, before main runs.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();
}  // namespace

namespace engine {
namespace {
// A long stall (a dragged window, a debugger) must not turn into one giant game step.
constexpr double kMaxFrameSeconds = 0.1;
// Mouse presses act as this finger; SDL's touch fingers keep their own ids above it.
constexpr int kMouseFinger = 0;

// Screen-sized render targets match the pixels that show the canvas (high-DPI output pixels,
// letterbox bars left out).
void ReportScreenPixels(SDL_Renderer* sdl, float viewWidth) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl, &w, &h) != 0) return;
    const CanvasViewport v = Letterbox(w, h, viewWidth);
    Device::SetScreenPixels(static_cast<int>(std::lround(kCanvasWidth * v.scale)),
                            static_cast<int>(std::lround(kCanvasHeight * v.scale)));
}

int TouchFinger(SDL_FingerID id) {
    return 1 + static_cast<int>(id & 0x3fffffff);
}

// Window managers differ in which of these they send on the way back from a minimise; any
// means the player can see the window again.
bool SeenAgain(Uint8 windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return true;
        default:
            return false;
    }
}

Key KeyOf(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            return Key::Other;
    }
}
}  // namespace

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::Create(const WindowOptions& options,
                                                           std::string* error) {
    platform::SetWindowHints();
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
    // Touches arrive as touches; the mouse as the mouse. No synthesised duplicates either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A laptop screen may be less than 960 points high: shrink the window, same shape, to fit.
    int width = options.width, height = options.height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const float fit = std::min({1.0f, usable.w * 0.95f / static_cast<float>(width),
                                    usable.h * 0.95f / static_cast<float>(height)});
        width = std::max(1, static_cast<int>(static_cast<float>(width) * fit));
        height = std::max(1, static_cast<int>(static_cast<float>(height) * fit));
    }
    std::unique_ptr<SdlWindowBackend> backend(new SdlWindowBackend());
    backend->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!backend->window_) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    if (!options.iconPng.empty()) {
        SDL_RWops* rw =
            SDL_RWFromConstMem(options.iconPng.data(), static_cast<int>(options.iconPng.size()));
        if (SDL_Surface* icon = rw ? IMG_Load_RW(rw, 1) : nullptr) {
            SDL_SetWindowIcon(backend->window_, icon);
            SDL_FreeSurface(icon);
        } else {
            Log::Warning(std::string("The window icon cannot be read: ") + IMG_GetError());
        }
    }
    // SDL gathers draw calls until the frame is shown unless a render driver is asked for by
    // name (SDL_RENDER_DRIVER); then it stops, unless told to go on.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    backend->sdl_ = SDL_CreateRenderer(
        backend->window_, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!backend->sdl_)
        backend->sdl_ = SDL_CreateRenderer(backend->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!backend->sdl_) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    backend->renderer_ = std::make_unique<Renderer>(backend->sdl_);
    SDL_StartTextInput();
    backend->lastCounter_ = SDL_GetPerformanceCounter();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(backend->sdl_, &info);
    // Platform questions about the screen's shape (is this a tablet?) read the window's.
    Device::SetScreenAspect(static_cast<float>(width) / static_cast<float>(height));
    ReportScreenPixels(backend->sdl_, backend->viewWidth_);
    Log::Info("Window opened: " + std::to_string(width) + "x" + std::to_string(height) + " (" +
              (info.name ? info.name : "?") + ")");
    return backend;
}

SdlWindowBackend::~SdlWindowBackend() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 SdlWindowBackend::WindowToCanvas(float x, float y) const {
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(sdl_, &outW, &outH);
    const Vec2 pixel{x * static_cast<float>(outW) / static_cast<float>(std::max(winW, 1)),
                     y * static_cast<float>(outH) / static_cast<float>(std::max(winH, 1))};
    return Letterbox(outW, outH, viewWidth_).ToCanvas(pixel);
}

bool SdlWindowBackend::Handle(World& world, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                minimised_ = true;
                world.Service<AppLifecycle>().SetPaused(true);
            } else if (minimised_ && SeenAgain(event.window.event)) {
                // Handled here too, not only while waiting: the restore may come in the same
                // batch of events as the minimise.
                minimised_ = false;
                lastCounter_ = SDL_GetPerformanceCounter();  // the time away is not game time
                world.Service<AppLifecycle>().SetPaused(false);
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                       event.window.data2 > 0) {
                Device::SetScreenAspect(static_cast<float>(event.window.data1) /
                                        static_cast<float>(event.window.data2));
                ReportScreenPixels(sdl_, viewWidth_);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
                // The release may never come to us; end the press rather than leave it held.
                world.Service<Input>().PointerCancel(kMouseFinger);
                mouseDown_ = false;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = true;
                world.Service<Input>().PointerDown(
                    kMouseFinger, WindowToCanvas(static_cast<float>(event.button.x),
                                                 static_cast<float>(event.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_)
                world.Service<Input>().PointerMove(
                    kMouseFinger, WindowToCanvas(static_cast<float>(event.motion.x),
                                                 static_cast<float>(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                world.Service<Input>().PointerUp(
                    kMouseFinger, WindowToCanvas(static_cast<float>(event.button.x),
                                                 static_cast<float>(event.button.y)));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            float notches = static_cast<float>(event.wheel.y);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0)
                world.Service<Input>().Scrolled(
                    WindowToCanvas(static_cast<float>(x), static_cast<float>(y)), notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int winW = 1, winH = 1;
            SDL_GetWindowSize(window_, &winW, &winH);
            const Vec2 at = WindowToCanvas(event.tfinger.x * static_cast<float>(winW),
                                           event.tfinger.y * static_cast<float>(winH));
            Input& input = world.Service<Input>();
            const int finger = TouchFinger(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN)
                input.PointerDown(finger, at);
            else if (event.type == SDL_FINGERMOTION)
                input.PointerMove(finger, at);
            else
                input.PointerUp(finger, at);
            break;
        }
        case SDL_KEYDOWN:
            if (event.key.repeat) break;
            // The desktop's own convention, whatever screen is up.
            if (event.key.keysym.sym == SDLK_F11) ToggleFullscreen();
            world.Service<Input>().KeyPressed(KeyOf(event.key.keysym.sym));
            break;
        case SDL_TEXTINPUT:
            world.Service<Input>().TextEntered(event.text.text);
            break;
        default:
            break;
    }
    return true;
}

void SdlWindowBackend::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Warning(std::string("Full screen cannot be switched: ") + SDL_GetError());
}

bool SdlWindowBackend::WaitWhileMinimised(World& world) {
    // No frames while nobody can see the window; the next event that shows it ends the wait.
    SDL_Event event;
    while (minimised_ && SDL_WaitEvent(&event)) {
        if (!Handle(world, event)) return false;
    }
    return true;
}

bool SdlWindowBackend::PumpEvents(World& world) {
    if (const float view = CanvasViewWidth(world); view != viewWidth_) {
        viewWidth_ = view;
        ReportScreenPixels(sdl_, viewWidth_);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!Handle(world, event)) return false;
    }
    if (minimised_ && !WaitWhileMinimised(world)) return false;
    return true;
}

double SdlWindowBackend::NextFrameSeconds() {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = static_cast<double>(now - lastCounter_) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    return std::clamp(seconds, 0.0, kMaxFrameSeconds);
}

void SdlWindowBackend::Present(World& world) {
    renderer_->Draw(world);
    SDL_RenderPresent(sdl_);
    if (!firstFrameShown_) {
        // How long a player looks at nothing: from the program's start to the first picture.
        firstFrameShown_ = true;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - kProgramStart);
        Log::Info("First frame shown " + std::to_string(waited.count()) + " ms after start");
    }
}

}  // namespace engine
