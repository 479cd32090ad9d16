// The real program in a real window on a virtual X display: it opens, hears a click and shows
// what the headless screenshots show. Skipped where Xvfb, xdotool or ImageMagick's import are
// not installed.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "engine/render/Offscreen.h"
#include "engine/render/PixelImage.h"
#include "support/TestWorld.h"
#include "support/WindowDriver.h"
#include "support/X11Display.h"

using namespace testing_support;

namespace {

constexpr int kConfettiBand = 140;  // rows at the top of a 540x960 frame

engine::PixelImage BelowConfetti(const engine::PixelImage& image) {
    engine::PixelImage out = image;
    out.height = image.height - kConfettiBand;
    out.rgba.erase(out.rgba.begin(),
                   out.rgba.begin() + static_cast<ptrdiff_t>(kConfettiBand) * image.width * 4);
    return out;
}

TEST(WindowTest, GalleryWindowHearsAClickAndMatchesTheHeadlessFrame) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    const std::string& display = x.name;

    TempDir dir;
    Child game({LAMPLIT_BINARY, "--scene", "Gallery", "--seed", "7", "--data-dir",
                dir.path.string(), "--trace-input"},
               {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    WindowDriver mouse(game, display);
    ASSERT_TRUE(mouse.FindWindow()) << mouse.Problem() << "\n" << game.seen;
    const std::string windowId = mouse.Window();

    // The PLAY button sits at canvas (250, -450).
    ASSERT_TRUE(mouse.Tap({250, -450})) << mouse.Problem();
    EXPECT_TRUE(game.WaitFor("Gallery button clicked")) << game.seen;

    // The click is heard before the frame that shows the button let go is on the screen, so
    // look until it is (a few tries; each screenshot takes longer than a frame).
    const std::string shot = (dir.path / "window.png").string();
    std::optional<engine::PixelImage> window;
    for (int attempt = 0; attempt < 30; ++attempt) {
        ASSERT_TRUE(OnDisplay(display, "import -window " + windowId + " '" + shot + "'"));
        window = engine::PixelImage::LoadPng(shot);
        ASSERT_TRUE(window);
        ASSERT_EQ(window->width, 540);
        ASSERT_EQ(window->height, 960);
        const uint8_t* button = window->At(395, 680);
        if (std::abs(button[0] - 0xFF) < 8 && std::abs(button[1] - 0x8A) < 8) break;
    }

    testing_support::TestWorld tw;
    RegisterGameComponents();
    tw->LoadScene(*tw->GetResources().LoadTemplate("Scenes/Gallery"));
    tw.Step(30);
    engine::OffscreenRenderer headless(540, 960);
    headless.Render(*tw);
    // Confetti flies on the window's own clock, so the band it flies in is left out; everything
    // else must be where the headless frame has it, give or take the GPU's own edge placement.
    const auto diff =
        engine::Compare(BelowConfetti(*window), BelowConfetti(headless.Capture()), 32, 1);
    const bool same = diff.meanAbsolute < 1.5 && diff.differingShare < 0.01;
    if (!same) {
        window->SavePng("window.actual.png");
        headless.Capture().SavePng("window.headless.png");
    }
    EXPECT_TRUE(same) << "mean " << diff.meanAbsolute << ", differing " << diff.differingShare
                      << "; frames in window.actual.png and window.headless.png\n"
                      << game.seen;
}

}  // namespace
