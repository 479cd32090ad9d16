// Rubbing out a picture: a RawImage in erase mode over a coloured picture, with a blue picture
// beneath and a stroke drawn into its target. Headless through SDL's software renderer, and
// through a window's renderers on a virtual X display, which must show the same thing.

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Offscreen.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/Renderer.h"
#include "engine/render/StrokeCamera.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Color;
using engine::Node;
using engine::PixelImage;
using engine::Vec2;
using testing_support::Rgb;
using testing_support::TestWorld;

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr int kOutW = 540, kOutH = 960;  // two canvas units a pixel

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 8) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << " want " << want;
}

// Where to look and what must show there once the stroke along y = 0 has been drawn.
struct Probe {
    const char* what;
    Vec2 at;  // canvas units
    Rgb stroked;
};
const Probe kProbes[] = {
    {"on the stroke", {0, 0}, kBlue},
    {"on the stroke, to the left", {-200, 0}, kBlue},
    {"beside the stroke", {0, 200}, kRed},
    {"on the stroke but outside the erase node's rectangle", {350, 0}, kRed},
    {"the picture below the stroke", {0, -300}, kRed},
};

class EraseMaskTest : public ::testing::Test {
  protected:
    // The level picture: blue beneath, a red picture under a 600 x 600 erase node (the red is
    // larger than that node), and the eraser's camera drawing into a target of the given size.
    void Build(int targetW, int targetH) {
        canvas = testing_support::AddTestCanvas(*tw);
        Box("Beneath", {900, 900}, {0, 0, 1, 1}, canvas);
        mask = tw->CreateNode("Mask", canvas);
        mask->Layout().sizeDelta = {600, 600};
        auto* raw = mask->AddComponent<engine::RawImage>();
        raw->texture = "Erase";
        raw->mode = engine::RawImageMode::EraseChildren;
        Box("Picture", {1000, 1000}, {1, 0, 0, 1}, mask);
        Node* cam = tw->CreateNode("EraseCam");
        line = cam->AddComponent<engine::LineRenderer>();
        line->width = 0.5f;
        line->drawOnScreen = false;
        camera = cam->AddComponent<engine::StrokeCamera>();
        camera->line = line;
        camera->CreateTarget("Erase", targetW, targetH);
    }
    Node* Box(const char* name, Vec2 size, Color color, Node* parent) {
        Node* n = tw->CreateNode(name, parent);
        n->Layout().sizeDelta = size;
        n->AddComponent<engine::Image>()->color = color;
        return n;
    }
    void Stroke(float y = 0) {
        line->points = {{-2, y}, {-1, y}};
        Frame();
        for (float x = -0.9f; x <= 2.0f; x += 0.05f) {  // about 10 pixels of target a frame
            line->AddPosition({x, y});
            Frame();
        }
    }
    PixelImage Frame() { return testing_support::RenderFrame(*tw, out); }

    TestWorld tw;
    engine::OffscreenRenderer out{kOutW, kOutH};
    Node* canvas = nullptr;
    Node* mask = nullptr;
    engine::LineRenderer* line = nullptr;
    engine::StrokeCamera* camera = nullptr;
};

TEST_F(EraseMaskTest, TheStrokeRubsOutThePictureAndStaysUntilCleared) {
    struct Size {
        int w, h;
    };
    // A target of the output's size, and a screen-sized one that the output shows at half size.
    for (const Size size : {Size{kOutW, kOutH}, Size{1080, 1920}}) {
        SCOPED_TRACE(::testing::Message() << "target " << size.w << "x" << size.h);
        tw.Reset(engine::PrefStore::InMemory());
        Build(size.w, size.h);
        const PixelImage untouched = Frame();
        for (const Probe& p : kProbes)
            EXPECT_TRUE(Near(testing_support::PixelAt(untouched, p.at), kRed)) << p.what;

        Stroke();
        const PixelImage stroked = Frame();
        for (const Probe& p : kProbes)
            EXPECT_TRUE(Near(testing_support::PixelAt(stroked, p.at), p.stroked)) << p.what;

        line->Clear();  // the finger is lifted: the rubbed-out look stays
        const PixelImage lifted = Frame();
        for (const Probe& p : kProbes)
            EXPECT_TRUE(Near(testing_support::PixelAt(lifted, p.at), p.stroked)) << p.what;

        camera->Clear();  // a new level: the picture is whole again
        const PixelImage cleared = Frame();
        for (const Probe& p : kProbes)
            EXPECT_TRUE(Near(testing_support::PixelAt(cleared, p.at), kRed)) << p.what;
    }
}

TEST_F(EraseMaskTest, TheEdgeOfTheStrokeBlendsBothPictures) {
    Build(kOutW, kOutH);
    Stroke(1 / 192.0f);  // the rim then halves a pixel
    // Across the stroke's rim, going up from its centre: blue, then a mix, then red.
    const PixelImage image = Frame();
    bool sawMix = false;
    for (float y = 0; y < 120; y += 2) {
        const Rgb c = testing_support::PixelAt(image, {0, y});
        EXPECT_EQ(c.g, 0) << y;  // only red and blue, never the cream or the ink
        EXPECT_NEAR(c.r + c.b, 255, 4) << y;
        sawMix = sawMix || (c.r > 40 && c.b > 40);
    }
    EXPECT_TRUE(sawMix);
}

TEST_F(EraseMaskTest, ShowModeStillShowsTheTarget) {
    Build(kOutW, kOutH);
    mask->GetComponent<engine::RawImage>()->mode = engine::RawImageMode::Show;
    mask->Children().front()->SetActive(false);
    Box("Green", {1080, 1920}, {0, 1, 0, 1}, canvas)->SetSiblingIndex(0);
    Stroke();
    const PixelImage image = Frame();
    EXPECT_TRUE(Near(testing_support::PixelAt(image, {0, 0}), kWhite));
    EXPECT_TRUE(Near(testing_support::PixelAt(image, {0, 200}), kBlue));   // clear: beneath shows
    EXPECT_TRUE(Near(testing_support::PixelAt(image, {0, 700}), kGreen));  // outside the node
}

TEST_F(EraseMaskTest, AMissingTargetErasesNothing) {
    Build(kOutW, kOutH);
    mask->GetComponent<engine::RawImage>()->texture = "Nowhere";
    engine::LogCapture log;
    Stroke();
    const PixelImage image = Frame();
    for (const Probe& p : kProbes)
        EXPECT_TRUE(Near(testing_support::PixelAt(image, p.at), kRed)) << p.what;
    EXPECT_EQ(log.CountContaining("Nowhere"), 1) << log.Text();
}

TEST_F(EraseMaskTest, AHiddenLineRendererIsNotOnScreen) {
    Build(kOutW, kOutH);
    mask->SetActive(false);
    line->color = {0, 1, 0, 1};
    line->points = {{-1, 0}, {1, 0}};
    EXPECT_TRUE(Near(testing_support::PixelAt(Frame(), {0, 0}), kBlue));
    line->drawOnScreen = true;
    EXPECT_TRUE(Near(testing_support::PixelAt(Frame(), {0, 0}), kGreen));
}

TEST_F(EraseMaskTest, NestedAndFadedEraseNodes) {
    struct Case {
        const char* name;
        bool nested;       // a second erase node with a green picture inside the first
        float groupAlpha;  // a canvas group on the outer erase node
        Rgb onStroke, besideStroke;
    };
    const Case cases[] = {
        {"nested", true, 1, kBlue, kGreen},
        {"faded", false, 0.5f, kBlue, {128, 0, 128}},
        {"nested and faded", true, 0.5f, kBlue, {64, 128, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw.Reset(engine::PrefStore::InMemory());
        Build(kOutW, kOutH);
        if (c.nested) {
            Node* inner = tw->CreateNode("Inner", mask);
            inner->Layout().sizeDelta = {400, 400};
            auto* raw = inner->AddComponent<engine::RawImage>();
            raw->texture = "Erase";
            raw->mode = engine::RawImageMode::EraseChildren;
            Box("Green", {400, 400}, {0, 1, 0, 1}, inner);
        }
        if (c.groupAlpha < 1) mask->AddComponent<engine::CanvasGroup>()->alpha = c.groupAlpha;
        Stroke();
        const PixelImage image = Frame();
        EXPECT_TRUE(Near(testing_support::PixelAt(image, {0, 0}), c.onStroke));
        EXPECT_TRUE(Near(testing_support::PixelAt(image, {0, 150}), c.besideStroke));
    }
}

TEST_F(EraseMaskTest, AResetDeviceGetsTheWholeTargetAgain) {
    Build(kOutW, kOutH);
    Stroke();
    ASSERT_TRUE(Near(testing_support::PixelAt(Frame(), {0, 0}), kBlue));
    // Wiped behind the renderer's back: what it shows now differs from what the target holds,
    // as a texture does whose contents the device threw away.
    engine::RenderTarget& target = *tw->Service<engine::RenderTargets>().Find("Erase");
    std::memset(target.Pixels(), 0, static_cast<size_t>(target.Width()) * target.Height() * 4);
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&reset);
    EXPECT_TRUE(Near(testing_support::PixelAt(Frame(), {0, 0}), kRed));
    SDL_FlushEvent(SDL_RENDER_DEVICE_RESET);
}

// --- the window's renderers ---------------------------------------------------------------------

bool Installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Xvfb on a display of its choice, told to us on a pipe once it takes clients.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;

    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 3);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1100x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string seen;
        while (seen.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) break;
            char buffer[64];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (seen.find('\n') != std::string::npos) name = ":" + seen.substr(0, seen.find('\n'));
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct WindowResult {
    bool drawn = false;
    char renderer[32] = {};
    Rgb probes[std::size(kProbes)] = {};
};

// Draws `world` once in a window with the named SDL render driver and reads the probes back.
// In a child process: the window, GL and the X connection stay out of the test binary.
WindowResult DrawInWindow(engine::World& world, const std::string& display, const char* driver) {
    WindowResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        WindowResult r;
        SDL_Window* window = nullptr;
        SDL_Renderer* sdl = nullptr;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            window = SDL_CreateWindow("erase", 0, 0, kOutW, kOutH, SDL_WINDOW_SHOWN);
        if (window) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info{};
        if (sdl && SDL_GetRendererInfo(sdl, &info) == 0 && info.name &&
            std::string(info.name) == driver) {
            std::strncpy(r.renderer, info.name, sizeof r.renderer - 1);
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(sdl, &w, &h);
            {
                engine::Renderer renderer(sdl);
                renderer.Draw(world);
            }
            PixelImage image;
            image.width = w;
            image.height = h;
            image.rgba.resize(static_cast<size_t>(w) * h * 4);
            if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                                     w * 4) == 0) {
                r.drawn = true;
                for (size_t i = 0; i < std::size(kProbes); ++i)
                    r.probes[i] = testing_support::PixelAt(image, kProbes[i].at);
            }
        }
        [[maybe_unused]] const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(0);  // no teardown of GL or the copied world in the child
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 30000) > 0 && read(fds[0], &result, sizeof result) != sizeof result)
        result = {};
    close(fds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

TEST_F(EraseMaskTest, WindowRenderersShowWhatTheHeadlessOneShows) {
    if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    Build(kOutW, kOutH);
    Stroke();
    const PixelImage headless = Frame();

    std::string compared;
    for (const char* driver : {"opengl", "opengles2", "software"}) {
        SCOPED_TRACE(driver);
        const WindowResult window = DrawInWindow(*tw, display.name, driver);
        if (!window.drawn) continue;  // that driver is not available here
        compared += compared.empty() ? driver : std::string(" ") + driver;
        for (size_t i = 0; i < std::size(kProbes); ++i) {
            const Rgb want = testing_support::PixelAt(headless, kProbes[i].at);
            EXPECT_TRUE(Near(window.probes[i], want)) << kProbes[i].what;
            EXPECT_TRUE(Near(window.probes[i], kProbes[i].stroked)) << kProbes[i].what;
        }
    }
    if (compared.empty())
        GTEST_SKIP() << "no SDL render driver opened a window on " << display.name;
    RecordProperty("renderers", compared);
}

}  // namespace
