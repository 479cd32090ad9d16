// Level 7 rubbed with the mouse in the real window (`lamplit --level 7` on a virtual display):
// rubbed in two strokes, each short of some checkpoints, the curtain comes back as it was; one
// stroke through every checkpoint wins. The test moves on only when the game has logged each
// step (the touch-down, every checkpoint counted, the failure answered, the picture faded back),
// never after a fixed pause. Skipped where Xvfb, xdotool or ImageMagick's import are missing.

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/PixelImage.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/TestWorld.h"
#include "support/X11Display.h"

using namespace testing_support;

namespace {

constexpr int kLevel = 7;

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Reads the game's log until `what` has been written `count` times in all.
// A generous deadline: a loaded machine (a sanitizer build, tests side by side) is slow to draw.
bool WaitForCount(Child& game, const std::string& what, size_t count, int deadlineMs = 60000) {
    while (Occurrences(game.seen, what) < count) {
        pollfd p{game.out, POLLIN, 0};
        if (poll(&p, 1, deadlineMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(game.out, buffer, sizeof buffer);
        if (n <= 0) return false;
        game.seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Whether a window picture shows a frame at all (a window not drawn yet is one flat colour).
bool Drawn(const engine::PixelImage& image) {
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height; y += 37)
        for (int x = 0; x < image.width; x += 23) {
            const uint8_t* p = image.At(x, y);
            colours.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        }
    return colours.size() > 8;
}

// An xdotool step that puts the mouse on canvas point `c`. The window is 540 x 960: half a
// canvas unit a pixel, y down.
std::string MouseAt(const std::string& window, engine::Vec2 c) {
    std::ostringstream s;
    s << " mousemove --window " << window << ' ' << std::lround((c.x + 540) / 2) << ' '
      << std::lround((960 - c.y) / 2);
    return s.str();
}

class EraseWindow {
  public:
    EraseWindow(const VirtualDisplay& x, const std::string& dataDir)
        : x_(x),
          game_({LAMPLIT_BINARY, "--level", std::to_string(kLevel), "--data-dir", dataDir},
                {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}) {}

    bool Start() {
        if (!game_.WaitFor("Window opened", 60000) || !game_.WaitFor("LevelType Erase", 60000))
            return false;
        const auto found =
            OnDisplay(x_.name, "timeout 20 xdotool search --sync --onlyvisible --name '^Lamplit$'");
        if (!found) return false;
        window_ = found->substr(0, found->find('\n'));
        return true;
    }

    // Presses at the first point and drags through the others, waiting at each checkpoint (the
    // points are the checkpoints) until the game has counted it; lets go.
    ::testing::AssertionResult Rub(const Stroke& checkpoints) {
        if (!Do("xdotool" + MouseAt(window_, checkpoints.front()) + " mousedown 1"))
            return ::testing::AssertionFailure() << "no mouse";
        if (!WaitForCount(game_, "NumColliderHit", ++downs_))
            return ::testing::AssertionFailure() << "the press was not taken\n" << game_.seen;
        if (!WaitForCount(game_, "NumPointPass", ++passes_))
            return ::testing::AssertionFailure() << "the first checkpoint was not counted";
        for (size_t i = 1; i < checkpoints.size(); ++i) {
            const engine::Vec2 from = checkpoints[i - 1], to = checkpoints[i];
            const int steps = std::max(1, static_cast<int>(engine::Vec2::Distance(from, to) / 12));
            std::string moves = "xdotool";
            for (int k = 1; k <= steps; ++k)
                moves += MouseAt(window_, from + (to - from) * (static_cast<float>(k) / steps));
            if (!Do(moves)) return ::testing::AssertionFailure() << "no mouse";
            if (!WaitForCount(game_, "NumPointPass", ++passes_))
                return ::testing::AssertionFailure()
                       << "checkpoint " << i + 1 << " was not counted\n"
                       << game_.seen;
        }
        if (!Do("xdotool mouseup 1")) return ::testing::AssertionFailure() << "no mouse";
        if (!WaitForCount(game_, "ResumeTutorial", ++releases_))
            return ::testing::AssertionFailure() << "the release was not taken";
        return ::testing::AssertionSuccess();
    }

    bool FailureAnswered() {
        return WaitForCount(game_, "VibrateHere", ++failures_) &&
               WaitForCount(game_, "faded back to the kept picture", failures_);
    }
    bool Won() { return game_.WaitFor("Level " + std::to_string(kLevel) + " solved", 60000); }

    std::optional<engine::PixelImage> Shot(const std::string& path) {
        if (!OnDisplay(x_.name, "import -window " + window_ + " '" + path + "'")) return {};
        return engine::PixelImage::LoadPng(path);
    }
    const std::string& Log() const { return game_.seen; }
    void Stop() { game_.Stop(); }

  private:
    bool Do(const std::string& commands) { return OnDisplay(x_.name, commands).has_value(); }

    const VirtualDisplay& x_;
    Child game_;
    std::string window_;
    size_t downs_ = 0, passes_ = 0, releases_ = 0, failures_ = 0;
};

TEST(EraseWindowTest, RubbedInTwoStrokesTheCurtainComesBackAndOneStrokeWins) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";

    // The level's checkpoints, in their order, from its template.
    Stroke checkpoints;
    {
        TestWorld tw;
        RegisterGameComponents();
        LoadLevelFrame(*tw, kLevel);
        tw.Step();
        ASSERT_TRUE(GameplayControl::Ins && GameplayControl::Ins->curLevel);
        const auto strokes = SolveFromTemplate(*GameplayControl::Ins->curLevel);
        ASSERT_EQ(strokes.size(), 1u);
        checkpoints = strokes.front();
    }
    ASSERT_GE(checkpoints.size(), 3u);
    const size_t half = checkpoints.size() / 2;
    const Stroke first(checkpoints.begin(), checkpoints.begin() + static_cast<ptrdiff_t>(half));
    const Stroke second(checkpoints.begin() + static_cast<ptrdiff_t>(half), checkpoints.end());

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    TempDir dir;
    EraseWindow game(x, dir.path.string());
    ASSERT_TRUE(game.Start()) << game.Log();
    const std::string shot = (dir.path / "window.png").string();
    // The level as it stands untouched: once two pictures of the window running agree (the first
    // frames may not be on the screen yet).
    std::optional<engine::PixelImage> before = game.Shot(shot);
    ASSERT_TRUE(before);
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto again = game.Shot(shot);
        ASSERT_TRUE(again);
        const bool settled = again->width == before->width && again->height == before->height &&
                             Drawn(*again) &&
                             engine::Compare(*before, *again, 24, 1).differingShare < 0.0005;
        before = std::move(again);
        if (settled) break;
    }

    ASSERT_TRUE(game.Rub(first));
    ASSERT_TRUE(game.FailureAnswered()) << game.Log();
    ASSERT_TRUE(game.Rub(second));
    ASSERT_TRUE(game.FailureAnswered()) << game.Log();
    // The frame after the fade may be a moment from the screen: look a few times.
    double differing = 1;
    for (int attempt = 0; attempt < 100 && differing > 0.002; ++attempt) {
        const auto after = game.Shot(shot);
        ASSERT_TRUE(after);
        ASSERT_EQ(after->width, before->width);
        ASSERT_EQ(after->height, before->height);
        differing = engine::Compare(*before, *after, 24, 1).differingShare;
    }
    if (differing >= 0.002) {
        before->SavePng("erase-window.before.png");
        if (auto after = game.Shot(shot)) after->SavePng("erase-window.after.png");
    }
    EXPECT_LT(differing, 0.002) << "the curtain is back as it was; pictures in "
                                   "erase-window.before.png and erase-window.after.png";
    EXPECT_EQ(Occurrences(game.Log(), "solved"), 0u);

    ASSERT_TRUE(game.Rub(checkpoints));
    EXPECT_TRUE(game.Won()) << game.Log();
    game.Stop();
    auto prefs = engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName);
    EXPECT_EQ(prefs->GetInt("CurLevel", 0), kLevel + 1);
}

}  // namespace
