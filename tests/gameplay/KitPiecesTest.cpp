// The level kit (assets/Kit/): every piece is a template that loads and builds on its own, and
// holds only art, colliders and self-contained components: a field that names a node by path
// would be read from the root of the level that uses the piece, not from the piece. With
// LAMPLIT_UPDATE_REFERENCES set, docs/kit.png shows every piece with its resource path.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;
using testing_support::TestWorld;

namespace {

// Resource paths of every piece of the kit ("Kit/Props/Window"), sorted.
std::vector<std::string> KitPieces() {
    const fs::path assets(LAMPLIT_ASSET_DIR);
    std::vector<std::string> pieces;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(assets / "Kit", error)) {
        if (entry.path().extension() != ".json") continue;
        fs::path relative = fs::relative(entry.path(), assets);
        relative.replace_extension();
        pieces.push_back(relative.generic_string());
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// Remembers whether a field's check asked for a node: then the field is a node path.
struct PathProbe : engine::TemplateCheck {
    mutable bool asked = false;
    bool HasNode(std::string_view) const override {
        asked = true;
        return true;
    }
};

// The fields of a piece's components that refer to nodes by path, as "Node/Path: Type.field".
void CollectPathFields(const engine::Template::NodeData& node, const std::string& path,
                       std::vector<std::string>& found) {
    for (const auto& component : node.components) {
        for (const auto& [key, value] : component.fields.items()) {
            for (const auto& field : component.type->fields) {
                if (field.name != key) continue;
                PathProbe probe;
                field.check(value, probe);
                if (probe.asked) found.push_back(path + ": " + component.type->name + "." + key);
            }
        }
    }
    for (const auto& child : node.children)
        CollectPathFields(child, path.empty() ? child.name : path + "/" + child.name, found);
}

TEST(KitPiecesTest, EveryPieceLoadsAloneAndNamesNoNodeByPath) {
    RegisterGameComponents();
    const auto pieces = KitPieces();
    EXPECT_GE(pieces.size(), 8u) << "the kit's rooms, furniture and characters are missing";
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(piece);
        TestWorld tw;
        auto loaded = tw->GetResources().LoadTemplate(piece);
        ASSERT_TRUE(loaded) << piece << " does not load";
        EXPECT_TRUE(loaded->Instantiate(*tw, testing_support::AddTestCanvas(*tw)));
        std::vector<std::string> pathFields;
        CollectPathFields(loaded->Root(), "", pathFields);
        for (const auto& field : pathFields)
            ADD_FAILURE() << piece << " names a node by path in " << field
                          << "; such fields belong in the level";
    }
}

// Where two loaded node trees differ ("Scene/Changed/Books/Red: scale"), or "" when they are
// the same: names, flags, layout, placement and every component's type and fields.
std::string FirstDifference(const engine::Template::NodeData& a,
                            const engine::Template::NodeData& b, const std::string& path) {
    const std::string at = path.empty() ? a.name : path + "/" + a.name;
    if (a.name != b.name) return at + ": named " + b.name + " written out";
    if (a.active != b.active) return at + ": active";
    if (a.rect.has_value() != b.rect.has_value()) return at + ": rect given or not";
    if (a.rect) {
        const auto &p = *a.rect, &q = *b.rect;
        if (p.anchorMin != q.anchorMin || p.anchorMax != q.anchorMax || p.pivot != q.pivot ||
            p.anchoredPosition != q.anchoredPosition || p.sizeDelta != q.sizeDelta)
            return at + ": rect";
    }
    if (a.position != b.position) return at + ": position";
    if (a.rotation != b.rotation) return at + ": rotation";
    if (a.scale != b.scale) return at + ": scale";
    if (a.components.size() != b.components.size()) return at + ": number of components";
    for (size_t i = 0; i < a.components.size(); ++i) {
        const auto &c = a.components[i], &d = b.components[i];
        if (c.type != d.type) return at + ": component " + std::to_string(i) + " type";
        if (c.fields != d.fields)
            return at + ": " + c.type->name + " " + c.fields.dump() + " vs " + d.fields.dump();
    }
    if (a.children.size() != b.children.size()) return at + ": number of children";
    for (size_t i = 0; i < a.children.size(); ++i)
        if (auto diff = FirstDifference(a.children[i], b.children[i], at); !diff.empty())
            return diff;
    return "";
}

// Pieces used with every kind of override (name, rect, rotation, scale, a component merged
// field by field, a component added, a child hidden, a path into the piece, a piece inside the
// piece, a node removed, a child added) give the very nodes, and picture, of the file that
// spells them out.
TEST(KitPiecesTest, APieceUsedWithOverridesEqualsTheSameNodesWrittenOut) {
    RegisterGameComponents();
    TestWorld tw;
    tw.UseFixtures();
    auto withPieces = tw->GetResources().LoadTemplate("KitUse/WithOverrides");
    auto writtenOut = tw->GetResources().LoadTemplate("KitUse/WrittenOut");
    ASSERT_TRUE(withPieces && writtenOut);
    EXPECT_EQ(FirstDifference(withPieces->Root(), writtenOut->Root(), ""), "");

    auto picture = [](const engine::Template& scene) {
        TestWorld world;
        world.UseFixtures();
        engine::Node* canvas = testing_support::AddTestCanvas(*world);
        engine::Node* area = world->CreateNode("Area", canvas);
        area->Layout().sizeDelta = {1080, 1300};
        scene.Instantiate(*world, area);
        engine::OffscreenRenderer out(270, 480);
        return testing_support::RenderFrame(*world, out);
    };
    const auto a = picture(*withPieces), b = picture(*writtenOut);
    EXPECT_EQ(engine::Compare(a, b, 0).differingShare, 0);
}

// A picture of one piece in a cream level area with its resource path underneath; a piece smaller
// than the area is shown larger, so that a clock reads as well as a room.
engine::PixelImage PictureOfPiece(const std::string& piece, engine::OffscreenRenderer& out) {
    TestWorld tw;
    engine::Node* canvas = testing_support::AddTestCanvas(*tw);
    engine::Node* area = tw->CreateNode("Area", canvas);
    area->Layout().sizeDelta = {1080, 1300};
    area->AddComponent<engine::Image>()->color = engine::Color{1, 0.957f, 0.878f, 1};
    if (engine::Node* shown = tw->GetResources().Instantiate(piece, area)) {
        const auto& layout = shown->Layout();
        const float largest = std::max(layout.sizeDelta.x, layout.sizeDelta.y);
        if (layout.anchorMin == layout.anchorMax && largest > 0) {
            const float zoom = std::clamp(800 / largest, 1.0f, 3.0f);
            shown->SetLocalScale({zoom, zoom, 1});
        }
    }
    engine::Node* label = tw->CreateNode("Label", canvas);
    label->Layout().anchoredPosition = {0, -780};
    label->Layout().sizeDelta = {1080, 200};
    auto* text = label->AddComponent<engine::Text>();
    text->SetText(piece.substr(piece.find('/') + 1));
    text->fontSize = 84;
    text->bold = true;
    text->color = engine::Color{0.176f, 0.165f, 0.290f, 1};  // ink
    return testing_support::RenderFrame(*tw, out);
}

TEST(KitPiecesTest, PictureOfTheKit) {
    if (!std::getenv("LAMPLIT_UPDATE_REFERENCES"))
        GTEST_SKIP() << "set LAMPLIT_UPDATE_REFERENCES to make docs/kit.png again";
    RegisterGameComponents();
    constexpr int kColumns = 6, kCellWidth = 180, kCellHeight = 320, kGap = 8;
    engine::OffscreenRenderer out(kCellWidth * 3, kCellHeight * 3);
    ASSERT_TRUE(out.Ok());
    const auto pieces = KitPieces();
    const int rows = (static_cast<int>(pieces.size()) + kColumns - 1) / kColumns;
    engine::PixelImage sheet;
    sheet.width = kColumns * kCellWidth + (kColumns - 1) * kGap;
    sheet.height = rows * kCellHeight + (rows - 1) * kGap;
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto small = PictureOfPiece(pieces[i], out).Downscaled(kCellWidth, kCellHeight);
        const int left = static_cast<int>(i % kColumns) * (kCellWidth + kGap);
        const int top = static_cast<int>(i / kColumns) * (kCellHeight + kGap);
        for (int y = 0; y < kCellHeight; ++y)
            std::copy_n(small.At(0, y), static_cast<size_t>(kCellWidth) * 4,
                        &sheet.rgba[(static_cast<size_t>(top + y) * sheet.width + left) * 4]);
    }
    EXPECT_TRUE(sheet.SavePng(fs::path(LAMPLIT_DOCS_DIR) / "kit.png"));
    // One big picture per piece as well, for a close look while making it.
    if (const char* folder = std::getenv("LAMPLIT_KIT_PICTURES")) {
        engine::OffscreenRenderer big(540, 960);
        for (const auto& piece : pieces) {
            std::string name = piece;
            std::replace(name.begin(), name.end(), '/', '_');
            PictureOfPiece(piece, big).SavePng(fs::path(folder) / (name + ".png"));
        }
    }
}

// Resource paths of every level of both modes ("Levels/Level7"), and of the kit's pieces.
std::vector<std::string> EveryTemplateUsingTheKit() {
    std::vector<std::string> paths = KitPieces();
    const fs::path assets(LAMPLIT_ASSET_DIR);
    for (const char* folder : {"Levels", "FindItemLevels"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(assets / folder, error))
            if (entry.path().extension() == ".json")
                paths.push_back(std::string(folder) + "/" + entry.path().stem().string());
    }
    return paths;
}

// Every speech bubble of the node tree (a node with a "Bubble" and a "Tail"), by its path.
void CollectBubbles(engine::Node& node, const std::string& path,
                    std::vector<std::pair<std::string, engine::Node*>>& found) {
    if (node.Find("Bubble") && node.Find("Tail")) found.emplace_back(path, &node);
    for (const auto& child : node.Children())
        CollectBubbles(*child, path + "/" + child->Name(), found);
}

// A bubble's tail points out of it, at whoever speaks. A "rect" given to the tail replaces
// its whole rect: one that moves it sideways but leaves out its anchors puts it in the middle
// of the bubble, where nobody sees it.
TEST(KitPiecesTest, EverySpeechBubblesTailShowsOutsideItsBubble) {
    RegisterGameComponents();
    for (const std::string& path : EveryTemplateUsingTheKit()) {
        SCOPED_TRACE(path);
        TestWorld tw;
        auto loaded = tw->GetResources().LoadTemplate(path);
        ASSERT_TRUE(loaded) << path << " does not load";
        engine::Node* root = loaded->Instantiate(*tw, testing_support::AddTestCanvas(*tw));
        ASSERT_NE(root, nullptr);
        tw.Step();
        std::vector<std::pair<std::string, engine::Node*>> bubbles;
        CollectBubbles(*root, path, bubbles);
        for (const auto& [at, bubble] : bubbles) {
            const engine::Node& tail = *bubble->Find("Tail");
            const engine::Node& body = *bubble->Find("Bubble");
            const engine::Vec2 tip = body.WorldToLocal().Apply(
                tail.LocalToWorld().Apply(tail.RectMin() + tail.RectSize() * 0.5f));
            const engine::Vec2 low = body.RectMin(), high = body.RectMin() + body.RectSize();
            const bool inside = tip.x > low.x && tip.x < high.x && tip.y > low.y && tip.y < high.y;
            EXPECT_FALSE(inside) << at << ": the tail is hidden behind the bubble (its centre at "
                                 << tip.x << ", " << tip.y << " of the bubble)";
        }
    }
}

}  // namespace
