// The settings, rate and tutorial popups in the whole game.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SoundManager.h"
#include "common/StaticClass.h"
#include "engine/audio/AudioMixer.h"
#include "engine/platform/Device.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "game/PopupRig.h"
#include "gameplay/GameplayControl.h"
#include "menus/HomePanelControl.h"
#include "menus/RatePopupControl.h"
#include "menus/SettingPopupControl.h"
#include "menus/TutorialPanelControl.h"
#include "support/ScreenRig.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

using engine::Button;
using testing_support::RecordingAudio;
using testing_support::ScreenRig;

using testing_support::ResetGuards;
using testing_support::TimesOpened;

namespace {

// Boots the whole game for each test and records what leaves it: web addresses in `opened`, sound
// events through `audio`. A test that needs stored preferences writes them before Start(), since
// the game reads them as it comes up.
class PopupTest : public ::testing::Test {
  protected:
    // The recorder is attached before Start(), so sounds that begin during boot, the music among
    // them, are in its events too. The opener answers true, which tells the game that the address
    // was opened.
    void SetUp() override {
        ResetGuards();
        engine::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        audio = testing_support::RecordAudio(rig);
    }
    // The opener is static and its lambda holds this fixture's address, so it has to go before the
    // fixture does.
    void TearDown() override {
        engine::Device::SetUrlOpener(nullptr);
        ResetGuards();
    }
    // A failed assertion here returns from Start() only; the calling test still runs on.
    void Start() {
        rig.Boot();
        rig.ReachHome();
        ASSERT_TRUE(rig.IsShown("HomePanel"));
    }
    // Gives null both when nothing opened and when the screen is of another type. No time passes,
    // so the popup is still growing when this returns and ignores taps until the caller runs the
    // clock.
    template <class T>
    T* Open(const char* name, engine::Args args = {}) {
        auto* popup = dynamic_cast<T*>(rig.Canvas().OpenUI(name, args, CanvasManager::kOnTop));
        EXPECT_TRUE(popup) << name;
        return popup;
    }
    // `from` ends up in the popup's currentGameplayScene: 0 is the home screen and 2 the find-item
    // screen. Tests of the growing phase call Open() themselves, because this one waits until the
    // buttons answer.
    SettingPopupControl* Settings(int from) {
        auto* popup = Open<SettingPopupControl>("SettingPopup", {from});
        rig.tw.Run(0.6);  // grown in
        return popup;
    }
    int Clicks() const { return audio->Clicks(); }
    // The fallback text makes a missing image fail the comparison readably instead of crashing on
    // a null pointer.
    static std::string Picture(const Button* button) {
        auto* image = dynamic_cast<const engine::Image*>(button->targetGraphic);
        return image ? image->Sprite() : "(no image)";
    }
    // The default of -1 tells a switch that was never stored from one stored as off, which is 0.
    int Pref(const char* key) { return rig.tw->Prefs().GetInt(key, -1); }
    // The gameplay controller's rate offer after a win on `level`, two seconds later.
    void WinLevel(int level) {
        // IsWin is put back to false before each win, so several wins in one test all start from
        // the same state.
        GameplayControl::Ins->curLevelIndex = level;
        GameplayControl::Ins->IsWin = false;
        GameplayControl::Ins->OnWin();
        // Just past the two seconds, so an offered popup is open but still growing; callers run
        // another 0.6 before they tap it.
        rig.tw.Run(2.1);
    }

    ScreenRig rig{false};
    // Not owned by the fixture. It must be fetched again after rig.UsePrefs().
    RecordingAudio* audio = nullptr;
    std::vector<std::string> opened;
};

// With a home button to make room for, the two links move up to -45.8 and shrink to 0.87; without
// it they sit at -78.6 in full size. Screen 7 is unknown and gets the layout without the button,
// plus a log entry.
TEST_F(PopupTest, SettingsBottomRowDependsOnWhereItWasOpened) {
    struct Case {
        int from;
        bool home;
        float y, scale;
    };
    // Reused popup: each opening lays the row out again, whatever the one before did.
    const Case cases[] = {
        {1, true, -45.8f, 0.87f}, {0, false, -78.6f, 1}, {2, true, -45.8f, 0.87f},
        {0, false, -78.6f, 1},    {7, false, -78.6f, 1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SettingPopupControl* popup = Settings(c.from);
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->HomeButton->GetNode().ActiveInTree(), c.home);
        for (Button* link : {popup->MoreGameButton, popup->RateUsButton}) {
            EXPECT_FLOAT_EQ(link->GetNode().AnchoredPosition().y, c.y);
            EXPECT_EQ(link->GetNode().LocalScale(), (engine::Vec3{c.scale, c.scale, c.scale}));
        }
        // Only height and scale depend on the opener; the horizontal places are the same in both
        // layouts.
        EXPECT_FLOAT_EQ(popup->MoreGameButton->GetNode().AnchoredPosition().x, -93);
        EXPECT_FLOAT_EQ(popup->RateUsButton->GetNode().AnchoredPosition().x, 85.1f);
        // The popup has to finish shrinking before the next round, or that round would open it in
        // the middle of its closing.
        rig.Tap(popup->CloseButton);
        rig.tw.Run(0.6);
        EXPECT_FALSE(rig.IsShown("SettingPopup"));
    }
    EXPECT_TRUE(rig.log.HasContaining("unknown screen 7"));
}

TEST_F(PopupTest, SettingsFromTheHomeScreensButtonHasNoWayHome) {
    Start();
    // Goes through the real button, not Settings(), so it also checks that the home screen passes
    // 0 itself. The layout is done on opening, so no time needs to run before it is read.
    rig.Tap(rig.Screen<HomePanelControl>("HomePanel")->SettingButton);
    auto* popup = rig.Screen<SettingPopupControl>("SettingPopup");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->currentGameplayScene, 0);
    EXPECT_FALSE(popup->HomeButton->GetNode().ActiveInTree());
}

TEST_F(PopupTest, SwitchesAreStoredAndTheirPicturesFollow) {
    // Pointers to members let one loop drive all three switches. In each sprite list index 0 is
    // the off picture and index 1 the on picture.
    struct Case {
        const char* key;
        Button* SettingPopupControl::*button;
        std::vector<std::string> SettingPopupControl::*sprites;
    };
    const Case cases[] = {
        {"IsSFXOn", &SettingPopupControl::SoundButton, &SettingPopupControl::SoundSprites},
        {"IsMusicOn", &SettingPopupControl::MusicButton, &SettingPopupControl::MusicSprites},
        {"VibrateOn", &SettingPopupControl::VibrateButton, &SettingPopupControl::VibrateSprites},
    };
    Start();
    SettingPopupControl* popup = Settings(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Button* button = popup->*c.button;
        const auto& sprites = popup->*c.sprites;
        ASSERT_EQ(sprites.size(), 2u);
        // With two equal pictures the checks below could not tell on from off.
        ASSERT_NE(sprites[0], sprites[1]);
        EXPECT_EQ(Picture(button), sprites[1]) << "everything is on in a new game";
        // Two taps must add exactly two clicks. For the sound switch the second click starts while
        // effects are off, and it still counts because a silent voice is started all the same.
        const int clicks = Clicks();
        rig.Tap(button);
        EXPECT_EQ(Pref(c.key), 0);
        EXPECT_EQ(Picture(button), sprites[0]);
        rig.Tap(button);
        EXPECT_EQ(Pref(c.key), 1);
        EXPECT_EQ(Picture(button), sprites[1]);
        EXPECT_EQ(Clicks(), clicks + 2);
    }
    EXPECT_TRUE(rig.IsShown("SettingPopup")) << "the switches leave it open";
}

// The sound row's speaker says the switch's state, as the switch does: struck through when off.
TEST_F(PopupTest, TheSoundIconShowsTheSwitchsState) {
    for (const int stored : {1, 0}) {
        SCOPED_TRACE(stored);
        // Each round boots on a store of its own, so the taps of the first round cannot leak into
        // the second. The switch is written before Start() because it is read during boot.
        rig.UsePrefs(engine::PrefStore::InMemory());
        audio = testing_support::RecordAudio(rig);
        rig.tw->Prefs().SetInt("IsSFXOn", stored);
        Start();
        rig.Tap(HomePanelControl::Ins->SettingButton);
        rig.tw.Run(0.6);
        auto* popup = rig.Screen<SettingPopupControl>("SettingPopup");
        ASSERT_TRUE(popup);
        // The icon is a node of its own below the button, so it is looked up by path; Picture()
        // reads the button's target graphic instead.
        const engine::Node* node = popup->GetNode().Find("Box/SoundButton/Icon");
        ASSERT_TRUE(node);
        const auto* icon = node->GetComponent<engine::Image>();
        ASSERT_TRUE(icon);
        const std::string on = "emoji:🔊", off = "emoji:🔇";
        // Stored 1 gives on, off, on over the two taps; stored 0 gives off, on, off.
        EXPECT_EQ(icon->Sprite(), stored ? on : off);
        rig.Tap(popup->SoundButton);
        EXPECT_EQ(icon->Sprite(), stored ? off : on);
        rig.Tap(popup->SoundButton);
        EXPECT_EQ(icon->Sprite(), stored ? on : off);
    }
}

// Switching effects off cuts its own click short: the click starts while effects are still on.
TEST_F(PopupTest, SoundSwitchClicksBeforeItSwitches) {
    Start();
    SettingPopupControl* popup = Settings(0);
    // Clicks() counts the recorded events, so clearing them makes the next tap's click number one
    // and also the last event, whose gain is read below.
    audio->events.clear();
    rig.Tap(popup->SoundButton);
    ASSERT_EQ(Clicks(), 1);
    EXPECT_GT(audio->events.back().gain, 0);
    audio->events.clear();
    rig.Tap(popup->SoundButton);
    ASSERT_EQ(Clicks(), 1);
    // The mirror case: the click starts while the effects group is still silent, so its gain is 0
    // although the tap turns effects on.
    EXPECT_EQ(audio->events.back().gain, 0) << "switched on after its click began";
}

// The switch works through the mixer's MusicVol level alone. Stopping and restarting the voice
// instead would lose the place in the track.
TEST_F(PopupTest, MusicPlaysOnThroughItsSwitch) {
    Start();
    SoundManager& sound = *SoundManager::Ins;
    ASSERT_TRUE(sound.musicSource && sound.musicSource->IsPlaying());
    // The voice number is known only from the start event recorded during boot; 0 stands for not
    // found.
    int musicVoice = 0;
    for (const auto& e : audio->events)
        if (e.start && e.clip == "sounds/music.ogg") musicVoice = e.voice;
    ASSERT_NE(musicVoice, 0);
    SettingPopupControl* popup = Settings(0);
    // Events from here on are the ones checked at the end, since the music's own start lies before
    // this mark.
    const size_t before = audio->events.size();
    float dB = 0;
    rig.Tap(popup->MusicButton);
    ASSERT_TRUE(sound.mainMix->GetFloat("MusicVol", dB));
    EXPECT_EQ(dB, -80);
    // A second with the music off gives a delayed stop time to show up in the events.
    rig.tw.Run(1);
    rig.Tap(popup->MusicButton);
    ASSERT_TRUE(sound.mainMix->GetFloat("MusicVol", dB));
    EXPECT_EQ(dB, sound.onMusicVol);
    EXPECT_TRUE(sound.musicSource->IsPlaying());
    for (size_t i = before; i < audio->events.size(); ++i)
        EXPECT_NE(audio->events[i].voice, musicVoice) << "the music voice is left alone";
}

// The pictures are read when the popup is first shown; later changes made elsewhere do not
// show until this popup's own switch is used.
TEST_F(PopupTest, SwitchPicturesAreReadOnceFromTheStoredState) {
    // Written before boot, so the popup's first showing finds sound and vibration off. Music has
    // no stored value and counts as on.
    rig.tw->Prefs().SetInt("IsSFXOn", 0);
    rig.tw->Prefs().SetInt("VibrateOn", 0);
    Start();
    SettingPopupControl* popup = Settings(0);
    EXPECT_EQ(Picture(popup->SoundButton), popup->SoundSprites[0]);
    EXPECT_EQ(Picture(popup->MusicButton), popup->MusicSprites[1]);
    EXPECT_EQ(Picture(popup->VibrateButton), popup->VibrateSprites[0]);
    rig.Tap(popup->CloseButton);
    rig.tw.Run(0.6);

    // Changes the stored switch from 0 to 1 behind the popup's back, so the reopened popup still
    // shows the off picture. The tap then flips the stored value, 1 to 0, and sets the picture
    // from the result, so both say off again.
    SoundManager::Ins->TurnOnOffSFX(true);
    popup = Settings(0);
    EXPECT_EQ(Picture(popup->SoundButton), popup->SoundSprites[0]);
    rig.Tap(popup->SoundButton);
    EXPECT_EQ(Pref("IsSFXOn"), 0);
    EXPECT_EQ(Picture(popup->SoundButton), popup->SoundSprites[0]);
}

TEST_F(PopupTest, ButtonsWaitWhileThePopupGrowsAndShrinks) {
    Start();
    auto* popup = Open<SettingPopupControl>("SettingPopup", {1});
    // Halfway through the 0.6 that growing is given, so both taps below must be dropped.
    rig.tw.Run(0.3);
    const int clicks = Clicks();
    rig.Tap(popup->SoundButton);
    rig.Tap(popup->RateUsButton);
    EXPECT_EQ(Pref("IsSFXOn"), -1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Clicks(), clicks) << "ignored without a sound";
    rig.tw.Run(0.3);

    // The close tap is accepted and starts the shrinking; the two taps after it fall into that
    // phase. That is why only one click is added.
    rig.Tap(popup->CloseButton);
    rig.Tap(popup->HomeButton);
    rig.Tap(popup->VibrateButton);
    EXPECT_EQ(Pref("VibrateOn"), -1);
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning) << "the home button did nothing";
    EXPECT_EQ(Clicks(), clicks + 1);
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("SettingPopup"));
    // The popup's own flag has to be released at the end, or its buttons would stay dead at the
    // next opening.
    EXPECT_FALSE(popup->IsAnimRuning);
}

TEST_F(PopupTest, LinksOpenTheStoreAndLeaveThePopupOpen) {
    Start();
    SettingPopupControl* popup = Settings(0);
    rig.Tap(popup->MoreGameButton);  // no more-games link stored: the store page it is
    rig.Tap(popup->RateUsButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], StaticClass::StorePageLink());
    EXPECT_EQ(opened[1], StaticClass::StorePageLink());
    // The rate link stores this mark, and the win below reads it. Level 4 would otherwise bring
    // the offer, as RateOfferTest shows.
    EXPECT_EQ(Pref("IsRate"), 1);
    EXPECT_TRUE(rig.IsShown("SettingPopup"));

    // Rated from the settings: no win offers the rate popup any more.
    WinLevel(4);
    // Asks for the screen itself, not whether it is shown: the popup was never even created.
    EXPECT_FALSE(rig.Screen("RatePopup"));
}

TEST_F(PopupTest, HomeFromTheFindItemScreenClosesItOnlyWhenTheHomeHasRisen) {
    Start();
    auto* home = rig.Screen<HomePanelControl>("HomePanel");
    rig.Tap(home->FindItemButton);
    rig.tw.Run(0.6);
    auto* findItem = rig.Screen<FindItemGameplayUIControl>("FindItemGameplayPanel");
    ASSERT_TRUE(findItem && rig.IsShown("FindItemGameplayPanel"));
    ASSERT_FALSE(rig.IsShown("HomePanel"));
    rig.tw.Run(1);  // past the find-item tutorial that its first level opens
    // The tutorial is closed only if it came up, so the rest of the test starts from a plain
    // find-item screen either way.
    if (rig.IsShown("TutorialPopup")) {
        rig.Tap(rig.Screen<TutorialPanelControl>("TutorialPopup")->CloseButton);
        rig.tw.Run(0.6);
    }
    findItem->OnSettingButtonClick();
    rig.tw.Run(0.6);
    auto* popup = rig.Screen<SettingPopupControl>("SettingPopup");
    ASSERT_TRUE(popup && rig.IsShown("SettingPopup"));
    ASSERT_EQ(popup->currentGameplayScene, 2);

    rig.Tap(popup->HomeButton);
    // Both gameplay screens' flags are raised for the whole move, which is what holds back the
    // button handlers called below.
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);
    EXPECT_TRUE(FindItemGameplayUIControl::IsAnimRuning);
    ASSERT_TRUE(rig.IsShown("HomePanel"));
    // A higher sibling index draws in front, so the home rises over the find-item screen and not
    // behind it.
    EXPECT_GT(home->GetNode().SiblingIndex(), findItem->GetNode().SiblingIndex());
    rig.tw.Run(0.3);
    // Neither call may open anything, now or later; the checks for SettingPopup and TutorialPopup
    // at the end would catch a delayed opening.
    findItem->OnSettingButtonClick();  // waits for the home to have risen
    findItem->OnInfoButtonClick();
    // The rise has now run for 0.45 and is not finished; at 0.55, after the next step, it must be.
    rig.tw.Run(0.15);
    EXPECT_TRUE(rig.IsShown("FindItemGameplayPanel")) << "it stays beneath the rising home";
    EXPECT_GT(home->Anim->Offset(), 0);

    rig.tw.Run(0.1);
    EXPECT_FALSE(rig.IsShown("FindItemGameplayPanel"));
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    EXPECT_FALSE(FindItemGameplayUIControl::IsAnimRuning);
    EXPECT_FALSE(rig.IsShown("SettingPopup"));
    EXPECT_FALSE(popup->IsAnimRuning);
    EXPECT_EQ(home->Anim->Offset(), 0);
    EXPECT_FALSE(rig.IsShown("TutorialPopup"));
    // A screen that was merely hidden would still be in the menu layer's list of opened screens.
    for (BaseUIMenu* ui : rig.Canvas().OpenedUI[static_cast<int>(UILayer::Menu)])
        EXPECT_NE(ui, findItem) << "closed by name, not only hidden";
}

// One way of leaving the rate popup. `press` also becomes the last part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct RateCase {
    const char* press;
    Button* RatePopupControl::*button;
    bool rated;
};

class RateOfferTest : public PopupTest, public ::testing::WithParamInterface<RateCase> {};

// Three wins in one session: level 4 offers, level 14 does not, and level 24 offers again unless
// the player has rated. Closing by either of the other buttons opens no address and leaves the
// offer alive.
TEST_P(RateOfferTest, ComesBackUntilThePlayerRates) {
    const RateCase& c = GetParam();
    Start();
    WinLevel(4);
    auto* popup = rig.Screen<RatePopupControl>("RatePopup");
    ASSERT_TRUE(popup && rig.IsShown("RatePopup"));
    rig.tw.Run(0.6);
    rig.Tap(popup->*c.button);
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("RatePopup"));
    // A preference that was never stored reads as -1 and so counts as not rated.
    EXPECT_EQ(Pref("IsRate") == 1, c.rated);
    EXPECT_EQ(opened.size(), c.rated ? 1u : 0u);

    WinLevel(14);
    EXPECT_FALSE(rig.IsShown("RatePopup")) << "not a rate level";
    WinLevel(24);
    EXPECT_EQ(rig.IsShown("RatePopup"), !c.rated);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RateOfferTest,
                         ::testing::Values(RateCase{"later", &RatePopupControl::LaterButton, false},
                                           RateCase{"close", &RatePopupControl::CloseButton, false},
                                           RateCase{"rate", &RatePopupControl::RateButton, true}),
                         [](const ::testing::TestParamInfo<RateCase>& param) {
                             return std::string(param.param.press);
                         });

TEST_F(PopupTest, TutorialShowsThePictureAndTextOfTheFindType) {
    Start();
    // `shown` is the index expected in both lists, so a picture from one pair with the text of the
    // other fails.
    struct Case {
        int type;
        size_t shown;
    };
    // Shadow, Image, and the Shadow one again after it: each opening sets both afresh.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.type);
        auto* popup = Open<TutorialPanelControl>("TutorialPopup", {c.type});
        ASSERT_TRUE(popup);
        ASSERT_EQ(popup->TutorialSprites.size(), 2u);
        ASSERT_EQ(popup->TutorialTexts.size(), 2u);
        EXPECT_EQ(popup->TutorialImage->Sprite(), popup->TutorialSprites[c.shown]);
        EXPECT_EQ(popup->TutorialText->GetText(), popup->TutorialTexts[c.shown]);
        rig.tw.Run(0.6);
        const int clicks = Clicks();
        rig.Tap(popup->CloseButton);
        EXPECT_EQ(Clicks(), clicks + 1);
        rig.tw.Run(0.6);
        EXPECT_FALSE(rig.IsShown("TutorialPopup"));
    }
    // If both texts were equal, the text checks in the loop would prove nothing. A closed popup
    // can still be fetched by name.
    ASSERT_NE(rig.Screen<TutorialPanelControl>("TutorialPopup")->TutorialTexts[0],
              rig.Screen<TutorialPanelControl>("TutorialPopup")->TutorialTexts[1]);
}

TEST_F(PopupTest, TutorialOkButtonAndBackKeyCloseItToo) {
    Start();
    auto* popup = Open<TutorialPanelControl>("TutorialPopup", {0});
    // Holds the buttons that close the popup besides CloseButton; here that is the OK button
    // alone.
    ASSERT_EQ(popup->alsoClose.size(), 1u);
    rig.tw.Run(0.6);
    rig.Tap(popup->alsoClose[0]);
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("TutorialPopup"));

    popup = Open<TutorialPanelControl>("TutorialPopup", {0});
    // The back key obeys the same wait as the buttons. The second call, after 0.6, is the one that
    // closes.
    popup->OnBackClick();  // still growing: ignored
    rig.tw.Run(0.6);
    EXPECT_TRUE(rig.IsShown("TutorialPopup"));
    popup->OnBackClick();
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("TutorialPopup"));
}

TEST_F(PopupTest, TutorialWithoutAPairForTheTypeSaysSoAndStillOpens) {
    Start();
    // Opened first with a valid type to put a known text in place; type 5 must then leave that
    // text as it was.
    auto* popup = Open<TutorialPanelControl>("TutorialPopup", {1});
    const std::string text = popup->TutorialText->GetText();
    rig.tw.Run(0.6);
    rig.Tap(popup->CloseButton);
    rig.tw.Run(0.6);
    popup = Open<TutorialPanelControl>("TutorialPopup", {5});
    EXPECT_TRUE(rig.log.HasContaining("no picture and text for find type 5"));
    EXPECT_TRUE(rig.IsShown("TutorialPopup"));
    EXPECT_EQ(popup->TutorialText->GetText(), text);
    // The popup must also grow and close normally after the bad type, so the player is not stuck
    // in it.
    rig.tw.Run(0.6);
    rig.Tap(popup->CloseButton);
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("TutorialPopup"));
}

TEST_F(PopupTest, BackKeyClosesTheSettingsAndRatePopupsAsTheirCloseButtons) {
    Start();
    // Opened as from a gameplay screen, where the home button is there too and back could be
    // mistaken for it.
    SettingPopupControl* settings = Settings(1);
    settings->OnBackClick();
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning) << "back is close, not home";
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("SettingPopup"));

    auto* rate = Open<RatePopupControl>("RatePopup");
    rig.tw.Run(0.6);
    rate->OnBackClick();
    rig.tw.Run(0.6);
    EXPECT_FALSE(rig.IsShown("RatePopup"));
    // Accepts both never stored and stored as 0; only 1 means rated.
    EXPECT_NE(Pref("IsRate"), 1);
    EXPECT_TRUE(opened.empty());
}

}  // namespace
