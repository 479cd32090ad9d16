/*
 * Draws the world once into an off-screen renderer of the requested size and saves the result as a
 * PNG.
 */
#include "engine/backend/HeadlessBackend.h"

#include "engine/core/Log.h"
#include "engine/render/Offscreen.h"

namespace engine {

bool HeadlessBackend::SaveScreenshot(World& world, const std::filesystem::path& file, int width,
                                     int height) {
    OffscreenRenderer renderer(width, height);
    // Rendering and capture need a renderer that was set up successfully.
    if (!renderer.Ok()) return false;
    renderer.Render(world);
    if (!renderer.Capture().SavePng(file)) return false;
    Log::Info("Screenshot written: " + file.string());
    return true;
}

}  // namespace engine
