#pragma once
// Draws a world's object tree through an SDL renderer: the 1080x1920 canvas letterboxed into
// the output, every shown graphic in tree order (nested canvases that override sorting by their
// order), clipped by RectMask2D viewports and faded by canvas groups. Texts take colour emoji
// that their font lacks from the emoji font. Used by the window and by the headless
// screenshots; game code never sees it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class World;

inline constexpr float kCanvasWidth = 1080.0f;
inline constexpr float kCanvasHeight = 1920.0f;

// Where the canvas sits in an output of pixels (y down).
struct CanvasViewport {
    float x = 0, y = 0;  // top-left corner of the canvas, pixels
    float scale = 1;     // pixels per canvas unit

    Vec2 ToPixel(Vec2 canvas) const {
        return {x + (canvas.x + kCanvasWidth / 2) * scale,
                y + (kCanvasHeight / 2 - canvas.y) * scale};
    }
    Vec2 ToCanvas(Vec2 pixel) const {
        return {(pixel.x - x) / scale - kCanvasWidth / 2,
                kCanvasHeight / 2 - (pixel.y - y) / scale};
    }
};
// How much of the canvas plane is shown across: the portrait canvas alone (the game), or a
// wider band around it (a tool that lays its panels beside the canvas). A world without this
// service shows the portrait canvas. The canvas stays at the centre and keeps its units; the band
// beside it lies at canvas x beyond +-540.
struct CanvasView {
    float width = kCanvasWidth;  // canvas units, at least kCanvasWidth
};
float CanvasViewWidth(const World& world);

// The largest view of `viewWidth` x 1920 canvas units that fits the output, centred (bars on
// the long side); the viewport places the portrait canvas at the view's centre.
CanvasViewport Letterbox(int outputWidth, int outputHeight, float viewWidth = kCanvasWidth);

// A font file by name: in $LAMPLIT_FONT_DIR when set, else in Debian's font folders.
std::optional<std::filesystem::path> FindFontFile(std::string_view fileName);

class Renderer {
  public:
    // `sdl` stays owned by the caller and must outlive the renderer.
    explicit Renderer(SDL_Renderer* sdl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame of `world` over the whole output; the caller presents it.
    void Draw(World& world);
    const CanvasViewport& Viewport() const { return viewport_; }

    // A text of the last frame that came out larger than its rectangle: cut off or spilling
    // over its neighbours on screen. Screens are checked with it.
    struct TextOverflow {
        std::string node;  // the text's node
        std::string text;
        Vec2 drawn;  // local units
        Vec2 box;
    };
    const std::vector<TextOverflow>& TextOverflows() const;

    // The largest picture the last frame made, or had the renderer make, to draw a text or a
    // turned or mirrored picture, in pixels: no larger than a few screens, however a template
    // scales them.
    double LargestPicturePixels() const;

    // Tells a software renderer's drawer the surface it draws into (ARGB8888), so that blends
    // the software renderer does slowly are done straight into its pixels.
    void DrawDirectlyInto(SDL_Surface* surface);

    // Pictures of shapes kept for the frames to come, and their bytes.
    size_t CachedShapePictures() const;
    size_t CachedShapeBytes() const;
    // The bytes of the picture kept of what a screen draws first (all that lies under a popup's
    // backdrop, or a still screen's first pieces): 0 while none is.
    size_t KeptUnderlayBytes() const;

    // Draw calls the last frame sent to SDL (pieces drawn from one atlas page in a row are
    // one), and the atlas pages and the pictures packed on them now: for benchmarks and tests.
    size_t DrawCallsLastFrame() const;
    size_t AtlasPages() const;
    size_t AtlasPictures() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    CanvasViewport viewport_;
};

}  // namespace engine
