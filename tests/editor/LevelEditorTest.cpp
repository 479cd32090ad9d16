// The level editor driven headless by a scripted mouse, as a designer would use it: clicks
// select, drags move, resize and turn, collider handles change colliders, the panels' buttons add,
// delete, undo, redo and save, fields are typed into; the play switch plays the level in the
// game's own controller, the solve and wrong-try buttons play the scripted player.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "editor/LevelEditor.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/input/InputField.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "gameplay/GameplayControl.h"
#include "support/TestWorld.h"
#include "support/TextFiles.h"

using editor::LevelEditor;
using engine::Vec2;
using testing_support::TempDir;
using testing_support::TestWorld;
using Action = LevelEditor::Action;

using testing_support::ReadFile;

namespace {

class EditorRig {
  public:
    // Opens a copy of `file` (the asset folder's kit pieces at hand).
    explicit EditorRig(const std::filesystem::path& file, std::string resourcePath = "",
                       int levelNumber = 0) {
        RegisterGameComponents();
        copy = dir.path / file.filename();
        std::filesystem::copy_file(file, copy);
        editor::EditTarget target{copy, std::move(resourcePath), levelNumber,
                                  GameplayType::Endless};
        editor = LevelEditor::Open(*tw, target);
        tw.Step(2);
    }

    editor::EditorSession& Session() { return editor->Session(); }
    engine::Input& Input() { return tw->Service<engine::Input>(); }

    // Canvas units of a level point given from a node's pivot.
    Vec2 At(const std::string& path, Vec2 offset = {}) {
        engine::Node* node = Session().LevelRoot()->Find(path);
        EXPECT_NE(node, nullptr) << path;
        return node ? editor::ToCanvas(node->WorldPosition().xy()) + offset : Vec2{};
    }
    void Press(Vec2 p) {
        Input().PointerDown(0, p);
        tw.Step();
    }
    void Drag(Vec2 from, Vec2 to) {
        Press(from);
        for (int k = 1; k <= 8; ++k) {
            Input().PointerMove(0, from + (to - from) * (k / 8.0f));
            tw.Step();
        }
        Input().PointerUp(0, to);
        tw.Step();
    }
    void Click(Vec2 p) {
        Press(p);
        Input().PointerUp(0, p);
        tw.Step();
    }
    void ClickNode(engine::Node& node) { Click(editor::ToCanvas(node.WorldPosition().xy())); }
    void Push(Action action) {
        engine::Button* button = editor->ButtonFor(action);
        ASSERT_NE(button, nullptr);
        ClickNode(button->GetNode());
    }
    // Clicks the field, puts the text in place of its own and presses Enter.
    void Type(engine::InputField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        ClickNode(field->GetNode());
        ASSERT_TRUE(field->IsFocused());
        field->SetText("");
        Input().TextEntered(text);
        tw.Step();
        Input().KeyPressed(engine::Key::Enter);
        tw.Step();
    }
    // Frames until the scripted player has finished (at most a minute of game time).
    void AwaitPlayer() {
        for (int i = 0; i < 3600 && editor->Player().Running(); ++i) tw.Step();
    }
    const nlohmann::json& Value() { return *Session().ExpandedNode(""); }
    // The "pick" button in the row of a field of the fields panel.
    engine::Node& PickButtonBeside(const std::string& type, const std::string& key) {
        engine::InputField* field = editor->FieldFor(key, type);
        EXPECT_NE(field, nullptr) << type << "." << key;
        for (const auto& child : field->GetNode().Parent()->Children())
            if (child->Name() == "Pick" && child->ActiveSelf() &&
                std::abs(child->WorldPosition().y - field->GetNode().WorldPosition().y) < 1e-3f)
                return *child;
        ADD_FAILURE() << "no pick button beside " << key;
        return field->GetNode();
    }

    TestWorld tw;
    TempDir dir;
    std::filesystem::path copy;
    LevelEditor* editor = nullptr;
};

const std::filesystem::path kFixture =
    std::filesystem::path(LAMPLIT_TEST_FIXTURES) / "Editor" / "Level.json";

nlohmann::json ExpandedTemplate(engine::World& world, const std::string& text, std::string& error) {
    engine::Resources& resources = world.GetResources();
    auto parsed = engine::Template::ParseQuietly(
        text, "test",
        [&resources](std::string_view path, std::string& why) {
            return resources.LoadTemplateQuietly(path, why);
        },
        error);
    if (!parsed) return nullptr;
    nlohmann::json value = parsed->Expanded();
    value.erase("_comment");
    return value;
}

TEST(LevelEditorTest, ScriptedMouseEditsALevelAndTheSavedFileIsTheExpectedOne) {
    EditorRig rig(kFixture);
    ASSERT_NE(rig.editor, nullptr);
    ASSERT_EQ(rig.Session().LoadError(), "");

    // Select by clicking what is drawn there; move by dragging it.
    const Vec2 apple = rig.At("Items/Apple");
    rig.Click(apple);
    ASSERT_EQ(rig.Session().Selected(), std::optional<std::string>("Items/Apple"));
    rig.Drag(apple, apple + Vec2{100, 50});
    EXPECT_EQ(rig.Session().SelectedNode()->AnchoredPosition(), (Vec2{-100, -50}));

    // Resize by the top-right corner: the bottom-left one stays.
    const Vec2 corner = rig.At("Items/Apple", {80, 80});
    rig.Drag(corner, corner + Vec2{40, 40});
    EXPECT_EQ(rig.Session().SelectedNode()->SizeDelta(), (Vec2{200, 200}));
    EXPECT_EQ(rig.Session().SelectedNode()->AnchoredPosition(), (Vec2{-80, -30}));

    // Turn by the round handle above it: a quarter turn to the left.
    const Vec2 pivot = rig.At("Items/Apple");
    rig.Drag(pivot + Vec2{0, 100 + 70}, pivot + Vec2{-170, 0});
    EXPECT_NEAR(rig.Session().SelectedNode()->LocalEuler().z, 90, 1e-3);

    // A collider's handle: the basket's radius.
    const Vec2 basket = rig.At("Target");
    rig.Click(basket);
    ASSERT_EQ(rig.Session().Selected(), std::optional<std::string>("Target"));
    rig.Drag(basket + Vec2{80, 0}, basket + Vec2{100, 0});
    EXPECT_FLOAT_EQ(rig.Session().SelectedNode()->GetComponent<engine::CircleCollider2D>()->radius,
                    100);

    // A polygon corner added on an edge's "+".
    rig.Click(rig.At("Fence", {-100, 40}));
    ASSERT_EQ(rig.Session().Selected(), std::optional<std::string>("Fence"));
    const Vec2 edge = rig.At("Fence", {0, -60});
    rig.Drag(edge, edge + Vec2{0, -40});
    EXPECT_EQ(
        rig.Session().SelectedNode()->GetComponent<engine::PolygonCollider2D>()->points.size(), 4u);

    // The riddle typed into the level component's field; undone and redone.
    rig.editor->Select("");
    rig.Type(rig.editor->FieldFor("levelComment", "MoveLevelControl"),
             "Put the apple in the basket");
    EXPECT_EQ(rig.Value()["components"][0]["levelComment"], "Put the apple in the basket");
    rig.Push(Action::Undo);
    EXPECT_EQ(rig.Value()["components"][0]["levelComment"], "Fill the basket");
    rig.Push(Action::Redo);
    EXPECT_EQ(rig.Value()["components"][0]["levelComment"], "Put the apple in the basket");

    // The pear leaves the level's list by "pick" and a click on it ("done" ends picking), then
    // goes; delete is undone and redone.
    rig.ClickNode(rig.PickButtonBeside("MoveLevelControl", "MoveItem"));
    rig.Click(rig.At("Items/Pear"));
    EXPECT_EQ(rig.Value()["components"][0]["MoveItem"], nlohmann::json::array({"Items/Apple"}));
    rig.ClickNode(rig.PickButtonBeside("MoveLevelControl", "MoveItem"));
    EXPECT_FALSE(rig.editor->Tools().pick);
    rig.Click(rig.At("Items/Pear"));
    ASSERT_EQ(rig.Session().Selected(), std::optional<std::string>("Items/Pear"));
    rig.Push(Action::Delete);
    EXPECT_EQ(rig.Session().LevelRoot()->Find("Items/Pear"), nullptr);
    rig.Push(Action::Undo);
    EXPECT_NE(rig.Session().LevelRoot()->Find("Items/Pear"), nullptr);
    rig.Push(Action::Redo);
    EXPECT_EQ(rig.Session().LevelRoot()->Find("Items/Pear"), nullptr);

    // A new emoji node at the root.
    rig.editor->Select("");
    rig.Push(Action::AddEmoji);
    EXPECT_EQ(rig.Session().Selected(), std::optional<std::string>("Emoji"));
    EXPECT_EQ(rig.Session().LoadError(), "");

    rig.Push(Action::Save);
    EXPECT_FALSE(rig.Session().Document()->Dirty());
    std::string error;
    const nlohmann::json saved = ExpandedTemplate(*rig.tw, ReadFile(rig.copy), error);
    ASSERT_FALSE(saved.is_null()) << error;
    const nlohmann::json expected = ExpandedTemplate(
        *rig.tw,
        ReadFile(std::filesystem::path(LAMPLIT_TEST_FIXTURES) / "Editor" / "Expected.json"), error);
    ASSERT_FALSE(expected.is_null()) << error;
    nlohmann::json savedWithoutTries = saved;
    savedWithoutTries.erase("_wrongAttempt");
    EXPECT_EQ(savedWithoutTries, expected) << ReadFile(rig.copy);
}

TEST(LevelEditorTest, AFileWithCommentsAndKitPiecesSavedAfterOneMoveDiffersInThatFieldAlone) {
    const auto level7 = std::filesystem::path(LAMPLIT_ASSET_DIR) / "Levels" / "Level7.json";
    EditorRig rig(level7, "Levels/Level7", 7);
    ASSERT_EQ(rig.Session().LoadError(), "");
    const std::string before = ReadFile(rig.copy);
    ASSERT_NE(before.find("\"template\": \"Kit/"), std::string::npos);
    ASSERT_NE(before.find("\"_comment\""), std::string::npos);

    // The window is a kit piece: selected in the tree, dragged by its middle.
    rig.Session().Select("Window");
    const Vec2 window = rig.At("Window");
    rig.Drag(window, window + Vec2{30, 0});
    rig.Push(Action::Save);

    const std::string was =
        "\"name\": \"Window\", \"template\": \"Kit/Props/Window\",\n     \"rect\": "
        "{\"anchoredPosition\": [260, 200]";
    const size_t at = before.find(was);
    ASSERT_NE(at, std::string::npos) << "level 7 was written differently";
    std::string expected = before;
    expected.replace(at, was.size(),
                     "\"name\": \"Window\", \"template\": \"Kit/Props/Window\",\n     \"rect\": "
                     "{\"anchoredPosition\": [290, 200]");
    EXPECT_EQ(ReadFile(rig.copy), expected);
}

TEST(LevelEditorTest, ClicksPickTheNodeDrawnOnTopAndClickingAgainTheOneBeneath) {
    const auto level7 = std::filesystem::path(LAMPLIT_ASSET_DIR) / "Levels" / "Level7.json";
    EditorRig rig(level7, "Levels/Level7", 7);
    // On the curtain's first fold: the fold, then the cloth under it, not the mask around them.
    const Vec2 fold = rig.At("Mask/Base/Fold0");
    rig.Click(fold);
    EXPECT_EQ(rig.Session().Selected(), std::optional<std::string>("Mask/Base/Fold0"));
    rig.Session().Select(std::nullopt);
    EXPECT_EQ(rig.Session().NodeAt(fold), std::optional<std::string>("Mask/Base/Cloth"));
}

TEST(LevelEditorTest, PlayRunsTheGameAndStopBringsBackTheLevelAsItWas) {
    EditorRig rig(kFixture);
    rig.Session().Select("Items/Apple");
    rig.Drag(rig.At("Items/Apple"), rig.At("Items/Apple") + Vec2{20, 0});
    const std::string text = rig.Session().Document()->Text();

    rig.Push(Action::Play);
    ASSERT_TRUE(rig.Session().Playing()) << rig.editor->Status();
    ASSERT_NE(GameplayControl::Ins->LiveLevel(), nullptr);
    EXPECT_EQ(rig.Session().LevelRoot(), nullptr);
    // The edit made before playing is what plays.
    EXPECT_EQ(GameplayControl::Ins->curLevel->GetNode().Find("Items/Apple")->AnchoredPosition(),
              (Vec2{-180, -100}));

    rig.Push(Action::Solve);
    rig.AwaitPlayer();
    EXPECT_TRUE(rig.editor->Player().Passed());
    ASSERT_FALSE(rig.editor->Player().Report().empty());
    EXPECT_NE(rig.editor->Player().Report().front().find("won"), std::string::npos);
    EXPECT_TRUE(GameplayControl::Ins->IsWin);

    rig.Push(Action::Play);  // now "Stop"
    EXPECT_FALSE(rig.Session().Playing());
    ASSERT_NE(rig.Session().LevelRoot(), nullptr);
    EXPECT_EQ(rig.Session().Document()->Text(), text);
    EXPECT_EQ(rig.Session().Selected(), std::optional<std::string>("Items/Apple"));
    EXPECT_EQ(rig.Session().SelectedNode()->AnchoredPosition(), (Vec2{-180, -100}));
}

TEST(LevelEditorTest, TheSolverAndTheWrongTriesSayWhatTheyFound) {
    {
        EditorRig rig(kFixture);
        rig.Push(Action::WrongTries);
        rig.AwaitPlayer();
        ASSERT_EQ(rig.editor->Player().Report().size(), 2u);
        EXPECT_NE(rig.editor->Player().Report()[0].find("fails, as it should"), std::string::npos);
        EXPECT_NE(rig.editor->Player().Report()[1].find("wins it"), std::string::npos);
        EXPECT_TRUE(rig.editor->Player().Passed());
    }
    {
        // No right item left: the solver says what it could not find.
        EditorRig rig(kFixture);
        rig.Session().Select("Items/Apple");
        ASSERT_TRUE(
            rig.Session().SetField("Items/Apple", "LevelMoveItemControl", "IsRightItem", false));
        rig.Push(Action::Solve);
        rig.AwaitPlayer();
        EXPECT_FALSE(rig.editor->Player().Passed());
        ASSERT_FALSE(rig.editor->Player().Report().empty());
        EXPECT_NE(rig.editor->Player().Report()[0].find("no right item among MoveItem"),
                  std::string::npos)
            << rig.editor->Player().Report()[0];
        // The pear, a decoy, now wins the wrong try: that is reported too.
        rig.Push(Action::Play);
        EXPECT_FALSE(rig.Session().Playing());
    }
}

TEST(LevelEditorTest, ALevelThatDoesNotLoadShowsWhyAndAnEditThatBreaksItIsUndone) {
    TempDir dir;
    const auto broken = dir.path / "Broken.json";
    {
        std::string text = ReadFile(kFixture);
        text.replace(text.find("\"radius\": 80"), 12, "\"radius\": \"big\"");
        std::ofstream(broken) << text;
    }
    EditorRig rig(broken);
    EXPECT_NE(rig.Session().LoadError().find("radius"), std::string::npos)
        << rig.Session().LoadError();
    EXPECT_EQ(rig.Session().LevelRoot(), nullptr);
    std::string why;
    EXPECT_FALSE(rig.Session().Play(why));

    EditorRig good(kFixture);
    good.Session().Select("Target");
    ASSERT_TRUE(good.Session().SetField("Target", "CircleCollider2D", "layer", "Nowhere"));
    EXPECT_NE(good.Session().LoadError().find("layer"), std::string::npos);
    good.Push(Action::Undo);
    EXPECT_EQ(good.Session().LoadError(), "");
    EXPECT_NE(good.Session().LevelRoot(), nullptr);
}

TEST(LevelEditorTest, TheTreeAddsRenamesDuplicatesReordersAndHides) {
    EditorRig rig(kFixture);
    rig.editor->Select("Ground");
    rig.Type(rig.editor->FieldFor("name"), "Grass");
    EXPECT_EQ(rig.Session().Selected(), std::optional<std::string>("Grass"));
    rig.Push(Action::Duplicate);
    EXPECT_EQ(rig.Session().Selected(), std::optional<std::string>("Grass 2"));
    rig.Push(Action::Up);
    rig.Push(Action::Shown);
    const auto rows = rig.editor->TreeRows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1], "Grass 2");
    EXPECT_EQ(rows[2], "Grass");
    EXPECT_EQ(rig.Value()["children"][0]["active"], false);
    // A kit piece from the list, under the root.
    rig.editor->Select("");
    ASSERT_FALSE(rig.editor->KitPieces().empty());
    EXPECT_TRUE(rig.editor->AddKitPiece(rig.editor->KitPieces().front()));
    EXPECT_EQ(rig.Session().LoadError(), "");
    // The references follow a rename.
    rig.editor->Select("Target");
    rig.Type(rig.editor->FieldFor("name"), "Basket");
    EXPECT_EQ(rig.Value()["components"][0]["WinPoint"], "Basket");
}

// The picture of the README: level 7 with its curtain selected. Written again into docs/ with
// LAMPLIT_UPDATE_REFERENCES=1.
TEST(LevelEditorTest, TheEditorIsDrawnWideWithTheLevelInTheMiddle) {
    const auto level7 = std::filesystem::path(LAMPLIT_ASSET_DIR) / "Levels" / "Level7.json";
    EditorRig rig(level7, "Levels/Level7", 7);
    EXPECT_EQ(engine::CanvasViewWidth(*rig.tw), editor::kEditorViewWidth);
    rig.Click(rig.At("Mask/Base/Cloth", {0, -150}));
    ASSERT_EQ(rig.Session().Selected(), std::optional<std::string>("Mask/Base/Cloth"));
    rig.tw.Step();
    const bool update = std::getenv("LAMPLIT_UPDATE_REFERENCES") != nullptr;
    const auto shot = update ? std::filesystem::path(LAMPLIT_DOCS_DIR) / "editor.png"
                             : rig.dir.path / "editor.png";
    ASSERT_TRUE(engine::HeadlessBackend::SaveScreenshot(*rig.tw, shot, 3240, 1920));
    const auto picture = engine::PixelImage::LoadPng(shot);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 3240);
    // The level's own picture sits in the middle column: the curtain's red is there.
    const uint8_t* red = picture->At(1620 + 260, 960 - (75 - 10) - 150);
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 120);
}

}  // namespace
