#include <gtest/gtest.h>

#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/render/Graphic.h"
#include "support/TestWorld.h"

using engine::Button;
using engine::Color;
using engine::Node;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

// A blue 200x100 button at the centre of the canvas, and an empty spot at (400, 400).
class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Node* canvas = tw->CreateNode("Canvas");
        canvas->Layout().sizeDelta = {1080, 1920};
        Node* node = canvas->CreateChild("Button");
        node->Layout().sizeDelta = {200, 100};
        image = node->AddComponent<engine::Image>();
        image->color = kBlue;
        button = node->AddComponent<Button>();
        button->onClick += [this] { ++clicks; };
    }
    engine::Input& In() { return tw->Service<engine::Input>(); }
    void Down(Vec2 p) {
        In().PointerDown(0, p);
        tw.Step();
    }
    void Move(Vec2 p) {
        In().PointerMove(0, p);
        tw.Step();
    }
    void Up(Vec2 p) {
        In().PointerUp(0, p);
        tw.Step();
    }

    static constexpr Color kBlue{0.2f, 0.4f, 1, 1};
    static constexpr Vec2 kInside{10, 10};
    static constexpr Vec2 kOutside{400, 400};
    TestWorld tw;
    engine::Image* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnlyOnAReleaseInsideAfterAPressInside) {
    struct Case {
        const char* what;
        std::vector<std::pair<char, Vec2>> steps;  // d(own), m(ove), u(p)
        int clicks;
    };
    const Case cases[] = {
        {"tap", {{'d', kInside}, {'u', kInside}}, 1},
        {"press elsewhere, release on the button",
         {{'d', kOutside}, {'m', kInside}, {'u', kInside}},
         0},
        {"press on the button, release elsewhere",
         {{'d', kInside}, {'m', kOutside}, {'u', kOutside}},
         0},
        {"slide out and back in",
         {{'d', kInside}, {'m', kOutside}, {'m', {-20, 5}}, {'u', {-20, 5}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        for (auto [kind, p] : c.steps) {
            if (kind == 'd') Down(p);
            if (kind == 'm') Move(p);
            if (kind == 'u') Up(p);
        }
        tw.Step();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(button->IsPressed());
    }
}

TEST_F(ButtonTest, ACancelledPressDoesNotClick) {
    Down(kInside);
    In().PointerCancel(0);
    tw.Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, HeldButtonIsTintedAndSquashedThenRestored) {
    button->GetNode().SetLocalScale({2, 2, 1});
    Down(kInside);
    EXPECT_EQ(image->color, (Color{kBlue.r * 0.78f, kBlue.g * 0.78f, kBlue.b * 0.78f, 1}));
    EXPECT_FLOAT_EQ(button->GetNode().LocalScale().x, 2 * Button::kPressedScale);
    Move(kOutside);  // off the button: looks released, still held
    EXPECT_EQ(image->color, kBlue);
    EXPECT_FLOAT_EQ(button->GetNode().LocalScale().x, 2);
    Move(kInside);
    Up(kInside);
    EXPECT_EQ(image->color, kBlue);
    EXPECT_EQ(button->GetNode().LocalScale(), (engine::Vec3{2, 2, 1}));
    EXPECT_EQ(clicks, 1);
}

// The squash shrinks the button under the finger. A finger resting near the edge trembles by a
// unit or two; that must not flip the button between its held and released looks every frame.
TEST_F(ButtonTest, AFingerTremblingNearTheEdgeKeepsThePressedLook) {
    const Vec2 nearEdge{96, 0};  // inside the 200-wide button, outside its squashed 184
    Down({95, 0});
    for (int i = 0; i < 4; ++i) {
        Move(i % 2 ? Vec2{95, 0} : nearEdge);
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(button->GetNode().LocalScale().x, Button::kPressedScale);
        EXPECT_NE(image->color, kBlue);
    }
    // Leaving the button for real still shows it released, and coming back shows it held.
    Move({104, 0});
    EXPECT_FLOAT_EQ(button->GetNode().LocalScale().x, 1);
    EXPECT_EQ(image->color, kBlue);
    Move(nearEdge);
    EXPECT_FLOAT_EQ(button->GetNode().LocalScale().x, Button::kPressedScale);
    Up(nearEdge);
    EXPECT_EQ(clicks, 1);
}

// Something drawn over the button takes the finger even where the resting button would be.
TEST_F(ButtonTest, AnElementOnTopStillCountsAsLeaving) {
    Node* cover = button->GetNode().Parent()->CreateChild("Cover");
    cover->Layout().anchoredPosition = {146, 0};
    cover->Layout().sizeDelta = {100, 100};  // over the button's right edge, from x = 96
    cover->AddComponent<engine::Image>()->raycastTarget = true;
    Down({90, 0});
    Move({97, 0});
    EXPECT_FLOAT_EQ(button->GetNode().LocalScale().x, 1);
    Up({97, 0});
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, NotInteractableShowsDisabledTintIgnoresTapsAndStillCatchesThem) {
    // A touch target below the button must not get the touch either.
    int below = 0;
    Node* under = button->GetNode().Parent()->CreateChild("Under");
    under->Layout().sizeDelta = {1080, 1920};
    under->SetAsFirstSibling();
    auto* behind = under->AddComponent<Button>();
    behind->onClick += [&] { ++below; };

    button->SetInteractable(false);
    EXPECT_EQ(image->color.a, 0.5f);
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(button->GetNode().LocalScale(), (engine::Vec3{1, 1, 1}));

    button->SetInteractable(true);
    EXPECT_EQ(image->color, kBlue);
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ClickHandlerMayHideTheButton) {
    button->onClick += [this] { button->GetNode().SetActive(false); };
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetNode().LocalScale(), (engine::Vec3{1, 1, 1}));
}

}  // namespace
