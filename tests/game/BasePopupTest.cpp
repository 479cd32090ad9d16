// How popups grow in and shrink away around their guard: first on a bare popup in a small world,
// then through every popup of the game and each of its buttons.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "game/PopupRig.h"
#include "menus/DailyPopupControl.h"
#include "menus/HomePanelControl.h"
#include "menus/LuckySpinControl.h"
#include "menus/RatePopupControl.h"
#include "menus/SettingPopupControl.h"
#include "menus/TutorialPanelControl.h"
#include "support/ScreenRig.h"
#include "support/TestWorld.h"
#include "ui/BasePopup.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/NextPopupControl.h"
#include "ui/PopupAnimControl.h"
#include "ui/UIConfig.h"

using engine::Button;
using testing_support::RecordingAudio;
using testing_support::ScreenRig;
using testing_support::TestWorld;

using testing_support::ResetGuards;
using testing_support::TimesOpened;

namespace {

// --- a bare popup ------------------------------------------------------------------------------

// What the test sees of the moments the base reaches; kept outside the popup, which may be gone.
struct Seen {
    // Raised by OnOpened, so it counts finished openings, not calls of OpenAnimated: an opening
    // overtaken by a destroy leaves it as it was.
    int opened = 0;
    // Raised by the action that CloseThen hands over, even if the popup has gone by then, so a
    // late run shows up as a wrong count.
    int then = 0;
    // This and shownAtThen start at true, the opposite of what the guard test expects. If the
    // action never ran, or found no popup to look at, the two EXPECT_FALSE checks fail instead of
    // passing by default.
    bool guardAtThen = true;
    bool shownAtThen = true;
};

// A popup with nothing of its own but its reports to Seen. The using lines make the base's
// opening, closing and tap check callable from the tests, and the OnOpened override records the
// end of an opening before handing on to the base.
class ProbePopup : public BasePopup {
  public:
    // Has to be set before the popup is opened or closed, as OnOpened and the closing action
    // follow it without a null check; Make does so right after adding the component.
    Seen* seen = nullptr;
    using BasePopup::AcceptTap;
    using BasePopup::CloseAnimated;
    using BasePopup::OpenAnimated;
    void CloseThen() {
        // The action captures the Seen pointer and a Ref, not the bare popup, because it may be
        // called after the popup was destroyed. The count is raised first and unconditionally; the
        // popup's own state is read only if the Ref still finds it.
        CloseAnimated([seen = seen, self = engine::Ref<ProbePopup>(this)] {
            ++seen->then;
            if (ProbePopup* popup = self.Get()) {
                seen->guardAtThen = popup->IsAnimRuning;
                seen->shownAtThen = popup->GetNode().ActiveSelf();
            }
        });
    }

  protected:
    void OnOpened() override {
        ++seen->opened;
        BasePopup::OnOpened();
    }
};

// Each test builds its popup with Make, starts it by hand and then moves the world's time on with
// tw.Run, reading the outcome from seen. Since seen belongs to the fixture, it can still be read
// after the popup is destroyed.
class BasePopupTest : public ::testing::Test {
  protected:
    // A popup whose box grows through its Anim, or, with `animated` false, a template that left
    // Anim out.
    void Make(bool animated) {
        engine::Node* node = tw->CreateNode("Probe");
        engine::Node* box = tw->CreateNode("Box", node);
        popup = node->AddComponent<ProbePopup>();
        popup->seen = &seen;
        if (animated) {
            popup->Anim = node->AddComponent<PopupAnimControl>();
            popup->Anim->Box = box;
        }
        // The step comes after the wiring, so whatever runs in this first frame already finds
        // seen, Anim and Box in place.
        tw.Step();
    }

    TestWorld tw;
    engine::LogCapture log;
    ProbePopup* popup = nullptr;
    Seen seen;
};

// Both cases walk the same path. With Anim the checks fall at 0.45 s, just before the half second
// is up, and at 0.55 s, just after it; without Anim the opening and the closing are expected to be
// over before any time has passed.
TEST_F(BasePopupTest, TheGuardCoversTheGrowInAndTheShrinkAndThenComesAfterBoth) {
    struct Case {
        const char* name;
        bool animated;
    };
    for (const Case& c : {Case{"animated", true}, Case{"without Anim", false}}) {
        SCOPED_TRACE(c.name);
        // Just short of the half second the box takes either way; no time at all without Anim.
        const double shortOfTheEnd = c.animated ? 0.45 : 0;
        // Assigned in place, so the counts restart for the second case while the address that Make
        // gives to the popup stays the same.
        seen = {};
        Make(c.animated);
        popup->OpenAnimated();
        EXPECT_EQ(popup->IsAnimRuning, c.animated);
        EXPECT_EQ(popup->AcceptTap(), !c.animated) << "a tap while it grows is dropped";
        tw.Run(shortOfTheEnd);
        EXPECT_EQ(seen.opened, c.animated ? 0 : 1);
        tw.Run(0.1);
        EXPECT_EQ(seen.opened, 1);
        EXPECT_FALSE(popup->IsAnimRuning);
        EXPECT_TRUE(popup->AcceptTap()) << "no sound manager: the tap still counts";

        popup->CloseThen();
        EXPECT_EQ(popup->IsAnimRuning, c.animated);
        EXPECT_EQ(popup->GetNode().ActiveSelf(), c.animated) << "shown while it shrinks";
        tw.Run(shortOfTheEnd);
        EXPECT_EQ(seen.then, c.animated ? 0 : 1);
        tw.Run(0.1);
        EXPECT_EQ(seen.then, 1);
        EXPECT_FALSE(seen.guardAtThen) << "the action runs with the guard down";
        EXPECT_FALSE(seen.shownAtThen) << "and the popup hidden";
        // A further second with nothing asked of the popup: a callback that fired twice would
        // raise one of the counts to 2.
        tw.Run(1);
        EXPECT_EQ(seen.opened, 1);
        EXPECT_EQ(seen.then, 1);
        // Make overwrites the popup pointer in the next round, so the old popup is removed here
        // and a step is run before a new one is built in the same world.
        popup->GetNode().Destroy();
        tw.Step();
    }
}

// Opened again while it shrinks (its button tapped again, say): the shrink that was on its way
// neither hides the popup nor runs its action once the new opening has begun.
TEST_F(BasePopupTest, APopupOpenedAgainWhileItShrinksStaysOpen) {
    // The first opening is over at 0.6 s, when the closing starts. The popup is opened again 0.3 s
    // into that shrink, about 0.2 s before its end, and the last 1.5 s outlast both the old shrink
    // and the new growth. Two openings finish, hence opened is 2, while the closing action is
    // dropped for good.
    Make(true);
    popup->OpenAnimated();
    tw.Run(0.6);
    popup->CloseThen();
    tw.Run(0.3);
    popup->OpenAnimated();
    tw.Run(1.5);
    EXPECT_TRUE(popup->GetNode().ActiveSelf());
    EXPECT_EQ(popup->Anim->Box->LocalScale().x, 1) << "grown in again";
    EXPECT_EQ(seen.then, 0);
    EXPECT_EQ(seen.opened, 2);
    EXPECT_FALSE(popup->IsAnimRuning);
    EXPECT_TRUE(popup->AcceptTap());
}

TEST_F(BasePopupTest, AMissingAnimIsLoggedOnlyByThePopupsThatSaySo) {
    // Without Anim each OpenAnimated call reaches OnOpened, so the two calls give an opened count
    // of 2. Only the second passes a message, and that text is what has to turn up in the log.
    Make(false);
    popup->OpenAnimated();
    EXPECT_EQ(testing_support::Complaints(log, ""), 0);
    popup->OpenAnimated("Probe: no open animation");
    EXPECT_TRUE(log.Has("Probe: no open animation"));
    EXPECT_EQ(seen.opened, 2);
}

TEST_F(BasePopupTest, APopupDestroyedWhileItsBoxMovesRunsNothingOfItLater) {
    struct Case {
        const char* name;
        bool closing;
    };
    // The popup is destroyed 0.2 s into its movement and the world runs on for 1 s, well past the
    // half second at which a leftover callback would be due. The closing case never calls
    // OpenAnimated, so opened stays 0 there too.
    for (const Case& c : {Case{"growing in", false}, Case{"shrinking away", true}}) {
        SCOPED_TRACE(c.name);
        seen = {};
        Make(true);
        if (c.closing) {
            tw.Run(0.6);
            popup->CloseThen();
        } else {
            popup->OpenAnimated();
        }
        tw.Run(0.2);
        popup->GetNode().Destroy();
        tw.Run(1);
        EXPECT_EQ(seen.opened, 0);
        EXPECT_EQ(seen.then, 0);
    }
}

// --- every popup of the game ---------------------------------------------------------------------

// What a press does to the popup: closes it, leaves it open, or (a button with a sound of its
// own, not held back while the box moves) plays no click at all.
enum class Press { Closes, StaysOpen, NoClick };

// One row of the table at the end: the screen and args go to OpenUI, button finds what to tap on
// the opened popup, and press sets the clicks and the visibility the tests expect.
struct PressCase {
    const char* name;
    const char* screen;
    engine::Args args;
    // The button to tap; null: the back key.
    Button* (*button)(BaseUIMenu&);
    Press press;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failure shows the case's name instead of the raw bytes of the struct.
void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.name;
}

// The button field is a template argument, so each instantiation is a plain function that fits
// PressCase::button; ButtonOf<Rate, &Rate::LaterButton> reads LaterButton. The cast is to a
// reference: a screen of another class throws std::bad_cast instead of giving a null button.
template <class P, Button* P::*member>
Button* ButtonOf(BaseUIMenu& popup) {
    return dynamic_cast<P&>(popup).*member;
}

// This button is no field of its own but the first entry of a list. An empty list gives a null
// button, which the click test reports as not wired; that differs from a null function in
// PressCase, which stands for the back key.
Button* TutorialOk(BaseUIMenu& popup) {
    auto& tutorial = dynamic_cast<TutorialPanelControl&>(popup);
    return tutorial.alsoClose.empty() ? nullptr : tutorial.alsoClose[0];
}

// Boots the whole game to its home screen for each case, with the audio recorded so that clicks
// can be counted. The tests compare counts from before and after a press, so clicks made earlier
// don't matter.
class PopupPressTest : public ::testing::TestWithParam<PressCase> {
  protected:
    void SetUp() override {
        ResetGuards();
        // Answers true and opens nothing, so a press that leads to a link does not start a browser
        // on the machine running the tests. TearDown takes it out again, as it is set on Device
        // and not on the rig.
        engine::Device::SetUrlOpener([](const std::string&) { return true; });
        audio = testing_support::RecordAudio(rig);
        rig.Boot();
        rig.ReachHome();
    }
    void TearDown() override {
        engine::Device::SetUrlOpener(nullptr);
        ResetGuards();
    }
    // The back key is followed by a step, so a frame has run before the caller counts clicks. The
    // method shares its name with the enum, yet Press::Closes still works in the tests: lookup
    // before :: passes over functions.
    void Press(BaseUIMenu& popup, const PressCase& c) {
        if (c.button) {
            rig.Tap(c.button(popup));
        } else {
            rig.Input().KeyPressed(engine::Key::Back);
            rig.tw.Step();
        }
    }

    ScreenRig rig{false};
    RecordingAudio* audio = nullptr;
};

// One accepted press, one click: none while the box grows in or shrinks away, and none twice.
TEST_P(PopupPressTest, AnAcceptedPressPlaysExactlyOneClick) {
    const PressCase& c = GetParam();
    BaseUIMenu* popup = rig.Canvas().OpenUI(c.screen, c.args, CanvasManager::kOnTop);
    ASSERT_TRUE(popup);
    if (c.button) {
        ASSERT_TRUE(c.button(*popup)) << "the template wires the button";
    }
    // NoClick buttons are not held back while the box moves, so an early press would already act
    // and spoil the count below. They are pressed just once, after the box has grown in.
    const bool guarded = c.press != Press::NoClick;
    if (guarded) {
        rig.tw.Run(0.3);
        const int before = audio->Clicks();
        Press(*popup, c);
        EXPECT_EQ(audio->Clicks(), before) << "pressed while it grows in";
    }
    rig.tw.Run(0.6);
    // Also proves that the early press did not close the popup; without that the counts below
    // would say nothing.
    ASSERT_TRUE(rig.IsShown(c.screen));

    const int before = audio->Clicks();
    Press(*popup, c);
    const int click = c.press == Press::NoClick ? 0 : 1;
    EXPECT_EQ(audio->Clicks(), before + click);
    if (c.press == Press::Closes) {
        rig.tw.Run(0.25);
        Press(*popup, c);  // while it shrinks away
    }
    // For a closing press this ends 0.85 s after it, past the half second of the shrink, so the
    // popup must be hidden by now. The other two kinds must still be showing.
    rig.tw.Run(0.6);
    EXPECT_EQ(audio->Clicks(), before + click) << "and no more until it has finished";
    EXPECT_EQ(rig.IsShown(c.screen), c.press != Press::Closes);
}

// A popup opened again as it shrinks away from a closing press stays open, and closes again.
TEST_P(PopupPressTest, OpenedAgainWhileItShrinksItStaysOpen) {
    const PressCase& c = GetParam();
    // Rows that do not close their popup have no shrink to interrupt; they return here and count
    // as passed.
    if (c.press != Press::Closes) return;
    BaseUIMenu* popup = rig.Canvas().OpenUI(c.screen, c.args, CanvasManager::kOnTop);
    ASSERT_TRUE(popup);
    rig.tw.Run(0.6);
    Press(*popup, c);
    rig.tw.Run(0.25);
    // The same pointer must come back: the shrinking popup itself is opened again, halfway through
    // its half second, not a second copy of it. The full second that follows covers the rest of
    // the old shrink and the new growth.
    ASSERT_EQ(rig.Canvas().OpenUI(c.screen, c.args, CanvasManager::kOnTop), popup);
    rig.tw.Run(1);
    EXPECT_TRUE(rig.IsShown(c.screen)) << "the earlier close hid it";
    Press(*popup, c);
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown(c.screen)) << "and it closes again";
}

using Rate = RatePopupControl;
using Settings = SettingPopupControl;
using Daily = DailyPopupControl;
using Spin = LuckySpinControl;
using Next = NextPopupControl;

// Each row runs through both tests above. Its name becomes part of the test's name, so it has to
// be unique and made of letters, digits or underscores. A null button function makes a back key
// row, and a new button is covered by adding a row with the Press kind it should show.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PopupPressTest,
    ::testing::Values(
        PressCase{"RateLater",
                  UIConfig::RatePopup,
                  {},
                  ButtonOf<Rate, &Rate::LaterButton>,
                  Press::Closes},
        PressCase{
            "RateRate", UIConfig::RatePopup, {}, ButtonOf<Rate, &Rate::RateButton>, Press::Closes},
        PressCase{"RateClose",
                  UIConfig::RatePopup,
                  {},
                  ButtonOf<Rate, &Rate::CloseButton>,
                  Press::Closes},
        PressCase{"RateBack", UIConfig::RatePopup, {}, nullptr, Press::Closes},
        PressCase{"TutorialClose",
                  UIConfig::TutorialPopup,
                  {0},
                  ButtonOf<TutorialPanelControl, &TutorialPanelControl::CloseButton>,
                  Press::Closes},
        PressCase{"TutorialOk", UIConfig::TutorialPopup, {1}, TutorialOk, Press::Closes},
        PressCase{"TutorialBack", UIConfig::TutorialPopup, {0}, nullptr, Press::Closes},
        PressCase{"SettingsClose",
                  UIConfig::SettingPopup,
                  {0},
                  ButtonOf<Settings, &Settings::CloseButton>,
                  Press::Closes},
        PressCase{"SettingsSound",
                  UIConfig::SettingPopup,
                  {0},
                  ButtonOf<Settings, &Settings::SoundButton>,
                  Press::StaysOpen},
        PressCase{"SettingsMusic",
                  UIConfig::SettingPopup,
                  {0},
                  ButtonOf<Settings, &Settings::MusicButton>,
                  Press::StaysOpen},
        PressCase{"SettingsVibrate",
                  UIConfig::SettingPopup,
                  {0},
                  ButtonOf<Settings, &Settings::VibrateButton>,
                  Press::StaysOpen},
        PressCase{"SettingsMoreGames",
                  UIConfig::SettingPopup,
                  {0},
                  ButtonOf<Settings, &Settings::MoreGameButton>,
                  Press::StaysOpen},
        PressCase{"SettingsRateUs",
                  UIConfig::SettingPopup,
                  {0},
                  ButtonOf<Settings, &Settings::RateUsButton>,
                  Press::StaysOpen},
        PressCase{"SettingsHome",
                  UIConfig::SettingPopup,
                  {1},
                  ButtonOf<Settings, &Settings::HomeButton>,
                  Press::Closes},
        PressCase{"SettingsBack", UIConfig::SettingPopup, {1}, nullptr, Press::Closes},
        PressCase{"DailyClose",
                  UIConfig::DailyPopup,
                  {0},
                  ButtonOf<Daily, &Daily::CloseButton>,
                  Press::Closes},
        PressCase{"DailyClaim",
                  UIConfig::DailyPopup,
                  {0},
                  ButtonOf<Daily, &Daily::ClaimButton>,
                  Press::NoClick},
        PressCase{"DailyBack", UIConfig::DailyPopup, {0}, nullptr, Press::Closes},
        PressCase{"SpinClose",
                  UIConfig::LuckySpinPopup,
                  {0},
                  ButtonOf<Spin, &Spin::CloseButton>,
                  Press::Closes},
        PressCase{"SpinSpin",
                  UIConfig::LuckySpinPopup,
                  {0},
                  ButtonOf<Spin, &Spin::SpinButton>,
                  Press::NoClick},
        PressCase{"SpinBack", UIConfig::LuckySpinPopup, {0}, nullptr, Press::Closes},
        PressCase{
            "NextNext", UIConfig::NextPopup, {1}, ButtonOf<Next, &Next::NextButton>, Press::Closes},
        PressCase{"NextReward",
                  UIConfig::NextPopup,
                  {1},
                  ButtonOf<Next, &Next::RewardButton>,
                  Press::NoClick},
        PressCase{"NextBack", UIConfig::NextPopup, {1}, nullptr, Press::Closes}),
    [](const ::testing::TestParamInfo<PressCase>& param) { return std::string(param.param.name); });

}  // namespace
