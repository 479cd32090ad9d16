// What the engine gives tools: the nodes drawn under a point, a gizmo layer, a canvas view wider
// than the portrait canvas, and templates forgotten so that their files are read again.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/input/HitTest.h"
#include "engine/render/Canvas.h"
#include "engine/render/Gizmos.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "support/TestWorld.h"

using engine::Vec2;

namespace {

// Adds an image node under the given parent, which owns it. The offset is measured from the
// parent's middle, so {50, 0} with size {200, 200} covers x from -50 to 150.
engine::Node* Box(engine::Node* parent, const std::string& name, Vec2 at, Vec2 size) {
    engine::Node* node = parent->CreateChild(name);
    node->Layout().anchoredPosition = at;
    node->Layout().sizeDelta = size;
    node->AddComponent<engine::Image>();
    return node;
}

TEST(ToolAidsTest, DrawnNodesAtListsWhatIsDrawnThereTopMostFirst) {
    engine::World world;
    engine::Node* canvas = world.CreateNode("Canvas");
    canvas->Layout().sizeDelta = {1080, 1920};
    // The scale shrinks 1080 by 1920 to 5.625 by 10 world units, yet the points asked about below
    // are in canvas units: Rubbed, placed at -150, is found at -150.
    canvas->SetLocalScale({1 / 192.0f, 1 / 192.0f, 1});
    engine::Node* back = Box(canvas, "Back", {0, 0}, {400, 400});
    engine::Node* front = Box(canvas, "Front", {50, 0}, {200, 200});
    engine::Node* hidden = Box(canvas, "Hidden", {0, 0}, {100, 100});
    hidden->SetActive(false);
    engine::Node* faded = Box(canvas, "Faded", {0, 0}, {100, 100});
    faded->GetComponent<engine::Image>()->color.a = 0;
    engine::Node* mask = canvas->CreateChild("Mask");
    mask->Layout().sizeDelta = {1080, 1920};
    mask->AddComponent<engine::RawImage>()->mode = engine::RawImageMode::EraseChildren;
    // Covers x from -180 to -120, clear of the origin and of Front, so it can only turn up in the
    // second query.
    engine::Node* rubbed = Box(mask, "Rubbed", {-150, 0}, {60, 60});
    engine::Node* sorted = Box(canvas, "Sorted", {0, 0}, {60, 60});
    // As the last sibling this node would come first in the list. Its own sorting order of -1 puts
    // it beneath Back instead.
    sorted->AddComponent<engine::Canvas>()->overrideSorting = true;
    sorted->GetComponent<engine::Canvas>()->sortingOrder = -1;
    world.Step(1 / 60.0);

    // Hidden and Faded cover the origin as well, but an inactive node and one with zero alpha draw
    // nothing, so neither is listed.
    EXPECT_EQ(engine::DrawnNodesAt(*canvas, {0, 0}),
              (std::vector<engine::Node*>{front, back, sorted}));
    // Mask spans the whole canvas and erases rather than draws, so it is left out while its child
    // is still reported. Rubbed precedes Back because Mask is a later sibling.
    EXPECT_EQ(engine::DrawnNodesAt(*canvas, {-150, 0}), (std::vector<engine::Node*>{rubbed, back}));
    // Back ends at 200, but this point is still inside Canvas and Mask, so an empty result shows
    // that neither of those is reported.
    EXPECT_TRUE(engine::DrawnNodesAt(*canvas, {400, 400}).empty());
}

TEST(ToolAidsTest, AGizmoLayerKeepsItsPiecesAndHidesWhatAPictureDoesNotUse) {
    engine::World world;
    engine::Node* node = world.CreateNode("Gizmos");
    node->Layout().sizeDelta = {1080, 1920};
    auto* layer = node->AddComponent<engine::GizmoLayer>();
    layer->Begin();
    layer->Line({0, 0}, {100, 0}, {1, 0, 0, 1});
    layer->Ring({0, 0}, 50, {0, 1, 0, 1});
    layer->Label({0, 0}, "1", {0, 0, 1, 1});
    layer->End();
    ASSERT_EQ(node->ChildCount(), 3u);
    EXPECT_NE(node->Child(0)->GetComponent<engine::LineRenderer>(), nullptr);
    // A ring is given by its radius, so 50 becomes a node 100 across.
    EXPECT_EQ(node->Child(1)->SizeDelta(), (Vec2{100, 100}));
    EXPECT_EQ(node->Child(2)->GetComponent<engine::Text>()->text, "1");
    // The next picture draws less: the pieces stay, the spare one is hidden.
    layer->Begin();
    // Pieces are handed out again from the first child, so the disc takes the node that held the
    // line. That node now has both components, and only the one in use may stay enabled.
    layer->Disc({10, 10}, 5, {1, 1, 1, 1});
    // A handle has two colours and takes two pieces, which together with the disc keeps all three
    // children in use.
    layer->Handle({20, 20}, 24, {1, 1, 1, 1}, {0, 0, 0, 1});
    layer->End();
    EXPECT_EQ(node->ChildCount(), 3u);
    EXPECT_EQ(layer->ShapeCount(), 3u);
    EXPECT_TRUE(node->Child(0)->GetComponent<engine::Image>()->Enabled());
    EXPECT_FALSE(node->Child(0)->GetComponent<engine::LineRenderer>()->Enabled());
    EXPECT_TRUE(node->Child(2)->ActiveSelf());
    // An empty picture uses no piece, so every child must be switched off, or the last picture
    // would stay on screen.
    layer->Begin();
    layer->End();
    for (const auto& child : node->Children()) EXPECT_FALSE(child->ActiveSelf());
}

TEST(ToolAidsTest, AWideViewKeepsThePortraitCanvasInTheMiddleAtTheSameScale) {
    const auto game = engine::Letterbox(540, 960);
    const auto wide = engine::Letterbox(1620, 960, 3240);
    EXPECT_FLOAT_EQ(wide.scale, game.scale);
    // At scale 0.5 the 1080 canvas is 540 pixels wide, leaving (1620 - 540) / 2 = 540 on each
    // side. The offset is that of the portrait canvas, not of the wide view.
    EXPECT_FLOAT_EQ(wide.x, 540);
    EXPECT_FLOAT_EQ(wide.y, 0);
    // Canvas coordinates start in the middle: (0 - 540) / 0.5 is -1080 from the canvas's left
    // edge, which itself lies at -540, giving -1620.
    EXPECT_EQ(wide.ToCanvas({0, 480}), (Vec2{-1620, 0}));
    // Narrower than asked: the view fits across and leaves bars above and below.
    const auto narrow = engine::Letterbox(810, 960, 3240);
    // The smaller of 810 / 3240 = 0.25 and 960 / 1920 = 0.5 wins. The height is then 480 pixels,
    // leaving bars of 240.
    EXPECT_FLOAT_EQ(narrow.scale, 0.25f);
    EXPECT_FLOAT_EQ(narrow.y, 240);
    engine::World world;
    EXPECT_EQ(engine::CanvasViewWidth(world), engine::kCanvasWidth);
    world.Service<engine::CanvasView>().width = 10;  // never narrower than the canvas
    EXPECT_EQ(engine::CanvasViewWidth(world), engine::kCanvasWidth);
}

TEST(ToolAidsTest, AForgottenTemplateIsReadFromItsFileAgain) {
    testing_support::TempDir dir;
    engine::World world;
    world.GetResources().SetRoot(dir.path);
    const auto write = [&](const char* name) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next load.
        std::ofstream(dir.path / "Thing.json") << "{\"name\": \"" << name << "\"}";
    };
    write("First");
    ASSERT_EQ(world.GetResources().LoadTemplate("Thing")->Root().name, "First");
    write("Second");
    EXPECT_EQ(world.GetResources().LoadTemplate("Thing")->Root().name, "First");  // cached
    // Takes the name that was given to LoadTemplate, without the folder or the extension.
    world.GetResources().Forget("Thing");
    EXPECT_EQ(world.GetResources().LoadTemplate("Thing")->Root().name, "Second");
}

}  // namespace
