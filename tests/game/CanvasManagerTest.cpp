/*
 * Runs a CanvasManager inside a small test world and checks how it opens, reuses, orders and
 * closes screens, and which screen a back key reaches. The fixture puts the manager on a 1080 by
 * 1920 canvas and opens probe screens that record what they were told, so results are read from
 * the screen, the manager's lists and the captured log. LoadedUI holds one instance per name,
 * while OpenedUI holds a list per layer in which the same screen can stand several times; several
 * tests turn on that difference. The last two suites cover the search for nodes by name and the
 * drawing and hit order of layers that contain self-sorting parts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/HitTest.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/scene/ComponentRegistry.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"
#include "ui/CanvasManager.h"
#include "ui/TransformFindExtensions.h"

using engine::Node;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

// A screen that remembers how it was opened.
class ProbeScreen : public BaseUIMenu {
  public:
    // One entry per Init call, so the size counts the opens and the index tells them apart.
    std::vector<engine::Args> inits;
    // UIID as it was at the moment of each Init. The manager sets it after the first one, so
    // reading it later could not show that order.
    std::vector<std::string> uiidAtInit;
    int backs = 0;
    void OnBackClick() override { ++backs; }
    void Init(const engine::Args& initParams) override {
        inits.push_back(initParams);
        uiidAtInit.push_back(UIID);
    }
    static void Describe(engine::FieldList<ProbeScreen>& f) { BaseUIMenu::Describe(f); }
};

class CanvasManagerTest : public ::testing::Test {
  protected:
    // The registry is global and not part of a test world, so one registration serves the whole
    // suite.
    static void SetUpTestSuite() {
        engine::ComponentRegistry::Global().Register<ProbeScreen>("ProbeScreen");
    }
    void SetUp() override {
        tw.UseFixtures();
        Node* canvas = tw->CreateNode("Canvas");
        canvas->Layout().sizeDelta = {1080, 1920};
        manager = canvas->AddComponent<CanvasManager>();
    }
    // The cast gives null both when OpenUI returned null and when the screen is of another class,
    // so a test that expects a screen checks the result before using it.
    ProbeScreen* Open(const char* name, engine::Args args = {}, int index = CanvasManager::kOnTop) {
        return dynamic_cast<ProbeScreen*>(manager->OpenUI(name, args, index));
    }
    // A reference to the manager's live list and not a copy, so each call shows the current
    // entries, duplicates included.
    const std::vector<BaseUIMenu*>& Opened(UILayer layer) {
        return manager->OpenedUI[static_cast<int>(layer)];
    }
    Node* LayerNode(UILayer layer) { return manager->UILayerParents[static_cast<int>(layer)]; }

    TestWorld tw;
    engine::LogCapture log;
    CanvasManager* manager = nullptr;
};

// One index serves three things here: the UILayer value, the slot in UILayerParents and the child
// position under "UI". Later siblings are drawn over earlier ones, so changing the child order
// would change which layer covers which.
TEST_F(CanvasManagerTest, BuildsThreeStretchedLayersInDrawingOrder) {
    EXPECT_EQ(CanvasManager::Ins, manager);
    Node* ui = manager->GetNode().Find("UI");
    ASSERT_TRUE(ui);
    ASSERT_EQ(ui->ChildCount(), 3u);
    const char* names[] = {"Menu", "Popup", "Top"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ui->Child(i)->Name(), names[i]);
        EXPECT_EQ(manager->UILayerParents[i], ui->Child(i));
        EXPECT_EQ(ui->Child(i)->RectSize(), (engine::Vec2{1080, 1920}));
    }
    EXPECT_EQ(manager->OpenedUI.size(), 3u);
}

TEST_F(CanvasManagerTest, FirstOpenCreatesTheScreenInItsLayerAndNamesItAfterInit) {
    ProbeScreen* popup = Open("ProbePopup", {1, "x"});
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetNode().Parent(), LayerNode(UILayer::Popup));
    ASSERT_EQ(popup->inits.size(), 1u);
    EXPECT_EQ(popup->inits[0].IntAt(0), 1);
    EXPECT_EQ(popup->inits[0].StringAt(1), "x");
    EXPECT_EQ(popup->uiidAtInit[0], "");  // unset during the very first Init
    EXPECT_EQ(popup->UIID, "ProbePopup");
    EXPECT_EQ(Opened(UILayer::Popup), (std::vector<BaseUIMenu*>{popup}));
    EXPECT_EQ(manager->LoadedUI.at("ProbePopup"), popup);
}

// Two opens give one instance, two Init calls and two list entries. A single CloseUI hides the
// screen and takes out one entry, so the list goes from 2 to 1 although nothing is shown.
TEST_F(CanvasManagerTest, ReopeningReusesTheScreenAndListsItAgain) {
    ProbeScreen* home = Open("ProbePanel", {0});
    ProbeScreen* again = Open("ProbePanel", {1});
    EXPECT_EQ(home, again);
    ASSERT_EQ(home->inits.size(), 2u);
    EXPECT_EQ(home->inits[1].IntAt(0), 1);
    EXPECT_EQ(home->uiidAtInit[1], "ProbePanel");
    EXPECT_EQ(Opened(UILayer::Menu).size(), 2u);

    manager->CloseUI("ProbePanel");
    EXPECT_FALSE(home->GetNode().ActiveSelf());
    EXPECT_EQ(Opened(UILayer::Menu).size(), 1u);
    Open("ProbePanel");
    EXPECT_TRUE(home->GetNode().ActiveSelf());
}

// The index becomes the place among the siblings. With OtherPanel already there, the probe goes to
// child 0 when opened at 0, to child 1 when reopened on top, and back to 0 when reopened beneath.
TEST_F(CanvasManagerTest, PositionZeroGoesBeneathAndNinetyNineOnTop) {
    ProbeScreen* other = Open("OtherPanel");
    ProbeScreen* probe = Open("ProbePanel", {}, 0);
    EXPECT_EQ(LayerNode(UILayer::Menu)->Child(0), &probe->GetNode());
    EXPECT_TRUE(log.Has("OverrideIndex 0"));

    Open("ProbePanel");  // reopened on top
    EXPECT_EQ(LayerNode(UILayer::Menu)->Child(1), &probe->GetNode());
    // Cleared so that the check below can be met only by a line from the coming reopen, not by the
    // one logged earlier.
    log.Clear();
    Open("ProbePanel", {}, 0);  // reopened beneath: the short log line
    EXPECT_EQ(LayerNode(UILayer::Menu)->Child(0), &probe->GetNode());
    EXPECT_EQ(LayerNode(UILayer::Menu)->Child(1), &other->GetNode());
    EXPECT_TRUE(log.Has("OverrideIndex"));
}

TEST_F(CanvasManagerTest, BackKeyGoesToTheTopVisiblePopupElseTheTopVisiblePanel) {
    ProbeScreen* panel = Open("ProbePanel");
    // Opened after the first panel but placed beneath it, so the order of opening and the order of
    // drawing disagree. The back key has to follow the drawing order.
    ProbeScreen* beneath = Open("OtherPanel", {}, 0);
    ProbeScreen* popup = Open("ProbePopup");
    // The key is handed to the input service first; the step then runs the frame in which the
    // manager reacts to it.
    auto press = [&] {
        tw->Service<engine::Input>().KeyPressed(engine::Key::Escape);
        tw.Step();
    };
    press();
    EXPECT_EQ(popup->backs, 1);
    EXPECT_EQ(panel->backs, 0);

    popup->Close();  // hidden but still listed: it is not on screen, so it is not the top
    tw->Service<engine::Input>().KeyPressed(engine::Key::Back);
    tw.Step();
    EXPECT_EQ(popup->backs, 1);
    EXPECT_EQ(panel->backs, 1) << "the last panel of its layer is drawn on top";
    EXPECT_EQ(beneath->backs, 0);

    panel->Close();
    beneath->Close();
    // Both panels and the popup are hidden yet still listed, so this holds only if TopScreen looks
    // at visibility and not just at the lists.
    EXPECT_EQ(manager->TopScreen(), nullptr);
    press();  // nothing on screen: nothing to tell
}

// Close on the screen itself only hides it, so both entries remain. CloseUI by name must then
// accept a screen that is already hidden, remove one entry and log no error.
TEST_F(CanvasManagerTest, ScreenThatClosedItselfIsClosedAgainByName) {
    ProbeScreen* popup = Open("ProbePopup");
    Open("ProbePopup");
    popup->Close();  // hides, stays listed
    EXPECT_EQ(Opened(UILayer::Popup).size(), 2u);
    manager->CloseUI("ProbePopup");
    EXPECT_FALSE(popup->GetNode().ActiveSelf());
    EXPECT_EQ(Opened(UILayer::Popup).size(), 1u);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0);
}

TEST_F(CanvasManagerTest, ClosingWhatIsNotOpenOnlyLogs) {
    manager->CloseUI("DailyPopup");
    EXPECT_TRUE(log.Has("No Opened UI Name DailyPopup"));

    ProbeScreen* popup = Open("ProbePopup");
    manager->CloseUI(popup);
    // Cleared so that Lines()[0] below is the first line logged from here on, not one from the
    // earlier opens and closes.
    log.Clear();
    popup->GetNode().SetActive(true);
    manager->CloseUI(popup);  // no longer listed: stays shown
    EXPECT_TRUE(log.Has("No Opened UI Name ProbePopup"));
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_TRUE(popup->GetNode().ActiveSelf());
}

TEST_F(CanvasManagerTest, UnusableTemplatesOpenNothing) {
    for (const char* name : {"Missing", "NotAScreen", "BadLayer"}) {
        // Cleared on each pass, so that every name has to produce an error of its own.
        log.Clear();
        EXPECT_EQ(manager->OpenUI(name, {}), nullptr) << name;
        EXPECT_GE(log.CountAt(engine::LogLevel::Error), 1) << name;
        EXPECT_FALSE(manager->LoadedUI.contains(name));
    }
    for (const auto& list : manager->OpenedUI) EXPECT_TRUE(list.empty());
}

// The arguments travel through the manager's Init and OpenUI into the screen's own Init, where the
// 5 is read back.
TEST_F(CanvasManagerTest, InitSetsThePathAndOpensOnTop) {
    manager->Init("ProbePanel", {5}, "UI/");
    ASSERT_EQ(Opened(UILayer::Menu).size(), 1u);
    EXPECT_EQ(dynamic_cast<ProbeScreen*>(Opened(UILayer::Menu)[0])->inits[0].IntAt(0), 5);
}

TEST_F(CanvasManagerTest, SecondManagerThatSurvivesScenesDestroysItself) {
    CanvasManager* first = manager;
    first->dontDestroyOnLoad = true;  // as the scene would have it; Ins already set
    // Built outside the world so that dontDestroyOnLoad is set before the node joins it. On a node
    // already in the world the component takes over as soon as it is added, as the third manager
    // below shows.
    Node* node = tw->CreateDetached("Canvas2").release();
    auto* second = node->AddComponent<CanvasManager>();
    second->dontDestroyOnLoad = true;
    // The released pointer goes back into a unique_ptr here, which hands ownership to the world;
    // in between nothing owns the node.
    tw->AddRoot(std::unique_ptr<Node>(node));
    EXPECT_EQ(CanvasManager::Ins, first);
    // The raw pointer would dangle after the step, whereas the Ref turns false once the node is
    // gone.
    engine::Ref<Node> ref(node);
    tw.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(CanvasManager::Ins, first);

    Node* third = tw->CreateNode("Canvas3");
    auto* replacing = third->AddComponent<CanvasManager>();  // not kept: simply takes over
    EXPECT_EQ(CanvasManager::Ins, replacing);
}

TEST(TransformFindExtensionsTest, SearchesDepthFirstIgnoringCase) {
    TestWorld tw;
    Node* root = tw->CreateNode("Root");
    Node* a = tw->CreateNode("Panel", root);
    Node* deep = tw->CreateNode("ButtonPlay", a);
    tw->CreateNode("ButtonInside", deep);
    Node* b = tw->CreateNode("buttonHome", root);
    EXPECT_EQ(TransformFindExtensions::FindDeepChild(*root, "BUTTONPLAY"), deep);
    EXPECT_EQ(TransformFindExtensions::FindDeepChildLower(*root, "buttonhome"), b);
    EXPECT_EQ(TransformFindExtensions::FindDeepChild(*root, "Root"), nullptr);  // descendants only
    // The prefix is compared without regard to case too, since "Button" finds "buttonHome".
    // ButtonInside is left out because the search does not go below ButtonPlay.
    EXPECT_EQ(TransformFindExtensions::FindDeepChildsWithStartName(*root, "Button"),
              (std::vector<Node*>{deep, b}));  // not below a match
}

// A screen may lift a part of itself with its own sorting (the tutorial hand, flying lamps): a
// popup still covers it, for the eye and for the finger, and a popup's own lifted part stays on
// top of the popup.
TEST(CanvasLayerSortingTest, HigherLayersCoverPartsThatSortThemselves) {
    TestWorld tw;
    engine::Node* canvas = testing_support::AddTestCanvas(*tw);
    auto* manager = canvas->AddComponent<CanvasManager>();
    // An order of 0 adds no Canvas, so that image is drawn in plain tree order; any other value
    // gives it a sorting of its own.
    auto fill = [&](engine::Node* parent, const char* name, engine::Color colour, Vec2 size,
                    int order) {
        engine::Node* node = tw->CreateNode(name, parent);
        node->Layout().sizeDelta = size;
        auto* image = node->AddComponent<engine::Image>();
        image->color = colour;
        image->raycastTarget = true;
        if (order) {
            auto* sorting = node->AddComponent<engine::Canvas>();
            sorting->overrideSorting = true;
            sorting->sortingOrder = order;
        }
        return node;
    };
    // Half sizes are 200 for Hand, 400 for Card and 50 for Lamp. The point (150, 150) is therefore
    // inside Hand and Card but outside Lamp and must be blue, even though Hand sorts at 10 and
    // Card has no order. At (0, 0) all three overlap and Lamp wins.
    fill(manager->UILayerParents[0], "Hand", {1, 0, 0, 1}, {400, 400}, 10);
    engine::Node* popup = fill(manager->UILayerParents[1], "Card", {0, 0, 1, 1}, {800, 800}, 0);
    fill(popup, "Lamp", {0, 1, 0, 1}, {100, 100}, 105);
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    const engine::PixelImage image = testing_support::RenderFrame(*tw, out);
    EXPECT_EQ(testing_support::PixelAt(image, {150, 150}), (testing_support::Rgb{0, 0, 255}));
    EXPECT_EQ(testing_support::PixelAt(image, {0, 0}), (testing_support::Rgb{0, 255, 0}));
    // The hit test has to agree with the picture: the finger reaches Card where Card is what the
    // eye sees.
    EXPECT_EQ(engine::TopInteractiveNode(*tw, {150, 150}), popup);
}

}  // namespace
