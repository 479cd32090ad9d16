// Levels played with the mouse in the real window (`lamplit --level N` on a virtual display):
// the touches worked out from each level's own data by the scripted player are pressed, dragged
// and held with the button down; they win a sample erase, draw, move and scan level (find mode:
// each item held under the lens until it flies into the tray), and the progress is saved. And
// the game itself: from the home screen's play button through level 1 to the next-level popup.
// Skipped where Xvfb or xdotool are not installed.

#include <algorithm>
#include <cmath>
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
#include "support/WindowDriver.h"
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

// Plays `touches` on level `level` in a real window on display `x` and checks the win is saved.
void WinInWindow(const VirtualDisplay& x, int level, const std::vector<PlannedTouch>& touches) {
    TempDir dir;
    Child game({LAMPLIT_BINARY, "--level", std::to_string(level), "--data-dir", dir.path.string(),
                "--trace-input"},
               {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    WindowDriver mouse(game, x.name);
    ASSERT_TRUE(mouse.FindWindow()) << level << ": " << mouse.Problem() << "\n" << game.seen;
    for (const PlannedTouch& touch : touches)
        ASSERT_TRUE(mouse.Play(touch, kLongestSettle)) << level << ": " << mouse.Problem();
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

// Taps `at` now and then until `text` shows in the game's log (an advert's close button, which
// answers only once its countdown is over); whether it did within `gameSeconds` of game time.
bool TapUntil(WindowDriver& mouse, Child& game, engine::Vec2 at, const std::string& text,
              double gameSeconds) {
    for (double waited = 0; waited < gameSeconds; waited += 0.5) {
        if (game.seen.find(text) != std::string::npos) return true;
        if (!mouse.Tap(at) || !mouse.WaitGameSeconds(0.5)) return false;
    }
    return game.seen.find(text) != std::string::npos;
}

TEST(LevelWindowTest, TheMousePlaysFromHomeThroughLevelOneToTheNextPopup) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const GamePlan plan = PlanTheFirstLevel();
    ASSERT_FALSE(plan.level1.empty()) << plan.problem;
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";

    TempDir dir;
    Child game({LAMPLIT_BINARY, "--data-dir", dir.path.string(), "--trace-input"},
               {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    WindowDriver mouse(game, x.name);
    ASSERT_TRUE(mouse.FindWindow()) << mouse.Problem() << "\n" << game.seen;

    ASSERT_TRUE(game.WaitFor("OpenUI HomePanel")) << game.seen;
    // The first open of a run shows an app-open advert: closed with its button once it may be.
    // Its close button sits at the top right of the canvas.
    const engine::Vec2 adClose{432, 852};
    ASSERT_TRUE(mouse.WaitGameSeconds(0.2)) << mouse.Problem();
    if (game.seen.find("Displayed app open ad") != std::string::npos) {
        ASSERT_TRUE(TapUntil(mouse, game, adClose, "Closed app open ad", 15))
            << mouse.Problem() << "\n"
            << game.seen;
    }
    ASSERT_TRUE(mouse.WaitGameSeconds(0.8) && mouse.Tap(plan.play)) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("OpenUI GameplayPanel")) << game.seen;
    ASSERT_TRUE(mouse.WaitGameSeconds(0.8)) << mouse.Problem();
    for (const PlannedTouch& touch : plan.level1) ASSERT_TRUE(mouse.Play(touch)) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("OnWinEndless")) << game.seen;
    // An interstitial may come first: its close button sits at the top right once it counts down.
    ASSERT_TRUE(TapUntil(mouse, game, adClose, "OpenUI NextPopup", 15)) << mouse.Problem() << "\n"
                                                                        << game.seen;
    ASSERT_TRUE(mouse.WaitGameSeconds(0.8) && mouse.Tap(plan.next)) << mouse.Problem();
    EXPECT_TRUE(game.WaitFor("Levels/Level2", 5000)) << "the next button opens level 2";
    game.Stop();
    auto prefs = engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName);
    EXPECT_EQ(prefs->GetInt("CurLevel", 0), 2);
    EXPECT_EQ(prefs->GetInt("CurPlayingLevel", 0), 2);
}

}  // namespace
