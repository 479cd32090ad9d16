// The shipped erase and draw levels, played in the developer frame by strokes worked out from
// each level's own data: every one must be winnable, and its pictures must switch as it says.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/input/Input.h"
#include "engine/render/Offscreen.h"
#include "engine/scene/Resources.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using testing_support::Stroke;
using testing_support::TestWorld;

namespace {

class SampleLevel {
  public:
    explicit SampleLevel(int level) {
        RegisterGameComponents();
        LoadLevelFrame(*tw, level);
        tw.Step();
        GameplayControl::Ins->Win += [this] { ++wins; };
    }
    BaseLevelControl* Level() { return GameplayControl::Ins->curLevel; }
    engine::Input& Input() { return tw->Service<engine::Input>(); }

    // Touches along the stroke in frames of at most 16 canvas units.
    void Play(const Stroke& stroke, bool release = true) {
        Input().PointerDown(0, stroke.front());
        tw.Step();
        for (size_t i = 1; i < stroke.size(); ++i) {
            const engine::Vec2 from = stroke[i - 1], to = stroke[i];
            const int steps =
                std::max(1, static_cast<int>(std::ceil(engine::Vec2::Distance(from, to) / 16)));
            for (int k = 1; k <= steps; ++k) {
                Input().PointerMove(0, from + (to - from) * (static_cast<float>(k) / steps));
                tw.Step();
            }
        }
        if (!release) return;
        Input().PointerUp(0, stroke.back());
        tw.Step();
    }

    TestWorld tw;
    int wins = 0;
};

TEST(SampleLevelsTest, EveryEraseAndDrawLevelIsWonFromItsOwnData) {
    for (int number : {2, 3, 5, 7, 9}) {
        SampleLevel play(number);
        BaseLevelControl* level = play.Level();
        ASSERT_NE(level, nullptr) << "level " << number << " does not load";
        EXPECT_FALSE(level->levelComment.empty()) << number;
        const auto strokes = testing_support::SolveFromTemplate(*level);
        ASSERT_FALSE(strokes.empty()) << "level " << number << " gives no way to solve it";
        for (size_t i = 0; i < strokes.size(); ++i) {
            ASSERT_GE(strokes[i].size(), 2u) << number;
            EXPECT_EQ(play.wins, 0) << "level " << number << " won before stroke " << i;
            play.Play(strokes[i]);
        }
        EXPECT_EQ(play.wins, 1) << "level " << number << " is not won by its own checkpoints or "
                                << "hint line";
        EXPECT_EQ(GameplayControl::Ins->curLevelIndex, number);
    }
}

TEST(SampleLevelsTest, AStrokeOfTheErasePictureRubsItAwayAlongTheWay) {
    SampleLevel play(2);
    const auto strokes = testing_support::SolveFromTemplate(*play.Level());
    ASSERT_EQ(strokes.size(), 1u);
    const Stroke& stroke = strokes[0];
    ASSERT_GE(stroke.size(), 2u);
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    const engine::PixelImage before = testing_support::RenderFrame(*play.tw, out);

    // Half the stroke, the finger still down.
    const size_t half = (stroke.size() + 1) / 2;
    play.Play(Stroke(stroke.begin(), stroke.begin() + static_cast<ptrdiff_t>(half)), false);
    const engine::PixelImage during = testing_support::RenderFrame(*play.tw, out);
    if (std::getenv("LAMPLIT_UPDATE_REFERENCES"))
        during.SavePng(LAMPLIT_DOCS_DIR "/erase-stroke.png");

    // Where the eraser has been the picture changed, and only around there.
    const engine::Vec2 rubbed = stroke[0];
    EXPECT_NE(testing_support::PixelAt(before, rubbed), testing_support::PixelAt(during, rubbed));
    const auto diff = engine::Compare(before, during, 24, 1);
    EXPECT_GT(diff.differingShare, 0.002);
    EXPECT_LT(diff.differingShare, 0.15);
}

}  // namespace
