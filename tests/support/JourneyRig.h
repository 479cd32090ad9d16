#pragma once
// A player going through the real screens of the game: the wall clock moves with the frames,
// taps land on buttons, levels are won by the touches a player who knows the answer makes.

#include <string>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "menus/HomePanelControl.h"
#include "menus/SettingPopupControl.h"
#include "support/ScreenRig.h"
#include "ui/NextPopupControl.h"

namespace testing_support {

class JourneyRig : public ScreenRig {
  public:
    JourneyRig() : ScreenRig(false) {}

    DynamicDataControl& Data() { return *DynamicDataControl::Ins; }
    GameplayControl& Gameplay() { return *GameplayControl::Ins; }
    HomePanelControl& Home() { return *Screen<HomePanelControl>(UIConfig::HomePanel); }
    std::string Total() { return std::to_string(Data().totalLevelNum); }

    // Frames for `seconds` with the wall clock moving along, as it does for a player.
    void Live(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) Frame();
    }
    // Frames until `done`, at most `seconds`; whether it came true.
    template <class F>
    bool LiveUntil(F done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // A tap on a button, and a moment for its answer.
    void Press(const engine::Component* c) {
        Tap(c);
        Live(0.05);
    }
    // Plays the current level to its win.
    void WinCurrentLevel() {
        BaseLevelControl* level = Gameplay().LiveLevel();
        ASSERT_TRUE(level);
        LevelSolver solver(*tw, *level);
        ScriptedPlayer player(tw);
        for (int touch = 0; touch < 20 && !Gameplay().IsWin; ++touch) {
            auto next = solver.Next();
            ASSERT_TRUE(next) << "level " << Gameplay().curLevelIndex << ": " << solver.Problem();
            player.Play(*next);
        }
        ASSERT_TRUE(Gameplay().IsWin) << "level " << Gameplay().curLevelIndex;
    }
    // After a win: the celebration, the interstitial step (an advert closes by itself in
    // tests) and the next-level popup.
    NextPopupControl* WaitForNextPopup() {
        EXPECT_TRUE(LiveUntil([&] { return IsShown(UIConfig::NextPopup); }, 10))
            << "the next-level popup after the win";
        return Screen<NextPopupControl>(UIConfig::NextPopup);
    }
    // The popup's next button once it has grown in; the next level is open after it.
    void PressNext() {
        NextPopupControl* next = WaitForNextPopup();
        ASSERT_TRUE(next);
        Live(0.6);
        const int before = Gameplay().curLevelIndex;
        Press(next->NextButton);
        Live(0.6);
        EXPECT_EQ(Gameplay().curLevelIndex, before + 1);
    }
    // From a gameplay screen through its settings popup's home button.
    void GoHome(const engine::Component* settingButton) {
        Press(settingButton);
        Live(0.6);
        auto* settings = Screen<SettingPopupControl>(UIConfig::SettingPopup);
        ASSERT_TRUE(settings);
        Press(settings->HomeButton);
        Live(0.7);
        ASSERT_TRUE(IsShown(UIConfig::HomePanel));
    }

  private:
    void Frame() {
        tw.clock.Advance(kFrame);
        tw.Step();
    }
};

}  // namespace testing_support
