// The built-in network's banner on the canvas: built when created, hidden until shown, in its
// colour at the bottom edge, above the screens and below the full-screen advert.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/render/Graphic.h"
#include "engine/render/PixelImage.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "services/AdBannerView.h"
#include "services/AdTestRig.h"
#include "services/HouseAdNetwork.h"
#include "services/ServiceHub.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"
#include "ui/CanvasManager.h"

using engine::Color;
using engine::Node;
using engine::Vec2;
using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

const std::string kUnit = "banner-unit";
const Color kTeal{0.18f, 0.77f, 0.71f, 1};
// The strip's left margin beside the advert card, and a spot of the card itself, in canvas
// units (centre origin, y up) and in screenshot pixels (top-left origin, y down).
constexpr Vec2 kMarginPoint{-525, -885};
// The figures fit a canvas of 1080 by 1920: the margin point becomes pixel -525 + 540 = 15 across
// and 960 + 885 = 1845 down. The card's pixel is a different spot of the card from this point, 220
// right of the centre and 940 below it.
constexpr Vec2 kCardPoint{0, -885};
constexpr int kMarginX = 15, kMarginY = 1845;
constexpr int kCardX = 760, kCardY = 1900;
// A strip 150 high starts at 1920 - 150 = 1770, so this row lies 70 pixels above it.
constexpr int kAboveY = 1700;

// The tests look up layers through CanvasManager::Ins, so the bare test canvas needs this
// component.
Node* AddCanvas(engine::World& world) {
    Node* canvas = testing_support::AddTestCanvas(world);
    canvas->AddComponent<CanvasManager>();
    return canvas;
}

bool Near(const uint8_t* px, Color c) {
    const float want[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - static_cast<int>(want[i] * 255 + 0.5f)) > 4) return false;
    return true;
}

// A world with a canvas and the built-in network, whose banner unit fills at once.
struct BannerRig : testing_support::AdTestRig {
    // The base class is built first, so tw already holds a world when this reference is taken from
    // it.
    HouseAdNetwork& net = tw->Service<ServiceHub>().House();
    Node* canvas = nullptr;
    int clicks = 0;

    // Without a canvas the rig starts in the state where a banner has nowhere to be built.
    explicit BannerRig(bool withCanvas = true) {
        RegisterGameComponents();
        if (withCanvas) canvas = AddCanvas(*tw);
        // The values are the unit's name, fill rate, load delay, failure code and advert duration:
        // a fill of 1 with no delay.
        net.SetUnit({kUnit, 1, 0, AdErrorCode::NoFill, 5});
        net.Banner.Clicked += [this] { ++clicks; };
        tw.Step();
    }
    // The view is asked for anew each time, because it disappears with its canvas and a kept
    // pointer would dangle.
    AdBannerView* View() const { return net.BannerView(kUnit); }
    bool Shown() const { return View() && View()->GetNode().ActiveInTree(); }
    void Tap(Vec2 p) {
        auto& in = tw->Service<engine::Input>();
        // Press and release fall in different frames, so the press is handled before the release
        // arrives.
        in.PointerDown(0, p);
        tw.Step();
        in.PointerUp(0, p);
        tw.Step(2);  // the notice comes through the main-thread queue
    }
    // The ad controller over the built-in network, with the start-up banner on.
    void StartAdManager(bool adsOn, int settle) {
        // Only the banner fills, so no app-open advert covers it.
        net.SetDefaultUnit({"", 0, 1, AdErrorCode::NoFill, 5});
        // Start reads these fields while it installs the services and creates the controllers, so
        // they must all be set before it is called.
        useHouseNetwork = true;
        setting.BANNER_ID_APPLOVIN = kUnit;
        setting.IsShowBanner = true;
        setting.IsBannerInStart = true;
        remote["ads"] = adsOn;
        Start(settle);
    }
};

// Runs each list of calls on a fresh rig and compares the end state. The table fixes what is
// remembered from before creation: a colour is kept and used, while an early show is forgotten, so
// the banner is created hidden.
TEST(BannerViewTest, ViewFollowsCreateShowHideAndColourInAnyOrder) {
    enum Op { Create, Show, Hide, Colour };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool exists;
        bool visible;
        bool teal;
    };
    const std::vector<Case> cases = {
        {"created", {Create}, true, false, false},
        {"shown", {Create, Show}, true, true, false},
        {"shown then hidden", {Create, Show, Hide}, true, false, false},
        {"hidden then shown again", {Create, Show, Hide, Show}, true, true, false},
        {"shown before it exists", {Show, Create}, true, false, false},
        {"hidden and coloured before it exists", {Hide, Colour}, false, false, false},
        {"colour before creation", {Colour, Create, Show}, true, true, true},
        {"colour while shown", {Create, Show, Colour}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerRig rig;
        for (Op op : c.ops) {
            switch (op) {
                case Create:
                    rig.net.CreateBanner(kUnit, BannerPosition::BottomCenter);
                    break;
                case Show:
                    rig.net.ShowBanner(kUnit);
                    break;
                case Hide:
                    rig.net.HideBanner(kUnit);
                    break;
                case Colour:
                    rig.net.SetBannerBackgroundColor(kUnit, kTeal);
                    break;
            }
            // A frame after every call lets the view settle in each state on the way, not just in
            // the last one.
            rig.tw.Step();
        }
        AdBannerView* view = rig.View();
        ASSERT_EQ(view != nullptr, c.exists);
        EXPECT_EQ(rig.net.IsBannerVisible(kUnit), c.visible);
        // With no view there is nothing more to compare; the network's own answer was checked
        // above.
        if (!view) continue;
        EXPECT_EQ(rig.Shown(), c.visible);
        EXPECT_EQ(view->Background() == kTeal, c.teal);
        ASSERT_TRUE(view->background) << "the view comes from its template";
        // The strip that is drawn must carry the colour that the view reports.
        EXPECT_EQ(view->background->GetColor(), view->Background());
        // The last entry of UILayerParents is the layer the banner belongs to; tests below put
        // screens in this layer and in the first one.
        EXPECT_EQ(view->GetNode().Parent(), CanvasManager::Ins->UILayerParents.back());
    }
}

// Reads the result from pixels. With an advert the card hides the strip's colour at its own spot;
// without a fill there is no card, so teal shows there as well. A banner that was only created
// paints neither spot.
TEST(BannerViewTest, ScreenshotShowsTheStripAtTheBottomInItsColourWithTheAdvert) {
    struct Case {
        const char* name;
        bool show;
        float fill;
        bool marginTeal;
        bool cardTeal;
    };
    const Case cases[] = {
        {"shown with an advert", true, 1, true, false},
        {"shown without a fill", true, 0, true, true},
        {"created only", false, 1, false, false},
    };
    BannerRig rig;
    TempDir dir;
    engine::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one rig, so each gets a unit of its own and starts with a banner that
        // has never been shown or coloured.
        const std::string unit = std::string("unit ") + c.name;
        rig.net.SetUnit({unit, c.fill, 0, AdErrorCode::NoFill, 5});
        rig.net.CreateBanner(unit, BannerPosition::BottomCenter);
        rig.net.SetBannerBackgroundColor(unit, kTeal);
        if (c.show) rig.net.ShowBanner(unit);
        rig.tw.Step(3);
        const auto file = dir.path / (unit + ".png");
        ASSERT_TRUE(engine::HeadlessBackend::SaveScreenshot(*rig.tw, file)) << log.Text();
        const auto shot = engine::PixelImage::LoadPng(file);
        ASSERT_TRUE(shot);
        // When the variable names a folder, the pictures are also saved there to be looked at by
        // eye.
        if (const char* keep = std::getenv("LAMPLIT_KEEP_BANNER_SHOTS"))
            shot->SavePng(std::filesystem::path(keep) / (unit + ".png"));
        EXPECT_EQ(Near(shot->At(kMarginX, kMarginY), kTeal), c.marginTeal);
        EXPECT_EQ(Near(shot->At(kCardX, kCardY), kTeal), c.cardTeal);
        EXPECT_FALSE(Near(shot->At(kMarginX, kAboveY), kTeal)) << "150 high, no more";
        // The next case uses the same canvas, so a strip left visible would colour its screenshot.
        rig.net.HideBanner(unit);
    }
}

TEST(BannerViewTest, TapOnTheAdvertIsABannerClickAboveLaterScreensButNotUnderAFullScreenAd) {
    BannerRig rig;
    // Keeps the full-screen advert from closing by itself before the last tap.
    rig.net.SetAutoClose(false);
    rig.net.CreateBanner(kUnit, BannerPosition::BottomCenter);
    rig.net.ShowBanner(kUnit);
    rig.tw.Step();
    // A screen opened after the banner in the same layer, catching every touch.
    Node* screen = rig.tw->CreateNode("LaterScreen", CanvasManager::Ins->UILayerParents.back());
    // Anchors from 0 to 1 with no extra size stretch the screen over its whole parent, the
    // banner's strip included. It is also the later sibling, so the tap below reaches the advert
    // only if the banner is kept above it.
    screen->Layout().anchorMin = {0, 0};
    screen->Layout().anchorMax = {1, 1};
    screen->Layout().sizeDelta = {0, 0};
    screen->AddComponent<engine::Image>()->raycastTarget = true;
    rig.tw.Step();

    rig.Tap(kCardPoint);
    EXPECT_EQ(rig.clicks, 1);
    rig.Tap(kMarginPoint);
    EXPECT_EQ(rig.clicks, 1) << "the strip beside the advert is not the advert";

    // A load made before the network is started is dropped, so this call comes first. The unit
    // fills without delay, so two frames are enough for the advert to be ready.
    rig.net.InitializeSdk();
    rig.net.LoadInterstitial(kUnit);
    rig.tw.Step(2);
    rig.net.ShowInterstitial(kUnit);
    rig.tw.Step();
    ASSERT_TRUE(rig.net.IsShowingFullScreen());
    // This is the point that counted as a click before, so an unchanged count of 1 shows that the
    // full-screen advert took the tap.
    rig.Tap(kCardPoint);
    EXPECT_EQ(rig.clicks, 1) << "the full-screen advert covers the banner";
}

// The network keeps the banner's state apart from its view. With no canvas the calls are accepted
// and a line is logged, and a later ShowBanner builds the view, both the first time and after the
// canvas was destroyed.
TEST(BannerViewTest, ViewIsBuiltWhenItsCanvasComesLateAndRebuiltWhenItWentAway) {
    engine::LogCapture log;
    BannerRig rig(false);
    rig.net.CreateBanner(kUnit, BannerPosition::BottomCenter);
    // The colour is set this once, before any view exists; the last check finds it on the second
    // view, so it must come from the network's own record.
    rig.net.SetBannerBackgroundColor(kUnit, kTeal);
    rig.net.ShowBanner(kUnit);
    EXPECT_EQ(rig.View(), nullptr);
    EXPECT_TRUE(log.HasContaining("no canvas")) << log.Text();

    Node* first = AddCanvas(*rig.tw);
    rig.tw.Step();
    rig.net.ShowBanner(kUnit);
    EXPECT_TRUE(rig.Shown());

    // The view goes with its canvas, and the network must then answer null and not a stale
    // pointer.
    first->Destroy();
    rig.tw.Step();
    EXPECT_EQ(rig.View(), nullptr);
    AddCanvas(*rig.tw);
    rig.tw.Step();
    rig.net.ShowBanner(kUnit);
    ASSERT_TRUE(rig.Shown());
    EXPECT_EQ(rig.View()->Background(), kTeal);
}

TEST(BannerThroughAdManagerTest, StartupBannerIsSeenUnlessHiddenEarlyOrAdsAreOff) {
    struct Case {
        const char* name;
        bool hideBeforeStart;
        bool adsOn;
        bool visible;
    };
    const Case cases[] = {
        {"shown", false, true, true},
        {"hidden before start-up", true, true, false},
        {"ads off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerRig rig;
        // No frames are run here, so HideBanner below comes before the SDK has started and before
        // the start-up banner is created.
        rig.StartAdManager(c.adsOn, 0);
        if (c.hideBeforeStart) rig.ads->HideBanner();
        rig.tw.Step(6);
        // The view is expected in all three cases, even with ads off; only its visibility differs.
        ASSERT_TRUE(rig.View()) << "created when the SDK starts";
        EXPECT_EQ(rig.Shown(), c.visible);
        EXPECT_EQ(rig.View()->Background(), (Color{1, 1, 1, 0}))
            << "the controller's transparent white";
    }
}

TEST(BannerThroughAdManagerTest, HideAfterStartupHidesTheViewAtOnceAndAClickLeavesTheApp) {
    BannerRig rig;
    rig.StartAdManager(true, 6);
    ASSERT_TRUE(rig.Shown());
    rig.Tap(kCardPoint);
    EXPECT_TRUE(rig.ads->isAdsLeaveApp);
    rig.ads->HideBanner();
    // No frame runs between the call and this check, so hiding must take effect within HideBanner
    // itself.
    EXPECT_FALSE(rig.Shown());
}

}  // namespace

// A banner that found no advert is an empty, see-through strip: the screen beneath must still
// get the taps along the bottom edge (where the gameplay screen keeps its hint button).
TEST(BannerViewTest, EmptyStripLetsTapsThroughToTheScreenBeneath) {
    struct Case {
        const char* why;
        float fill;
        int screenClicks;
    };
    for (const Case& c : {Case{"filled: the banner owns its strip", 1, 0},
                          Case{"empty: the tap reaches the screen", 0, 1}}) {
        SCOPED_TRACE(c.why);
        BannerRig rig;
        const std::string unit = "strip-unit";
        rig.net.SetUnit({unit, c.fill, 0, AdErrorCode::NoFill, 5});
        // The screen first, beneath the banner: a button over the whole canvas.
        Node* screen = rig.tw->CreateNode("Screen", CanvasManager::Ins->UILayerParents.front());
        screen->Layout().anchorMin = {0, 0};
        screen->Layout().anchorMax = {1, 1};
        screen->Layout().sizeDelta = {0, 0};
        screen->AddComponent<engine::Image>()->raycastTarget = true;
        int screenClicks = 0;
        screen->AddComponent<engine::Button>()->onClick += [&] { ++screenClicks; };
        rig.net.CreateBanner(unit, BannerPosition::BottomCenter);
        rig.net.ShowBanner(unit);
        rig.tw.Step(3);
        // The tap lands beside the card, where it is no banner click. A filled banner still
        // swallows it, giving 0 screen clicks, while an empty one lets it through to the button,
        // giving 1.
        rig.Tap(kMarginPoint);
        EXPECT_EQ(screenClicks, c.screenClicks);
    }
}
