/*
 * Checks how raw pointer, key and text events turn into per-frame input state, and which node
 * under a point takes a touch. Events handed to the input service wait until the next world step,
 * so the tests send events, step, and then read the touch, keys or text of that frame. The hit
 * tests build small node trees in canvas units and ask for the interactive node at a point, with
 * disabled parts, canvas groups, masks, rotation and draw order in play.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/HitTest.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Input;
using engine::Node;
using engine::TouchPhase;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

class InputTest : public ::testing::Test {
  protected:
    Input& In() { return tw->Service<Input>(); }
    TestWorld tw;
};

// Follows one finger from down to up, one step at a time. The ended touch stays readable for one
// frame, and only the step after it brings the count back to 0.
TEST_F(InputTest, PointerEventsBecomeOnePhaseAFrame) {
    In().PointerDown(0, {10, 20});
    tw.Step();
    ASSERT_EQ(In().TouchCount(), 1);
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(In().GetTouch(0).position, (Vec2{10, 20}));

    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Stationary);

    In().PointerMove(0, {15, 20});
    In().PointerMove(0, {30, 25});
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the last frame's position, not from the last event: {30, 25}
    // minus {10, 20} gives {20, 5}.
    EXPECT_EQ(In().GetTouch(0).deltaPosition, (Vec2{20, 5}));  // both moves of the frame

    In().PointerUp(0, {31, 25});
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(In().GetTouch(0).position, (Vec2{31, 25}));

    tw.Step();
    EXPECT_EQ(In().TouchCount(), 0);
}

// Scripts driving the window wait for these lines: one per frame with a touch, in the order
// the game takes them, and the clock now and then while nothing touches.
TEST_F(InputTest, TheTraceLogsEachFramesTouchAndTheClock) {
    engine::LogCapture log;
    In().SetTrace(true);
    // The trace prints whole canvas units, rounded to the nearest: 10.4 becomes 10 and -20.6
    // becomes -21.
    In().PointerDown(0, {10.4f, -20.6f});
    tw.Step();
    In().PointerMove(0, {40, 5});
    // The first of these two frames reports the move and the second, with no new event, reports
    // Stationary. Frames are 1/60 s long, which gives the times 0.017, 0.033, 0.050 and 0.067.
    tw.Step(2);
    In().PointerUp(0, {41, 6});
    tw.Step(12);
    std::vector<std::string> touches;
    int clocks = 0;
    for (const auto& line : log.Lines()) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        if (line.text.rfind("Touch ", 0) == 0) touches.push_back(line.text);
        clocks += line.text.rfind("Clock ", 0) == 0;
    }
    EXPECT_EQ(touches, (std::vector<std::string>{
                           "Touch Began 10 -21 at 0.017", "Touch Moved 40 5 at 0.033",
                           "Touch Stationary 40 5 at 0.050", "Touch Ended 41 6 at 0.067"}));
    // A tenth of a second apart over 15 frames (0.25 s).
    EXPECT_GE(clocks, 2) << log.Text();
    EXPECT_LE(clocks, 3) << log.Text();

    // Switching the trace off must silence it at once, even for a touch that begins right
    // afterwards.
    In().SetTrace(false);
    In().PointerDown(0, {1, 1});
    tw.Step(10);
    EXPECT_EQ(log.CountContaining("Touch Began 1 1"), 0);
}

// Down and up arrive before the same step, yet the release is held back a frame. Code that polls
// once per frame therefore never misses the start of a short tap.
TEST_F(InputTest, AQuickTapIsSeenAsBeganThenEnded) {
    In().PointerDown(0, {1, 1});
    In().PointerUp(0, {2, 2});
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Began);
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(In().GetTouch(0).position, (Vec2{2, 2}));
    tw.Step();
    EXPECT_EQ(In().TouchCount(), 0);
}

TEST_F(InputTest, OnlyTheFirstFingerIsATouch) {
    In().PointerDown(3, {0, 0});
    In().PointerDown(4, {100, 100});
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).fingerId, 3);
    // Finger 4 went down while finger 3 was the touch, so its move and release change nothing: the
    // touch stays Stationary at {0, 0}.
    In().PointerMove(4, {200, 200});
    In().PointerUp(4, {200, 200});
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(In().GetTouch(0).position, (Vec2{0, 0}));
    In().PointerCancel(3);
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Canceled);
    // Once the first finger is gone, the next one to go down is the touch.
    In().PointerDown(4, {5, 5});
    tw.Step();
    EXPECT_EQ(In().GetTouch(0).fingerId, 4);
    EXPECT_EQ(In().GetTouch(0).phase, TouchPhase::Began);
}

TEST_F(InputTest, KeysAndTextLastOneFrame) {
    In().KeyPressed(engine::Key::Escape);
    In().TextEntered("hé");
    EXPECT_FALSE(In().GetKeyDown(engine::Key::Escape));  // not before the frame starts
    tw.Step();
    EXPECT_TRUE(In().GetKeyDown(engine::Key::Escape));
    EXPECT_FALSE(In().GetKeyDown(engine::Key::Enter));
    EXPECT_EQ(In().TextThisFrame(), "hé");
    tw.Step();
    EXPECT_FALSE(In().GetKeyDown(engine::Key::Escape));
    EXPECT_EQ(In().TextThisFrame(), "");
}

TEST_F(InputTest, CanvasAndWorldUnits) {
    // One world unit is 192 canvas units, so {192, -384} maps to {1, -2} and {0.5, 1} maps back to
    // {96, 192}.
    EXPECT_EQ(Input::CanvasToWorld({192, -384}), (Vec2{1, -2}));
    EXPECT_EQ(Input::WorldToCanvas({0.5f, 1}), (Vec2{96, 192}));
}

// A canvas like the start scene's (scaled to world units) holding a 200x100 panel at (100, 0).
class HitTestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas = testing_support::AddTestCanvas(*tw);
        panel = Rect(canvas, "Panel", {100, 0}, {200, 100});
    }
    Node* Rect(Node* parent, const char* name, Vec2 pos, Vec2 size) {
        Node* n = parent->CreateChild(name);
        n->Layout().anchoredPosition = pos;
        n->Layout().sizeDelta = size;
        return n;
    }
    // Takes canvas units, like the layout of the nodes, although the canvas itself is scaled to
    // world units.
    bool Over(Vec2 p) { return engine::IsPointerOverInteractive(*tw, p); }
    TestWorld tw;
    Node* canvas = nullptr;
    Node* panel = nullptr;
};

TEST_F(HitTestTest, WhatCountsAsInteractive) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the case lambdas capture nothing.
        void (*make)(Node*);
        bool over;
    };
    const Case cases[] = {
        {"nothing", [](Node*) {}, false},
        {"a graphic that is no touch target", [](Node* n) { n->AddComponent<engine::Image>(); },
         false},
        {"a touch target", [](Node* n) { n->AddComponent<engine::Image>()->raycastTarget = true; },
         true},
        {"a button", [](Node* n) { n->AddComponent<engine::Button>(); }, true},
        {"a disabled touch target",
         [](Node* n) {
             auto* image = n->AddComponent<engine::Image>();
             image->raycastTarget = true;
             image->SetEnabled(false);
         },
         false},
        {"an inactive button",
         [](Node* n) {
             n->AddComponent<engine::Button>();
             n->SetActive(false);
         },
         false},
        {"a button under a group that lets touches through",
         [](Node* n) {
             n->AddComponent<engine::Button>();
             n->Parent()->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
         },
         false},
        {"a button under a group that blocks",
         [](Node* n) {
             n->AddComponent<engine::Button>();
             n->Parent()->AddComponent<engine::CanvasGroup>();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new holder for each case keeps a canvas group added to the target's parent from
        // reaching the next case. The target covers the fixture's panel exactly, but the panel has
        // no component that takes touches and so never counts.
        Node* holder = Rect(canvas, "Holder", {}, {1080, 1920});
        Node* target = Rect(holder, "Target", {100, 0}, {200, 100});
        c.make(target);
        // The target spans x 0 to 200 and y -50 to 50, so {150, 40} is inside it and {201, 0} is
        // one unit past its right edge.
        EXPECT_EQ(Over({150, 40}), c.over);
        EXPECT_FALSE(Over({201, 0}));  // just outside the rectangle
        holder->Destroy();
        // Destroy takes effect at the end of the frame, so the holder is gone only after this
        // step.
        tw.Step();
    }
}

TEST_F(HitTestTest, RectanglesAreInCanvasUnitsThroughScaleAndRotation) {
    panel->AddComponent<engine::Button>();
    EXPECT_TRUE(Over({0, -50}));   // lower-left corner
    EXPECT_TRUE(Over({200, 50}));  // upper-right corner
    EXPECT_FALSE(Over({-1, 0}));
    panel->SetLocalEuler({0, 0, 90});  // now 100 wide and 200 high around (100, 0)
    // Turned by 90 degrees the panel spans x 50 to 150 and y -100 to 100. {100, 95} was outside
    // before the turn and is inside now; for {190, 0} it is the other way round.
    EXPECT_TRUE(Over({100, 95}));
    EXPECT_FALSE(Over({190, 0}));
}

TEST_F(HitTestTest, AMaskClipsTouchesOfItsSubtree) {
    Node* viewport = Rect(canvas, "Viewport", {0, 0}, {100, 100});
    viewport->AddComponent<engine::RectMask2D>();
    Node* content = Rect(viewport, "Item", {0, 80}, {100, 100});  // half outside the viewport
    content->AddComponent<engine::Button>();
    // The item spans y 30 to 130 and the viewport ends at y 50, so only the strip from 30 to 50
    // can be touched.
    EXPECT_TRUE(Over({0, 40}));
    EXPECT_FALSE(Over({0, 100}));  // inside the item, outside the viewport
}

TEST_F(HitTestTest, LaterSiblingsAndSortedCanvasesAreOnTop) {
    // Both buttons cover the same square, so only draw order decides. The one created later is the
    // later sibling and wins until a canvas changes the order.
    auto* under = Rect(canvas, "Under", {0, 0}, {300, 300})->AddComponent<engine::Button>();
    auto* over = Rect(canvas, "Over", {0, 0}, {300, 300})->AddComponent<engine::Button>();
    EXPECT_EQ(engine::TopInteractiveNode(*tw, {0, 0}), &over->GetNode());
    // An overriding canvas with a higher order draws later, wherever it sits in the tree.
    auto* sorted = under->GetNode().AddComponent<engine::Canvas>();
    sorted->overrideSorting = true;
    sorted->sortingOrder = 5;
    EXPECT_EQ(engine::TopInteractiveNode(*tw, {0, 0}), &under->GetNode());
    // A child image of a button hands its touches to the button.
    auto* icon = Rect(&over->GetNode(), "Icon", {0, 0}, {50, 50})->AddComponent<engine::Image>();
    icon->raycastTarget = true;
    // A negative order puts the sorted canvas below the rest, so the other button and its icon are
    // on top again.
    sorted->sortingOrder = -1;
    EXPECT_EQ(engine::TopInteractiveNode(*tw, {0, 0}), &icon->GetNode());
    // The hit test reports the icon itself, the topmost touch target. Finding the component that
    // handles the touch is a second step, which climbs from the icon to its parent's button.
    EXPECT_EQ(engine::PointerHandlerFor(&icon->GetNode()), over);
}

}  // namespace
