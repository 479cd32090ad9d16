// A level played with the mouse in the real window (`lamplit --level N` on a virtual display):
// the stroke worked out from the level's own data, dragged with the button held, wins an erase
// and a draw level and the progress is saved. Skipped where Xvfb or xdotool are not installed.

#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameApp.h"
#include "app/GameComponents.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Resources.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/TestWorld.h"
#include "support/X11Display.h"

using namespace testing_support;

namespace {

// The strokes that solve endless level `number`, from its template, in canvas units.
std::vector<Stroke> StrokesFor(int number) {
    TestWorld tw;
    RegisterGameComponents();
    LoadLevelFrame(*tw, number);
    tw.Step();
    return GameplayControl::Ins && GameplayControl::Ins->curLevel
               ? SolveFromTemplate(*GameplayControl::Ins->curLevel)
               : std::vector<Stroke>{};
}

// xdotool commands that press at the stroke's start, drag along it a few pixels a frame and
// let go. The window is 540 x 960: half a canvas unit a pixel, y down.
std::string DragCommands(const std::string& window, const Stroke& stroke) {
    auto at = [&](engine::Vec2 c) {
        std::ostringstream s;
        s << " mousemove --window " << window << ' ' << std::lround((c.x + 540) / 2) << ' '
          << std::lround((960 - c.y) / 2);
        return s.str();
    };
    std::string commands = "xdotool" + at(stroke.front()) + " sleep 0.2 mousedown 1 sleep 0.1";
    for (size_t i = 1; i < stroke.size(); ++i) {
        const engine::Vec2 from = stroke[i - 1], to = stroke[i];
        const int steps = std::max(1, static_cast<int>(engine::Vec2::Distance(from, to) / 16));
        for (int k = 1; k <= steps; ++k)
            commands += at(from + (to - from) * (static_cast<float>(k) / steps)) + " sleep 0.03";
    }
    return commands + " sleep 0.1 mouseup 1";
}

TEST(LevelWindowTest, AMouseStrokeWinsASampleEraseAndDrawLevel) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";

    for (const int level : {7, 9}) {  // an erase level, a draw level
        const auto strokes = StrokesFor(level);
        ASSERT_EQ(strokes.size(), 1u) << level;
        TempDir dir;
        Child game(
            {LAMPLIT_BINARY, "--level", std::to_string(level), "--data-dir", dir.path.string()},
            {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(game.WaitFor("Window opened")) << game.seen;
        const auto found =
            OnDisplay(x.name, "timeout 20 xdotool search --sync --onlyvisible --name '^Lamplit$'");
        ASSERT_TRUE(found) << level;
        const std::string window = found->substr(0, found->find('\n'));

        ASSERT_TRUE(OnDisplay(x.name, DragCommands(window, strokes[0]))) << level;
        EXPECT_TRUE(game.WaitFor("Level " + std::to_string(level) + " solved")) << game.seen;
        game.Stop();
        auto prefs = engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName);
        EXPECT_EQ(prefs->GetInt("CurLevel", 0), level + 1) << level;
    }
}

}  // namespace
