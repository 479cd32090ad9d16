// The level editor in a real window (`lamplit --edit 7` on a virtual display, on a copy of the
// assets): the curtain of level 7 dragged aside with the mouse, the level saved, played to a win
// with the mouse, and back in the editor. Every step waits for the game to log that it took it,
// never for a fixed time. Skipped where Xvfb or xdotool are missing.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "editor/LevelEditor.h"
#include "gameplay/GameplayControl.h"
#include "support/TestWorld.h"
#include "support/TextFiles.h"
#include "support/WindowDriver.h"
#include "support/X11Display.h"

using namespace testing_support;

namespace {

TEST(EditorWindowTest, Level7CurtainDraggedSavedPlayedToAWinAndBackInTheEditor) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";

    // The way through the checkpoints, where the game shows the level (the editor shows it in
    // the same place).
    Stroke checkpoints;
    {
        TestWorld tw;
        RegisterGameComponents();
        LoadLevelFrame(*tw, 7);
        tw.Step();
        ASSERT_TRUE(GameplayControl::Ins && GameplayControl::Ins->curLevel);
        const auto strokes = SolveFromTemplate(*GameplayControl::Ins->curLevel);
        ASSERT_EQ(strokes.size(), 1u);
        checkpoints = strokes.front();
    }

    TempDir dir;
    const auto assets = dir.path / "assets";
    std::filesystem::copy(LAMPLIT_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
    const auto level = assets / "Levels" / "Level7.json";
    const std::string before = ReadFile(level);

    // Wide enough for the editor's window at its own size, two canvas units a pixel.
    VirtualDisplay x("1800x1100x24");
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    Child game({LAMPLIT_BINARY, "--edit", "7", "--assets", assets.string(), "--data-dir",
                (dir.path / "data").string(), "--trace-input"},
               {"DISPLAY=" + x.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    WindowDriver mouse(game, x.name, editor::kEditorViewWidth, "Lamplit level editor");
    ASSERT_TRUE(mouse.FindWindow()) << mouse.Problem() << "\n" << game.seen;
    ASSERT_TRUE(game.WaitFor("Editor: editing", 60000)) << game.seen;
    ASSERT_NE(game.seen.find("Window opened: 1620x960"), std::string::npos) << game.seen;

    // The curtain's cloth (level point 260, 75; the level area is 10 units below the middle):
    // pressed below its checkpoints and dragged 40 units to the left.
    const engine::Vec2 cloth{260, 65 - 150};
    ASSERT_TRUE(mouse.Press(cloth)) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("Editor: Selected Mask/Base/Cloth", 60000)) << game.seen;
    for (int k = 1; k <= 4; ++k)
        ASSERT_TRUE(mouse.MoveTo(cloth - engine::Vec2{10.0f * k, 0})) << mouse.Problem();
    ASSERT_TRUE(mouse.Release()) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("Editor: Changed Mask/Base/Cloth", 60000)) << game.seen;

    // Save, then play (the two buttons above the level: Save at the right, Play at the left).
    ASSERT_TRUE(mouse.Tap({390, 908})) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("Editor: Saved Level7.json", 60000)) << game.seen;
    ASSERT_TRUE(mouse.Tap({-390, 908})) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("LevelType Erase", 60000)) << game.seen;

    // One stroke through every checkpoint, as a player rubs it.
    PlannedTouch rub;
    rub.path = checkpoints;
    ASSERT_TRUE(mouse.Play(rub)) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("Editor: Won!", 60000)) << game.seen;

    // Stop: back in the editor, the level as it was saved.
    ASSERT_TRUE(mouse.Tap({-390, 908})) << mouse.Problem();
    ASSERT_TRUE(game.WaitFor("Editor: Back to editing", 60000)) << game.seen;
    game.Stop();

    const std::string after = ReadFile(level);
    const std::string was = "{\"name\": \"Cloth\", \"rect\": {\"anchoredPosition\": [260, 75]";
    const size_t at = before.find(was);
    ASSERT_NE(at, std::string::npos);
    std::string expected = before;
    expected.replace(at, was.size(),
                     "{\"name\": \"Cloth\", \"rect\": {\"anchoredPosition\": [220, 75]");
    EXPECT_EQ(after, expected);
}

}  // namespace
