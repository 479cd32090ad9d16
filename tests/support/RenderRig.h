#pragma once
// What the drawing and touch tests share: the game's 1080 x 1920 canvas (one world unit is 192
// canvas units), a frame rendered offscreen, and the colour found at a canvas point.

#include <cstdint>
#include <ostream>

#include "engine/render/Canvas.h"
#include "engine/render/Offscreen.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace testing_support {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
inline constexpr Rgb kCream{0xFF, 0xF4, 0xE0};

// A root node laid out and scaled like the start scene's canvas.
inline engine::Node* AddTestCanvas(engine::World& world) {
    engine::Node* canvas = world.CreateNode("Canvas");
    canvas->Layout().sizeDelta = {1080, 1920};
    canvas->SetLocalScale({1 / 192.0f, 1 / 192.0f, 1});
    return canvas;
}

// Runs one frame and draws it.
inline engine::PixelImage RenderFrame(engine::World& world, engine::OffscreenRenderer& out,
                                      double frameSeconds = 1.0 / 60.0) {
    world.Step(frameSeconds);
    out.Render(world);
    return out.Capture();
}

// The colour drawn at a point of the canvas (centre origin, y up).
inline Rgb PixelAt(const engine::PixelImage& image, engine::Vec2 canvasPoint) {
    const engine::Vec2 p = engine::Letterbox(image.width, image.height).ToPixel(canvasPoint);
    const uint8_t* px = image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    return {px[0], px[1], px[2]};
}

}  // namespace testing_support
