// The window backend's pause rule, on SDL's dummy video driver: a minimised window raises the
// pause notice and runs no frames until it is seen again; a quit while minimised still quits.

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/backend/SdlWindowBackend.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/scene/World.h"

namespace {

void PushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

class WindowBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The software renderer: no GL libraries, whose allocations the leak checker reports.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        std::string error;
        window = engine::SdlWindowBackend::Create({}, &error);
        if (!window) GTEST_SKIP() << "no dummy video driver: " << error;
        world.Service<engine::AppLifecycle>().ApplicationPause +=
            [this](bool paused) { notices.push_back(paused); };
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        window.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }

    std::vector<bool> notices;  // before the world: its teardown may still raise
    engine::World world;
    std::unique_ptr<engine::SdlWindowBackend> window;
};

TEST_F(WindowBackendTest, MinimisingPausesUntilTheWindowIsSeenAgain) {
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(window->PumpEvents(world));
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(world.Service<engine::AppLifecycle>().Paused());
}

TEST_F(WindowBackendTest, AMinimisedWindowWaitsForItsRestoreBeforeTheNextFrame) {
    // The restore comes from another thread once the pause notice has been raised, that is,
    // while the backend waits; PumpEvents must not return before it.
    std::atomic<bool> paused{false};
    world.Service<engine::AppLifecycle>().ApplicationPause += [&](bool p) {
        if (p) paused = true;
    };
    std::thread restorer([&] {
        while (!paused) std::this_thread::yield();
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    });
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(window->PumpEvents(world));
    restorer.join();
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
}

TEST_F(WindowBackendTest, QuitWhileMinimisedQuits) {
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->PumpEvents(world));
}

}  // namespace
