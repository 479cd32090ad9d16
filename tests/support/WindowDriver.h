#pragma once
// The mouse of a player in the real game window (the program started with --trace-input on a
// virtual display), one step at a time: every press, move and release is sent only once the game
// has taken the one before (it logs each touch of a frame), and waits are measured on the game's
// own clock (which it logs too). A slow or busy machine makes such a test slower, never wrong.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "gameplay/LevelSolver.h"

#include "support/X11Display.h"

namespace testing_support {

class WindowDriver {
  public:
    // The window of the 540 x 960 canvas shown at half size: two canvas units a pixel, y down.
    static constexpr int kCanvasUnitsPerPixel = 2;

    // `viewWidth`: canvas units across the window (wider than the portrait canvas for a tool
    // with panels beside it, at the same two units a pixel); `title`: the window's name.
    WindowDriver(Child& game, std::string display, float viewWidth = 1080,
                 std::string title = "Lamplit")
        : game_(game),
          display_(std::move(display)),
          halfView_(viewWidth / 2),
          title_(std::move(title)) {}

    // Waits for the game's window and its first frame; false when it does not show.
    bool FindWindow() {
        if (!game_.WaitFor("Window opened")) return Fail("the window did not open");
        if (!game_.WaitFor("First frame shown")) return Fail("the window showed no frame");
        const auto found = OnDisplay(
            display_, "timeout 20 xdotool search --sync --onlyvisible --name '^" + title_ + "$'");
        if (!found) return Fail("no window named " + title_ + " on the display");
        window_ = found->substr(0, found->find('\n'));
        return true;
    }

    // Mouse button down at a canvas point; true once the game has taken the touch.
    bool Press(engine::Vec2 at) {
        pixel_ = PixelOf(at);
        return Send("mousemove --window " + window_ + ' ' + Coordinates(pixel_) + " mousedown 1") &&
               Expect("Began");
    }
    // With the button held: to a canvas point, taken by the game as a move. A point on the same
    // pixel as the last one is no move at all and is passed over.
    bool MoveTo(engine::Vec2 at) {
        const Pixel next = PixelOf(at);
        if (next == pixel_) return true;
        pixel_ = next;
        return Send("mousemove --window " + window_ + ' ' + Coordinates(pixel_)) && Expect("Moved");
    }
    bool Release() { return Send("mouseup 1") && Expect("Ended"); }
    bool Tap(engine::Vec2 at) { return Press(at) && Release(); }

    // Until the game's clock has gone `seconds` past where it stands now.
    bool WaitGameSeconds(double seconds) {
        while (game_.LineReady()) Take(*game_.NextLine());
        const double until = clock_ + seconds;
        while (clock_ < until) {
            const auto line = game_.NextLine();
            if (!line) return Fail("the game's clock stopped before " + std::to_string(until));
            Take(*line);
        }
        return true;
    }

    // One touch of the scripted player: down at the path's start, along it a few pixels a step,
    // held still as long as it asks, let go, and a moment for the level to settle (a flight
    // into the tray).
    bool Play(const PlannedTouch& touch, double longestSettle = 1.5) {
        const Stroke& path = touch.path;
        if (path.empty()) return Fail("a touch without a path");
        if (!Press(path.front()) || !WaitGameSeconds(0.1)) return false;
        for (size_t i = 1; i < path.size(); ++i) {
            const engine::Vec2 from = path[i - 1], to = path[i];
            const int steps = std::max(1, static_cast<int>(engine::Vec2::Distance(from, to) / 16));
            for (int k = 1; k <= steps; ++k)
                if (!MoveTo(from + (to - from) * (static_cast<float>(k) / steps)) ||
                    !WaitGameSeconds(0.03))
                    return false;
        }
        return WaitGameSeconds(touch.holdSeconds + 0.1) && Release() &&
               WaitGameSeconds(std::min(touch.settleSeconds, longestSettle) + 0.1);
    }

    const std::string& Window() const { return window_; }
    // The game clock as last logged.
    double Clock() const { return clock_; }
    // What went wrong, for the test's message.
    const std::string& Problem() const { return problem_; }

  private:
    struct Pixel {
        long x = -1, y = -1;
        bool operator==(const Pixel&) const = default;
    };
    Pixel PixelOf(engine::Vec2 canvas) const {
        return {std::lround((canvas.x + halfView_) / kCanvasUnitsPerPixel),
                std::lround((960 - canvas.y) / kCanvasUnitsPerPixel)};
    }
    static std::string Coordinates(Pixel p) {
        return std::to_string(p.x) + ' ' + std::to_string(p.y);
    }

    bool Fail(std::string what) {
        problem_ = std::move(what);
        return false;
    }
    bool Send(const std::string& command) {
        if (OnDisplay(display_, "xdotool " + command)) return true;
        return Fail("xdotool " + command + " failed");
    }
    // Reads the game's log until it reports the touch `phase` at the current pixel.
    bool Expect(const std::string& phase) {
        const std::string wanted =
            "Touch " + phase + ' ' +
            std::to_string(pixel_.x * kCanvasUnitsPerPixel - std::lround(halfView_)) + ' ' +
            std::to_string(960 - pixel_.y * kCanvasUnitsPerPixel) + " at ";
        // A touch the game took elsewhere (another place, a window of another size) never
        // comes: give up once the game's clock has run on for a long while without it.
        const double giveUpAt = clock_ + 60;
        for (;;) {
            const auto line = game_.NextLine();
            if (!line || clock_ > giveUpAt)
                return Fail("the game never took \"" + wanted + "...\"");
            Take(*line);
            if (line->rfind(wanted, 0) == 0) return true;
            if (line->rfind("Touch Canceled", 0) == 0) return Fail("the touch was canceled");
        }
    }
    // Keeps the game clock of a traced line.
    void Take(const std::string& line) {
        double t = 0;
        const size_t at = line.rfind(" at ");
        if (line.rfind("Clock ", 0) == 0 && std::sscanf(line.c_str() + 6, "%lf", &t) == 1)
            clock_ = std::max(clock_, t);
        else if (line.rfind("Touch ", 0) == 0 && at != std::string::npos &&
                 std::sscanf(line.c_str() + at + 4, "%lf", &t) == 1)
            clock_ = std::max(clock_, t);
    }

    Child& game_;
    std::string display_;
    float halfView_;
    std::string title_;
    std::string window_;
    Pixel pixel_;
    double clock_ = 0;
    std::string problem_;
};

}  // namespace testing_support
