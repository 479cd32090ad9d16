#pragma once
// No window and no device: frames of a fixed length, as fast as they are asked for. Asked for
// a screenshot, it draws the world through SDL's software renderer, as the window would show it.

#include <filesystem>

#include "engine/backend/Backend.h"

namespace engine {

class HeadlessBackend : public Backend {
  public:
    static constexpr double kDefaultStep = 1.0 / 60.0;
    // Screenshots are the canvas at its own size: one pixel a canvas unit.
    static constexpr int kScreenshotWidth = 1080;
    static constexpr int kScreenshotHeight = 1920;

    explicit HeadlessBackend(double step = kDefaultStep) : step_(step) {}
    bool PumpEvents(World&) override { return true; }
    double NextFrameSeconds() override { return step_; }
    void Present(World&) override {}

    // Draws the world's current frame and writes it as PNG; false after a log line on failure.
    static bool SaveScreenshot(World& world, const std::filesystem::path& file,
                               int width = kScreenshotWidth, int height = kScreenshotHeight);

  private:
    double step_;
};

}  // namespace engine
