// Every screen and popup of the game as a first-time player meets it, drawn headless: no text
// may come out larger than its box (cut off, or spilling over its neighbours). With
// LAMPLIT_UPDATE_REFERENCES set, the pictures are written to docs/screens/ for the README.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "gameplay/TutorialControl.h"
#include "menus/DailyPopupControl.h"
#include "menus/LuckySpinControl.h"
#include "menus/SelectLevelPanelControl.h"
#include "menus/SettingPopupControl.h"
#include "menus/TutorialPanelControl.h"
#include "services/HouseAdNetwork.h"
#include "support/JourneyRig.h"
#include "support/RenderRig.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

using testing_support::JourneyRig;

namespace {

class ScreenPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(out.Ok());
        rig.tw.SetLocalNow(2026, 12, 23, 10);
        rig.Boot();
        // The app-open advert of a first run would cover the loading and home screens.
        for (const char* tier :
             {"lamplit-desktop-open-1", "lamplit-desktop-open-2", "lamplit-desktop-open-3"}) {
            HouseAdUnit none;
            none.adUnitId = tier;
            none.fillRate = 0;
            rig.tw->Service<ServiceHub>().House().SetUnit(none);
        }
    }

    // Draws the frame as it stands; every text must fit; the picture goes to docs/screens/.
    void Picture(const std::string& name) {
        const engine::PixelImage image = testing_support::RenderFrame(*rig.tw, out);
        for (const auto& o : out.GetRenderer()->TextOverflows())
            ADD_FAILURE() << name << ": the text \"" << o.text << "\" of " << o.node << " is "
                          << o.drawn.x << " x " << o.drawn.y << " in a box of " << o.box.x << " x "
                          << o.box.y;
        if (!std::getenv("LAMPLIT_UPDATE_REFERENCES")) return;
        const auto file = std::filesystem::path(LAMPLIT_DOCS_DIR) / "screens" / (name + ".png");
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(image.SavePng(file)) << file;
    }
    template <class T>
    T* Open(const char* name, engine::Args args) {
        rig.Canvas().OpenUI(name, args);
        rig.Live(0.7);
        return rig.Screen<T>(name);
    }
    void CloseWith(const engine::Component* closeButton) {
        rig.Press(closeButton);
        rig.Live(0.6);
    }

    JourneyRig rig;
    engine::OffscreenRenderer out{540, 960};
};

TEST_F(ScreenPicturesTest, EveryScreenAndPopupFitsItsTexts) {
    rig.Live(1.5);
    Picture("LoadingPanel");
    rig.ReachHome();
    Picture("HomePanel");

    auto* daily = Open<DailyPopupControl>(UIConfig::DailyPopup, {0});
    ASSERT_TRUE(daily);
    Picture("DailyPopup");
    CloseWith(daily->CloseButton);
    auto* spin = Open<LuckySpinControl>(UIConfig::LuckySpinPopup, {0});
    ASSERT_TRUE(spin);
    Picture("LuckySpinPopup");
    CloseWith(spin->CloseButton);
    auto* settings = Open<SettingPopupControl>(UIConfig::SettingPopup, {0});
    ASSERT_TRUE(settings);
    Picture("SettingPopupHome");
    CloseWith(settings->CloseButton);

    rig.Press(rig.Home().SelectLevelButton);
    rig.Live(2.2);
    auto* select = rig.Screen<SelectLevelPanelControl>(UIConfig::SelectLevelPanel);
    ASSERT_TRUE(select);
    Picture("SelectLevelPanel");
    rig.Press(select->BackButton);
    rig.Live(0.6);

    rig.Press(rig.Home().FindItemButton);
    rig.Live(0.7);
    Picture("TutorialPopup");
    auto* tutorial = rig.Screen<TutorialPanelControl>(UIConfig::TutorialPopup);
    ASSERT_TRUE(tutorial);
    CloseWith(tutorial->CloseButton);
    Picture("FindItemGameplayPanel");
    auto* findItem = rig.Screen<FindItemGameplayUIControl>(UIConfig::FindItemGameplayPanel);
    rig.GoHome(findItem->SettingButton);

    rig.Press(rig.Home().EndlessButton);
    rig.Live(0.6);
    auto* gameplay = rig.Screen<GameplayUIControl>(UIConfig::GameplayPanel);
    ASSERT_TRUE(gameplay && gameplay->TutorialHand);
    // The hand fades in and out as it loops: pictured while it shows.
    EXPECT_TRUE(rig.LiveUntil([&] { return gameplay->TutorialHand->hand->Alpha() > 0.95f; }, 3));
    Picture("GameplayPanel");
    rig.Press(gameplay->SettingButton);
    rig.Live(0.6);
    Picture("SettingPopup");
    CloseWith(settings->CloseButton);

    rig.WinCurrentLevel();
    rig.Live(0.5);
    Picture("GameplayPanelWin");
    ASSERT_TRUE(rig.WaitForNextPopup());
    rig.Live(3.2);  // the meter filled
    Picture("NextPopup");

    Open<BaseUIMenu>(UIConfig::RatePopup, {});
    Picture("RatePopup");
}

}  // namespace
