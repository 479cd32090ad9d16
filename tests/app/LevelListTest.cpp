// The developer frame walks a list of levels: next and previous go along the list, not along
// every level, and stop at its ends.
#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "gameplay/GameplayControl.h"
#include "support/TestWorld.h"

namespace {

TEST(LevelListTest, NextAndPreviousWalkTheList) {
    testing_support::TestWorld tw;
    RegisterGameComponents();
    ASSERT_TRUE(LoadLevelFrame(*tw, {4, 9, 2}, GameplayType::Endless, false));
    tw.Step();
    DevLevelFrame* frame = FindLevelFrame(*tw);
    ASSERT_TRUE(frame && frame->NextButton && frame->PrevButton);
    auto press = [&](engine::Button* button) {
        const engine::Vec2 at =
            button->GetNode().WorldPosition().xy() * engine::kCanvasUnitsPerWorldUnit;
        tw->Service<engine::Input>().PointerDown(0, at);
        tw.Step();
        tw->Service<engine::Input>().PointerUp(0, at);
        tw.Step();
        return GameplayControl::Ins->curLevelIndex;
    };
    EXPECT_EQ(GameplayControl::Ins->curLevelIndex, 4);
    EXPECT_EQ(press(frame->NextButton), 9);
    EXPECT_EQ(press(frame->NextButton), 2);
    EXPECT_EQ(press(frame->NextButton), 2);  // the end of the list
    EXPECT_EQ(press(frame->PrevButton), 9);
    EXPECT_EQ(press(frame->PrevButton), 4);
    EXPECT_EQ(press(frame->PrevButton), 4);
}

}  // namespace
