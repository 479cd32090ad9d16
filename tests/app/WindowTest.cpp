// The real program in a real window on a virtual X display: it opens, hears a click and shows
// what the headless screenshots show. Skipped where Xvfb, xdotool or ImageMagick's import are
// not installed.

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameComponents.h"
#include "engine/render/Offscreen.h"
#include "engine/render/PixelImage.h"
#include "support/TestWorld.h"

using testing_support::TempDir;

namespace {

bool Installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A started program whose standard output and error we read.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string seen;

    Child(std::vector<std::string> args, const std::vector<std::string>& env,
          bool keepFd3 = false) {
        int pipeFd[2];
        if (pipe(pipeFd) != 0) return;
        pid = fork();
        if (pid == 0) {
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            dup2(pipeFd[1], keepFd3 ? 3 : 1);
            if (!keepFd3) dup2(pipeFd[1], 2);
            if (keepFd3) {
                const int devnull = open("/dev/null", O_WRONLY);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFd[1]);
        out = pipeFd[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Reads until `text` has been seen or the deadline passes (a hung program fails the test
    // instead of hanging it).
    bool WaitFor(const std::string& text, int deadlineMs = 20000) {
        while (seen.find(text) == std::string::npos) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, deadlineMs) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) return seen.find(text) != std::string::npos;
            seen.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
};

constexpr int kConfettiBand = 140;  // rows at the top of a 540x960 frame

engine::PixelImage BelowConfetti(const engine::PixelImage& image) {
    engine::PixelImage out = image;
    out.height = image.height - kConfettiBand;
    out.rgba.erase(out.rgba.begin(),
                   out.rgba.begin() + static_cast<ptrdiff_t>(kConfettiBand) * image.width * 4);
    return out;
}

// Runs a command on the display; its standard output, or nullopt when it fails.
std::optional<std::string> OnDisplay(const std::string& display, const std::string& command) {
    FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

TEST(WindowTest, GalleryWindowHearsAClickAndMatchesTheHeadlessFrame) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";

    // Xvfb names its display on fd 3 once it is ready to take clients.
    Child xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1100x24", "-nolisten", "tcp"}, {},
               true);
    ASSERT_TRUE(xvfb.WaitFor("\n", 20000)) << "Xvfb did not start";
    const std::string display = ":" + xvfb.seen.substr(0, xvfb.seen.find('\n'));

    TempDir dir;
    Child game(
        {LAMPLIT_BINARY, "--scene", "Gallery", "--seed", "7", "--data-dir", dir.path.string()},
        {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(game.WaitFor("Window opened")) << game.seen;
    const auto found =
        OnDisplay(display, "timeout 20 xdotool search --sync --onlyvisible --name '^Lamplit$'");
    ASSERT_TRUE(found);
    const std::string windowId = found->substr(0, found->find('\n'));

    // The PLAY button sits at canvas (250, -450): half size in the 540x960 window.
    ASSERT_TRUE(OnDisplay(display, "xdotool mousemove --window " + windowId + " 395 705 click 1"));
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
