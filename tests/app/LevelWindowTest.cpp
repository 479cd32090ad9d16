// Levels played with the mouse in the real window (`lamplit --level N` on a virtual display):
// the touches worked out from each level's own data by the scripted player are pressed, dragged
// and held with the button down; they win a sample erase, draw, move and scan level (find mode:
// each item held under the lens until it flies into the tray), and the progress is saved. And
// the game itself: from the home screen's play button through level 1 to the next-level popup.
// Skipped where Xvfb or xdotool are not installed.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/PrefStore.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/JourneyRig.h"
#include "support/TestWorld.h"
#include "support/X11Display.h"

using namespace testing_support;

namespace {

// Longest a touch waits after its release for the level to settle (a flight into the tray).
constexpr double kLongestSettle = 1.5;

// The level of endless number `number` in the developer frame of a headless world.
BaseLevelControl* OpenHeadless(TestWorld& tw, int number) {
    RegisterGameComponents();
    LoadLevelFrame(*tw, number);
    tw.Step();
    return GameplayControl::Ins ? GameplayControl::Ins->curLevel : nullptr;
}

// The strokes that solve an erase or draw level, from its template, as plain touches.
std::vector<PlannedTouch> StrokesFor(int number, std::string& problem) {
    TestWorld tw;
    std::vector<PlannedTouch> touches;
    BaseLevelControl* level = OpenHeadless(tw, number);
    if (!level) return touches;
    for (Stroke& stroke : SolveFromTemplate(*level)) {
        PlannedTouch touch;
        touch.path = std::move(stroke);
        touches.push_back(std::move(touch));
    }
    if (touches.empty()) problem = "no stroke in the level's data";
    return touches;
}

// Every touch the scripted player needs for a move or scan level, worked out from its template.
std::vector<PlannedTouch> TouchesFor(int number, std::string& problem) {
    TestWorld tw;
    std::vector<PlannedTouch> touches;
    BaseLevelControl* level = OpenHeadless(tw, number);
    if (!level) return touches;
    LevelSolver solver(*tw, *level);
    // A scan item's touch is planned while the items before it still lie in the picture: the
    // solver moves on to the next item by itself.
    for (int i = 0; i < 10; ++i) {
        auto touch = solver.Next();
        if (!touch) break;
        touches.push_back(*touch);
    }
    problem = solver.Problem();
    return touches;
}

// xdotool commands that press at the touch's start, drag along its path a few pixels a frame,
// hold the button still as long as the touch asks, let go and wait for the level to settle.
// The window is 540 x 960: half a canvas unit a pixel, y down.
std::string MouseCommands(const std::string& window, const PlannedTouch& touch) {
    auto at = [&](engine::Vec2 c) {
        std::ostringstream s;
        s << " mousemove --window " << window << ' ' << std::lround((c.x + 540) / 2) << ' '
          << std::lround((960 - c.y) / 2);
        return s.str();
    };
    const Stroke& path = touch.path;
    std::string commands = "xdotool" + at(path.front()) + " sleep 0.2 mousedown 1 sleep 0.1";
    for (size_t i = 1; i < path.size(); ++i) {
        const engine::Vec2 from = path[i - 1], to = path[i];
        const int steps = std::max(1, static_cast<int>(engine::Vec2::Distance(from, to) / 16));
        for (int k = 1; k <= steps; ++k)
            commands += at(from + (to - from) * (static_cast<float>(k) / steps)) + " sleep 0.03";
    }
    std::ostringstream tail;
    tail << " sleep " << touch.holdSeconds + 0.1 << " mouseup 1 sleep "
         << std::min(touch.settleSeconds, kLongestSettle) + 0.1;
    return commands + tail.str();
}

// Plays `touches` on level `level` in a real window on display `x` and checks the win is saved.
void WinInWindow(const VirtualDisplay& x, int level, const std::vector<PlannedTouch>& touches) {
    TempDir dir;
    Child game({LAMPLIT_BINARY, "--level", std::to_string(level), "--data-dir", dir.path.string()},
               {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(game.WaitFor("Window opened")) << game.seen;
    const auto found =
        OnDisplay(x.name, "timeout 20 xdotool search --sync --onlyvisible --name '^Lamplit$'");
    ASSERT_TRUE(found) << level;
    const std::string window = found->substr(0, found->find('\n'));
    for (const PlannedTouch& touch : touches)
        ASSERT_TRUE(OnDisplay(x.name, MouseCommands(window, touch))) << level;
    EXPECT_TRUE(game.WaitFor("Level " + std::to_string(level) + " solved")) << game.seen;
    game.Stop();
    auto prefs = engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName);
    EXPECT_EQ(prefs->GetInt("CurLevel", 0), level + 1) << level;
}

TEST(LevelWindowTest, TheMouseWinsASampleLevelOfEachTouchKind) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";

    struct Case {
        int level;
        const char* kind;
        std::vector<PlannedTouch> (*plan)(int, std::string&);
    };
    for (const Case& c : {Case{7, "erase", StrokesFor}, Case{9, "draw", StrokesFor},
                          Case{6, "move", TouchesFor}, Case{1, "scan, find mode", TouchesFor}}) {
        SCOPED_TRACE(c.kind);
        std::string problem;
        const auto touches = c.plan(c.level, problem);
        ASSERT_FALSE(touches.empty()) << c.level << ": " << problem;
        WinInWindow(x, c.level, touches);
    }
}

// Where the player's mouse goes in the real game, worked out on a headless copy of it: the home
// screen's play button, the touches that win level 1 in the gameplay screen, and the next-level
// popup's next button.
struct GamePlan {
    engine::Vec2 play, next;
    std::vector<PlannedTouch> level1;
    std::string problem;
};
GamePlan PlanTheFirstLevel() {
    GamePlan plan;
    JourneyRig rig;
    rig.Boot();
    rig.ReachHome();
    plan.play = ScreenRig::At(rig.Home().EndlessButton->GetNode());
    rig.Press(rig.Home().EndlessButton);
    rig.Live(0.7);
    if (BaseLevelControl* level = rig.Gameplay().LiveLevel()) {
        LevelSolver solver(*rig.tw, *level);
        for (int i = 0; i < 10; ++i) {
            auto touch = solver.Next();
            if (!touch) break;
            plan.level1.push_back(*touch);
        }
        plan.problem = solver.Problem();
    }
    rig.Canvas().OpenUI(UIConfig::NextPopup, {1});
    rig.Live(0.7);
    if (auto* popup = rig.Screen<NextPopupControl>(UIConfig::NextPopup))
        plan.next = ScreenRig::At(popup->NextButton->GetNode());
    return plan;
}

std::string Click(const std::string& window, engine::Vec2 at) {
    PlannedTouch tap;
    tap.path = {at};
    tap.settleSeconds = 0.2;
    return MouseCommands(window, tap);
}

TEST(LevelWindowTest, TheMousePlaysFromHomeThroughLevelOneToTheNextPopup) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const GamePlan plan = PlanTheFirstLevel();
    ASSERT_FALSE(plan.level1.empty()) << plan.problem;
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";

    TempDir dir;
    Child game({LAMPLIT_BINARY, "--data-dir", dir.path.string()},
               {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(game.WaitFor("Window opened")) << game.seen;
    const auto found =
        OnDisplay(x.name, "timeout 20 xdotool search --sync --onlyvisible --name '^Lamplit$'");
    ASSERT_TRUE(found);
    const std::string window = found->substr(0, found->find('\n'));

    ASSERT_TRUE(game.WaitFor("OpenUI HomePanel")) << game.seen;
    // The first open of a run shows an app-open advert: closed with its button once it may be.
    // Its close button sits at the top right of the canvas.
    const engine::Vec2 adClose{432, 852};
    if (game.seen.find("Displayed app open ad") != std::string::npos) {
        bool closed = false;
        for (int wait = 0; wait < 15 && !closed; ++wait) {
            closed = game.WaitFor("Closed app open ad", 1000);
            if (!closed) OnDisplay(x.name, Click(window, adClose));
        }
        ASSERT_TRUE(closed) << game.seen;
    }
    ASSERT_TRUE(OnDisplay(x.name, "xdotool sleep 0.8") &&
                OnDisplay(x.name, Click(window, plan.play)));
    ASSERT_TRUE(game.WaitFor("OpenUI GameplayPanel")) << game.seen;
    ASSERT_TRUE(OnDisplay(x.name, "xdotool sleep 0.8"));
    for (const PlannedTouch& touch : plan.level1)
        ASSERT_TRUE(OnDisplay(x.name, MouseCommands(window, touch)));
    ASSERT_TRUE(game.WaitFor("OnWinEndless")) << game.seen;
    // An interstitial may come first: its close button sits at the top right once it counts down.
    bool popup = false;
    for (int wait = 0; wait < 15 && !popup; ++wait) {
        popup = game.WaitFor("OpenUI NextPopup", 1000);
        if (!popup) OnDisplay(x.name, Click(window, adClose));
    }
    ASSERT_TRUE(popup) << game.seen;
    ASSERT_TRUE(OnDisplay(x.name, "xdotool sleep 0.8") &&
                OnDisplay(x.name, Click(window, plan.next)));
    EXPECT_TRUE(game.WaitFor("Levels/Level2", 5000)) << "the next button opens level 2";
    game.Stop();
    auto prefs = engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName);
    EXPECT_EQ(prefs->GetInt("CurLevel", 0), 2);
    EXPECT_EQ(prefs->GetInt("CurPlayingLevel", 0), 2);
}

}  // namespace
