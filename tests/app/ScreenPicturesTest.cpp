// Every screen and popup of the game as a first-time player meets it, drawn headless at fixed
// frames of the game clock: no text may come out larger than its box (cut off, or spilling over
// its neighbours), and each picture must match its reference in docs/screens/ (also the README's
// pictures). With LAMPLIT_UPDATE_REFERENCES set, the pictures are written there instead.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/render/Graphic.h"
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
#include "ui/LampFrame.h"
#include "ui/NextPopupControl.h"

using testing_support::JourneyRig;

namespace {

// The contrast of two colours as the web's accessibility guidelines define it (1 to 21).
double Contrast(engine::Color a, engine::Color b) {
    auto luminance = [](engine::Color c) {
        auto channel = [](float v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(engine::Color c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)),
                  static_cast<int>(std::lround(c.b * 255)));
    return text;
}

// The canvas rectangle of a node (its world box, upright).
struct Box {
    engine::Vec2 min, max;
    bool Holds(engine::Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};
Box BoxOf(const engine::Node& node) {
    const engine::Vec2 a = engine::Input::WorldToCanvas(node.LocalToWorld().Apply(node.RectMin()));
    const engine::Vec2 b =
        engine::Input::WorldToCanvas(node.LocalToWorld().Apply(node.RectMin() + node.RectSize()));
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Every label of a shown button against the face it is drawn on (the last opaque shape of the
// button drawn before it under its centre): below 3:1 is a problem, said in a line. A label
// with an outline of 3 units or more may stand out by its outline instead.
std::vector<std::string> DimLabels(engine::World& world) {
    std::vector<std::string> problems;
    std::vector<engine::Button*> buttons;
    for (const auto& root : world.Roots()) root->GetComponentsInChildren(buttons);
    for (const engine::Button* button : buttons) {
        if (!button->GetNode().ActiveInTree()) continue;
        // In drawing order: a shape covers those before it.
        std::vector<const engine::Image*> faces;
        std::function<void(const engine::Node&)> visit = [&](const engine::Node& node) {
            if (!node.ActiveSelf()) return;
            if (const auto* image = node.GetComponent<engine::Image>();
                image && image->Enabled() && image->Sprite().rfind("shape:", 0) == 0 &&
                image->GetColor().a > 0.99f)
                faces.push_back(image);
            if (const auto* label = node.GetComponent<engine::Text>();
                label && label->Enabled() && !label->GetText().empty()) {
                const engine::Vec2 at = testing_support::ScreenRig::At(node);
                const engine::Image* face = nullptr;
                for (const engine::Image* f : faces)
                    if (BoxOf(f->GetNode()).Holds(at)) face = f;
                // A thick enough outline is the label's edge: it stands out by that instead.
                const bool byOutline = face && label->outlineWidth >= 3 &&
                                       Contrast(label->outlineColor, face->GetColor()) >= 3;
                if (face && !byOutline && Contrast(label->GetColor(), face->GetColor()) < 3)
                    problems.push_back(
                        "\"" + label->GetText() + "\" in " + Hex(label->GetColor()) + " on " +
                        Hex(face->GetColor()) + " (" + face->GetNode().Name() +
                        "): " + std::to_string(Contrast(label->GetColor(), face->GetColor())));
            }
            for (const auto& child : node.Children()) visit(*child);
        };
        visit(button->GetNode());
    }
    return problems;
}

// How far a screen may drift from its reference: a pixel differs when one of its channels is off
// by more than kChannelSlack, and at most kDifferingShare of the pixels may (at 540 x 960 that is
// about 500 pixels: room for another FreeType, SDL or compiler build's rounding; a word changed,
// a button moved or a colour changed costs far more).
constexpr int kChannelSlack = 24;
constexpr double kDifferingShare = 0.001;

// The picture against its reference; on a mismatch it is left beside the test binary as
// NAME.actual.png to look at.
void ExpectLikeReference(const engine::PixelImage& image, const std::filesystem::path& reference,
                         const std::string& name) {
    const auto expected = engine::PixelImage::LoadPng(reference);
    if (!expected) {
        ADD_FAILURE() << name << ": no reference at " << reference
                      << "; run with LAMPLIT_UPDATE_REFERENCES=1 to make it";
        return;
    }
    const auto diff = engine::Compare(image, *expected, kChannelSlack);
    if (diff.differingShare <= kDifferingShare) return;
    const std::string actual = name + ".actual.png";
    image.SavePng(actual);
    ADD_FAILURE() << name << " differs from " << reference << " in " << diff.differingShare * 100
                  << " % of its pixels (mean difference " << diff.meanAbsolute
                  << "/255); the frame "
                  << "is in " << actual << ". If the change is meant, run with "
                  << "LAMPLIT_UPDATE_REFERENCES=1 to record it.";
}

// Draws the frame as it stands; every text must fit, every button label must stand out from
// its face, and the picture must match docs/screens/NAME.png (written there instead with
// LAMPLIT_UPDATE_REFERENCES set).
void Picture(JourneyRig& rig, engine::OffscreenRenderer& out, const std::string& name) {
    const engine::PixelImage image = testing_support::RenderFrame(*rig.tw, out);
    for (const auto& o : out.GetRenderer()->TextOverflows())
        ADD_FAILURE() << name << ": the text \"" << o.text << "\" of " << o.node << " is "
                      << o.drawn.x << " x " << o.drawn.y << " in a box of " << o.box.x << " x "
                      << o.box.y;
    for (const std::string& dim : DimLabels(*rig.tw))
        ADD_FAILURE() << name << ": the button label " << dim << ":1";
    // The same frame drawn again as it stands: what lies under a popup is then copied from the
    // picture kept of it, which must show the same.
    for (int i = 0; i < 3; ++i) out.Render(*rig.tw);
    const auto again = engine::Compare(out.Capture(), image, kChannelSlack);
    EXPECT_LE(again.differingShare, kDifferingShare)
        << name << " drawn again differs in " << again.differingShare * 100 << " % of its pixels";
    const auto file = std::filesystem::path(LAMPLIT_DOCS_DIR) / "screens" / (name + ".png");
    if (!std::getenv("LAMPLIT_UPDATE_REFERENCES")) {
        ExpectLikeReference(image, file, name);
        return;
    }
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(image.SavePng(file)) << file;
}

// Levels are added all the time, and home shows how many there are: the pictures show a fixed
// total, so that only a change of the screens themselves moves them.
constexpr int kPicturedLevelTotal = 45;

// What every picture is taken under, right after the boot: the fixed level total, and no
// app-open advert of a first run over the loading and home screens.
void PictureConditions(JourneyRig& rig) {
    if (DynamicDataControl::Ins) DynamicDataControl::Ins->totalLevelNum = kPicturedLevelTotal;
    for (const char* tier :
         {"lamplit-desktop-open-1", "lamplit-desktop-open-2", "lamplit-desktop-open-3"}) {
        HouseAdUnit none;
        none.adUnitId = tier;
        none.fillRate = 0;
        rig.tw->Service<ServiceHub>().House().SetUnit(none);
    }
}

class ScreenPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(out.Ok());
        rig.tw.SetLocalNow(2026, 12, 23, 10);
        rig.Boot();
        PictureConditions(rig);
    }

    void Picture(const std::string& name) { ::Picture(rig, out, name); }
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
    // A day that cannot be claimed: the claim button's face turns grey.
    rig.Press(daily->Item.at(2)->itemBtn);
    for (const std::string& dim : DimLabels(*rig.tw))
        ADD_FAILURE() << "DailyPopup, a later day picked: the button label " << dim << ":1";
    rig.Press(daily->Item.at(0)->itemBtn);
    CloseWith(daily->CloseButton);
    auto* spin = Open<LuckySpinControl>(UIConfig::LuckySpinPopup, {0});
    ASSERT_TRUE(spin);
    Picture("LuckySpinPopup");
    // The spin button's other faces: an advert spin, and off while the wheel turns.
    for (const StatusSpinBtn state : {StatusSpinBtn::enableAds, StatusSpinBtn::notEnable}) {
        spin->ChangeStatusBtnSpin(state);
        for (const std::string& dim : DimLabels(*rig.tw))
            ADD_FAILURE() << "LuckySpinPopup, state " << static_cast<int>(state)
                          << ": the button label " << dim << ":1";
    }
    spin->ChangeStatusBtnSpin(StatusSpinBtn::enableFree);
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

// Every lamp counter of the game (home, level grid, daily calendar, wheel, gameplay screen,
// next-level popup) shows a stored balance on one line inside its frame, up to the largest.
TEST(LampCounterPicturesTest, EveryCounterFitsAnyBalanceOnOneLine) {
    const int largest = std::numeric_limits<int>::max();
    for (const int lamps : {0, 999, 1000, 99999, largest}) {
        SCOPED_TRACE(lamps);
        JourneyRig rig;
        rig.tw->Prefs().SetInt("isFirst", 1);
        rig.tw->Prefs().SetInt("Lamp", lamps);
        rig.tw.SetLocalNow(2026, 12, 23, 10);
        rig.Boot();
        PictureConditions(rig);
        engine::OffscreenRenderer out{540, 960};
        ASSERT_TRUE(out.Ok());
        const std::string shown = std::to_string(lamps);
        // Pictures of the largest balance go into docs/screens/ beside the others.
        const std::string suffix = lamps == largest ? "MaxLamps" : "Lamps" + shown;
        auto picture = [&](const LampFrame* counter, const std::string& screen) {
            ASSERT_TRUE(counter) << screen;
            EXPECT_EQ(counter->countText->GetText(), shown) << screen;
            if (lamps == largest && (screen == "HomePanel" || screen == "GameplayPanel")) {
                Picture(rig, out, screen + suffix);
            } else {
                const engine::PixelImage image = testing_support::RenderFrame(*rig.tw, out);
                for (const auto& o : out.GetRenderer()->TextOverflows())
                    if (o.node == "Count")
                        ADD_FAILURE()
                            << screen << ": \"" << o.text << "\" is " << o.drawn.x << " x "
                            << o.drawn.y << " in a box of " << o.box.x << " x " << o.box.y;
            }
        };
        rig.ReachHome();
        picture(rig.Home().lampFrame, "HomePanel");

        rig.Press(rig.Home().DailyButton);
        rig.Live(0.6);
        auto* daily = rig.Screen<DailyPopupControl>(UIConfig::DailyPopup);
        ASSERT_TRUE(daily);
        picture(daily->lampFrame, "DailyPopup");
        rig.Press(daily->CloseButton);
        rig.Live(0.6);

        rig.Press(rig.Home().LuckySpinButton);
        rig.Live(0.6);
        auto* spin = rig.Screen<LuckySpinControl>(UIConfig::LuckySpinPopup);
        ASSERT_TRUE(spin);
        picture(spin->lampFrame, "LuckySpinPopup");
        rig.Press(spin->CloseButton);
        rig.Live(0.6);

        rig.Press(rig.Home().SelectLevelButton);
        rig.Live(0.7);
        auto* select = rig.Screen<SelectLevelPanelControl>(UIConfig::SelectLevelPanel);
        ASSERT_TRUE(select);
        picture(select->lampFrame, "SelectLevelPanel");
        rig.Press(select->BackButton);
        rig.Live(0.6);

        rig.Press(rig.Home().EndlessButton);
        rig.Live(0.6);
        auto* gameplay = rig.Screen<GameplayUIControl>(UIConfig::GameplayPanel);
        ASSERT_TRUE(gameplay);
        picture(gameplay->lampFrame, "GameplayPanel");
        rig.WinCurrentLevel();
        NextPopupControl* next = rig.WaitForNextPopup();
        ASSERT_TRUE(next);
        rig.Live(0.6);
        picture(next->lampFrame, "NextPopup");
    }
}

}  // namespace
