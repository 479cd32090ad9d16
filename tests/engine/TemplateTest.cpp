/*
 * Exercises the loader that turns JSON text into node trees, comparing what the text says with
 * what ends up in a test world and in the log. Text goes through Template::Parse, or through a
 * world's resources by path, and the resulting template is then instantiated and its nodes and
 * components read back. The fixtures build on one another: the first registers the component
 * types, the next adds a temporary folder of JSON files, and the last fills that folder with
 * pieces that other templates reuse. Tests of bad input expect a null template and a single logged
 * line that says where the fault is.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "support/TestWorld.h"

using engine::Node;
using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

enum class Shade { Light = 0, Dark = 1 };

// A plain struct, not a component: it serves as the item type of Sample::rewards, so its own field
// list is what the loader checks nested objects against. The misspelt "lamp" in the faults test is
// refused at this level.
struct Reward {
    int lamps = 0;
    std::string label;
    static void Describe(engine::FieldList<Reward>& f) {
        f.Field("lamps", &Reward::lamps);
        f.Field("label", &Reward::label);
    }
};

// Serves as the thing that component references point to. Its id also tells nodes apart when a
// test must know which file or override a component came from.
struct Marker : engine::Component {
    int id = 0;
    static void Describe(engine::FieldList<Marker>& f) { f.Field("id", &Marker::id); }
};

// Holds one field of each kind the tests feed to the loader: numbers, a flag, text, an enum, a
// vector, a colour, lists, nested structs, and references to nodes and components. The pointers
// refer to nodes and components that live elsewhere in the tree; Sample does not delete them.
struct Sample : engine::Component {
    int count = 0;
    float speed = 0;
    bool on = false;
    std::string text;
    Shade shade = Shade::Light;
    engine::Vec2 offset;
    engine::Color tint;
    std::vector<int> order;
    std::vector<Reward> rewards;
    Node* target = nullptr;
    Marker* marker = nullptr;
    std::vector<Marker*> markers;
    // What the fields held when the created hook ran.
    int countAtCreated = -1;
    // Stays null until the hook runs, so finding Apple here later proves that references were
    // already resolved at that moment.
    Node* targetAtCreated = nullptr;

    // Copies the values so that a test can judge them afterwards. With kGood, countAtCreated would
    // be -1 if the hook never ran, 0 if it ran before the fields were set, and 7 when the order is
    // right.
    void OnCreated() override {
        countAtCreated = count;
        targetAtCreated = target;
    }
    // The strings are the member names used in the JSON. countAtCreated and targetAtCreated are
    // left out on purpose of the list, so they hold what OnCreated stored and nothing from a
    // template.
    static void Describe(engine::FieldList<Sample>& f) {
        f.Field("count", &Sample::count);
        f.Field("speed", &Sample::speed);
        f.Field("on", &Sample::on);
        f.Field("text", &Sample::text);
        f.Field("shade", &Sample::shade);
        f.Field("offset", &Sample::offset);
        f.Field("tint", &Sample::tint);
        f.Field("order", &Sample::order);
        f.Field("rewards", &Sample::rewards);
        f.Field("target", &Sample::target);
        f.Field("marker", &Sample::marker);
        f.Field("markers", &Sample::markers);
    }
};

}  // namespace

// A specialisation has to be declared in a namespace that encloses engine::EnumNames, which is why
// the unnamed namespace is closed before it and opened again after it.
template <>
struct engine::EnumNames<Shade> {
    // The names stand in the order of the enum's values, Light at 0 and Dark at 1. Keep both in
    // step when adding a shade; the faults test also expects the text "Light, Dark" in its
    // message.
    static constexpr std::array<std::string_view, 2> names{"Light", "Dark"};
};

namespace {

// GoogleTest builds a new fixture object for each test, so the world and the log capture start
// fresh every time, while the component registry is global and shared by them all.
class TemplateTest : public ::testing::Test {
  protected:
    // Runs once per test suite, and the derived fixtures inherit it. The same two names are
    // therefore registered again when ResourcesTest and KitPieceTest run in the same process.
    static void SetUpTestSuite() {
        engine::ComponentRegistry::Global().Register<Sample>("Sample");
        engine::ComponentRegistry::Global().Register<Marker>("Marker");
    }
    TestWorld tw;
    // Declared after the world, so it starts capturing once the world has been built and is
    // destroyed before the world is.
    engine::LogCapture log;
};

// The references in Root's component name nodes that come later in the text, so they cannot be
// resolved while that component is being read. Their paths start below Root and leave its name
// out. The second reward has no label, and "order" is deliberately unsorted so that a loader that
// sorted it would be caught.
constexpr const char* kGood = R"({
  "name": "Root",
  // comments are allowed in templates
  "_note": "so are members that start with an underscore",
  "components": [{
      "type": "Sample", "count": 7, "speed": 2.5, "on": true, "text": "Find the key",
      "shade": "Dark", "offset": [3, -4], "tint": "#FF8A3D", "order": [3, 1, 2],
      "rewards": [{"lamps": 20, "label": "Day 1"}, {"lamps": 50}],
      "target": "Base/Items/Apple", "marker": "Base/Items/Apple",
      "markers": ["Base/Items/Apple", "Base/Items/Pear"]
  }],
  "children": [{
      "name": "Base", "active": false,
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "children": [{ "name": "Items", "rotation": 45, "scale": 2,
          "children": [
              {"name": "Apple", "position": [1, 2, 3], "components": [{"type": "Marker"}]},
              {"name": "Pear", "components": [{"type": "Marker"}]}
          ]}]
  }]
})";

TEST_F(TemplateTest, InstanceCarriesLayoutFieldsAndReferences) {
    auto t = engine::Template::Parse(kGood, "good");
    // Stops here with the log's text if parsing failed, since everything below dereferences the
    // template.
    ASSERT_TRUE(t) << log.Text();
    Node* host = tw->CreateNode("Host");
    Node* root = t->Instantiate(*tw, host);
    ASSERT_EQ(root->Parent(), host);
    auto* s = root->GetComponent<Sample>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 7);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->on);
    EXPECT_EQ(s->text, "Find the key");
    EXPECT_EQ(s->shade, Shade::Dark);
    EXPECT_EQ(s->offset, (engine::Vec2{3, -4}));
    EXPECT_NEAR(s->tint.r, 1.0f, 1e-6f);
    // The green byte of "#FF8A3D" is 0x8A, or 138, so the channel should be 138 / 255, about
    // 0.541. Red is FF and gives exactly 1.
    EXPECT_NEAR(s->tint.g, 0x8A / 255.0f, 1e-6f);
    EXPECT_EQ(s->order, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(s->rewards.size(), 2u);
    EXPECT_EQ(s->rewards[0].lamps, 20);
    EXPECT_EQ(s->rewards[0].label, "Day 1");
    EXPECT_EQ(s->rewards[1].lamps, 50);

    Node* apple = root->Find("Base/Items/Apple");
    ASSERT_TRUE(apple);
    EXPECT_EQ(s->target, apple);
    // The JSON gives the same path for "target" and "marker"; the type of the field decides
    // whether it receives the node or the Marker on that node.
    EXPECT_EQ(s->marker, apple->GetComponent<Marker>());
    ASSERT_EQ(s->markers.size(), 2u);
    EXPECT_EQ(s->markers[1], root->Find("Base/Items/Pear")->GetComponent<Marker>());
    // Fields are set before the created hook runs.
    EXPECT_EQ(s->countAtCreated, 7);
    EXPECT_EQ(s->targetAtCreated, apple);

    Node* base = root->Find("Base");
    // Base is switched off, yet the lookups through it above succeeded: Find reaches nodes beneath
    // an inactive one.
    EXPECT_FALSE(base->ActiveSelf());
    EXPECT_TRUE(base->HasRect());
    Node* items = root->Find("Base/Items");
    // A single number for "rotation" is the angle about z, in degrees.
    EXPECT_FLOAT_EQ(items->LocalEuler().z, 45.0f);
    // A single number for "scale" applies to x and y and leaves z at 1, so 2 becomes {2, 2, 1}.
    EXPECT_EQ(items->LocalScale(), (engine::Vec3{2, 2, 1}));
    EXPECT_EQ(apple->LocalPosition(), (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0) << log.Text();
}

TEST_F(TemplateTest, EachInstanceIsIndependent) {
    auto t = engine::Template::Parse(kGood, "good");
    ASSERT_TRUE(t);
    Node* a = t->Instantiate(*tw, nullptr);
    Node* b = t->Instantiate(*tw, nullptr);
    EXPECT_NE(a->GetComponent<Sample>()->target, b->GetComponent<Sample>()->target);
    // The inequality above would also hold if b pointed at some unrelated node. This line pins the
    // reference to the Apple inside b's own tree.
    EXPECT_EQ(b->GetComponent<Sample>()->target, b->Find("Base/Items/Apple"));
}

TEST_F(TemplateTest, FaultsGiveOneLineNamingTheNodeAndField) {
    // Each entry of mustName is looked for separately as a substring, so the order of the parts
    // within the message does not matter.
    struct Case {
        const char* text;
        std::vector<std::string> mustName;
    };
    const Case cases[] = {
        {R"({"name": "R", "children": [{"name": "Kid",)", {"malformed JSON", "line 1"}},
        {"{\n\"name\": \"R\",\n\n \"active\": tru }", {"malformed JSON", "line 4"}},
        {R"({"name": "R", "children": [{"name": "Kid", "components": [{"type": "Nope"}]}]})",
         {"node 'R/Kid'", "unknown component type 'Nope'"}},
        {R"({"name": "R", "components": [{"type": "Sample", "count": "seven"}]})",
         {"node 'R'", "component 'Sample'", "field 'count'", "expected an integer, got a string"}},
        {R"({"name": "R", "components": [{"type": "Sample", "count": 1.5}]})", {"field 'count'"}},
        {R"({"name": "R", "components": [{"type": "Sample", "count": 99999999999}]})",
         {"field 'count'", "range"}},
        {R"({"name": "R", "components": [{"type": "Sample", "shade": "Purple"}]})",
         {"field 'shade'", "Light, Dark", "Purple"}},
        {R"({"name": "R", "components": [{"type": "Sample", "order": [1, "2"]}]})",
         {"field 'order'", "item 1"}},
        {R"({"name": "R", "components": [{"type": "Sample", "rewards": [{"lamps": 1, "lamp": 2}]}]})",
         {"field 'rewards'", "field 'lamp'", "no such field"}},
        {R"({"name": "R", "components": [{"type": "Sample", "target": "Base/Missing"}]})",
         {"field 'target'", "Base/Missing"}},
        {R"({"name": "R", "components": [{"type": "Sample", "spede": 2}]})",
         {"field 'spede'", "no such field"}},
        {R"({"name": "R", "children": [{"name": "K", "scale": "big"}]})",
         {"node 'R/K'", "field 'scale'"}},
        {R"({"name": "R", "rect": {"pivot": [0.5]}})", {"node 'R'", "rect.pivot"}},
        {R"({"name": "R", "colour": 1})", {"node 'R'", "field 'colour'"}},
        {R"([1, 2, 3])", {"expected a node object"}},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the count below to the lines of that case alone.
        engine::LogCapture one;
        EXPECT_EQ(engine::Template::Parse(c.text, "Levels/LevelX (levels.json)"), nullptr)
            << c.text;
        // Guards the indexing that follows. As an ASSERT it also ends the whole test, so the
        // remaining cases are not tried after a failure here.
        ASSERT_EQ(one.Lines().size(), 1u) << c.text << "\n" << one.Text();
        EXPECT_EQ(one.Lines()[0].level, engine::LogLevel::Error);
        const std::string& line = one.Lines()[0].text;
        EXPECT_NE(line.find("Levels/LevelX (levels.json)"), std::string::npos) << line;
        for (const auto& part : c.mustName)
            EXPECT_NE(line.find(part), std::string::npos) << line << "\n  lacks: " << part;
    }
}

TEST_F(TemplateTest, ReferenceToANodeWithoutTheComponentIsNullWithAWarning) {
    auto t = engine::Template::Parse(
        R"({"name": "R", "components": [{"type": "Sample", "marker": "Plain"}], "children": [{"name": "Plain"}]})",
        "t");
    // The path names a node that exists, so parsing succeeds even though the node has no Marker. A
    // path to no node at all, such as "Base/Missing" in the faults test, makes Parse return null
    // instead.
    ASSERT_TRUE(t);
    Node* root = t->Instantiate(*tw, nullptr);
    EXPECT_EQ(root->GetComponent<Sample>()->marker, nullptr);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.HasContaining("field") || log.HasContaining("Plain")) << log.Text();
}

// Gives each test a folder of its own. The fixture does not point the world at it: a test has to
// call SetRoot before it loads by path.
class ResourcesTest : public TemplateTest {
  protected:
    TempDir dir;
    // Takes a resource path without its extension: "UI/Panel" becomes UI/Panel.json in the
    // temporary folder. Missing parent folders are created, and an existing file is replaced. The
    // stream is a temporary that closes at the end of its statement, so the text is on disk before
    // the caller goes on to load it.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((dir.path / path).parent_path());
        std::ofstream(dir.path / (path + ".json")) << text;
    }
};

TEST_F(ResourcesTest, LoadsOnceByPathAndRemembersFailures) {
    Write("UI/Panel", R"({"name": "Panel", "components": [{"type": "Sample", "count": 1}]})");
    Write("UI/Broken", R"({"name": )");
    tw->GetResources().SetRoot(dir.path);
    auto first = tw->GetResources().LoadTemplate("UI/Panel");
    ASSERT_TRUE(first);
    Write("UI/Panel", R"({"name": "Changed"})");
    // The file now says "Changed", but the path was loaded before, so the same template comes back
    // and the disk's new text is not used.
    EXPECT_EQ(tw->GetResources().LoadTemplate("UI/Panel"), first);

    EXPECT_EQ(tw->GetResources().LoadTemplate("UI/Broken"), nullptr);
    EXPECT_EQ(tw->GetResources().LoadTemplate("UI/Broken"), nullptr);
    EXPECT_EQ(tw->GetResources().Instantiate("UI/Missing", nullptr), nullptr);
    // Broken is asked for twice but logs one error, because the failure is remembered; Missing
    // adds the other, which makes 2.
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 2) << log.Text();
    EXPECT_TRUE(log.HasContaining("UI/Missing"));
}

TEST_F(ResourcesTest, PathsThatLeaveTheAssetFolderAreRefused) {
    tw->GetResources().SetRoot(dir.path / "assets");
    // Written one level above the root set on the line before, so "../secret" leads to a file that
    // really exists and holds a good template. A null result for it comes from refusing the path,
    // not from failing to find the file.
    Write("secret", R"({"name": "Secret"})");
    for (const char* path :
         {"../secret", "/etc/passwd", "UI/../../secret", "", "UI//Panel", "UI/Pa;nel"}) {
        engine::LogCapture one;
        EXPECT_EQ(tw->GetResources().LoadTemplate(path), nullptr) << path;
        EXPECT_EQ(one.CountAt(engine::LogLevel::Error), 1) << path;
    }
}

// Kit pieces: a node made from another template file, with overrides of its own.
class KitPieceTest : public ResourcesTest {
  protected:
    // Runs before each test body, so the root is set and both pieces are on disk but not yet
    // loaded. A test may still write more files, as long as it does so before the first load of
    // that path.
    void SetUp() override {
        ResourcesTest::SetUp();
        tw->GetResources().SetRoot(dir.path);
        // The shelf carries id 1 and its books id 2, so a test can tell an inherited marker from
        // an overridden one.
        Write("Kit/Shelf", R"({"name": "Shelf", "position": [0, 10, 0],
            "components": [{"type": "Marker", "id": 1}],
            "children": [
                {"name": "Books", "scale": 1, "components": [{"type": "Marker", "id": 2}]},
                {"name": "Vase", "active": true}]})");
        // Room takes in Shelf by template, so using Room goes through two levels of pieces. Its
        // Lamp and the Vase inside Shelf are there to be removed by an override.
        Write("Kit/Room", R"({"name": "Room", "rect": "stretch", "_comment": "a room",
            "children": [
                {"name": "Wall", "components": [{"type": "Sample", "count": 1, "text": "wall"}]},
                {"name": "Shelf", "template": "Kit/Shelf"},
                {"name": "Lamp"}]})");
    }
    // A node tree in words: names, flags, layout and the fields that the components read.
    static std::string Describe(const Node& node) {
        std::string out = node.Name() + (node.ActiveSelf() ? "" : " (off)");
        const auto p = node.LocalPosition();
        const auto sc = node.LocalScale();
        // std::to_string writes six decimals, so 0.5 reads "0.500000", the form the tests search
        // for. Position is given by x and y, scale by x and rotation by z; a difference in the
        // other axes does not show in the text.
        out += " at " + std::to_string(p.x) + "," + std::to_string(p.y) + " x" +
               std::to_string(sc.x) + " r" + std::to_string(node.LocalEuler().z);
        if (node.HasRect()) out += " rect";
        if (auto* m = node.GetComponent<Marker>()) out += " marker " + std::to_string(m->id);
        // The target is written by name, not by address, because the trees being compared have
        // different nodes.
        if (auto* s = node.GetComponent<Sample>())
            out += " sample " + std::to_string(s->count) + " " + s->text + " " +
                   std::to_string(s->speed) + (s->target ? " -> " + s->target->Name() : "");
        out += " {";
        // Children are written in their stored order, so two trees with the same children in
        // another order give different texts.
        for (const auto& child : node.Children()) out += " " + Describe(*child);
        return out + " }";
    }
};

TEST_F(KitPieceTest, APieceWithOverridesEqualsTheSameNodesWrittenOut) {
    // Den overrides Room in several ways. Wall's Sample gains speed 2 but keeps count 1 and the
    // text "wall". "Shelf/Books" is a path to a node deeper in the piece, whose scale goes from 1
    // to 0.5 and id from 2 to 7. Rug matches nothing in Room, so it is added as a new child after
    // the others.
    Write("Levels/Kit",
          R"({"name": "Level", "components": [{"type": "Sample", "target": "Den/Shelf/Books"}],
        "children": [{"name": "Den", "template": "Kit/Room", "position": [5, 0, 2],
            "components": [{"type": "Marker", "id": 9}],
            "remove": ["Lamp", "Shelf/Vase"],
            "children": [
                {"name": "Wall", "active": false, "components": [{"type": "Sample", "speed": 2}]},
                {"name": "Shelf/Books", "scale": 0.5, "components": [{"type": "Marker", "id": 7}]},
                {"name": "Rug", "components": [{"type": "Marker", "id": 3}]}]}]})");
    // The expected result spelled out with no pieces: what Den does not override, such as the
    // stretch rect and the shelf's position, has to be written here by hand. A change to Kit/Room
    // or Kit/Shelf needs the same change here.
    Write("Levels/Plain",
          R"({"name": "Level", "components": [{"type": "Sample", "target": "Den/Shelf/Books"}],
        "children": [{"name": "Den", "rect": "stretch", "position": [5, 0, 2],
            "components": [{"type": "Marker", "id": 9}],
            "children": [
                {"name": "Wall", "active": false,
                 "components": [{"type": "Sample", "count": 1, "text": "wall", "speed": 2}]},
                {"name": "Shelf", "position": [0, 10, 0], "components": [{"type": "Marker", "id": 1}],
                 "children": [{"name": "Books", "scale": 0.5, "components": [{"type": "Marker", "id": 7}]}]},
                {"name": "Rug", "components": [{"type": "Marker", "id": 3}]}]}]})");
    auto kit = tw->GetResources().LoadTemplate("Levels/Kit");
    auto plain = tw->GetResources().LoadTemplate("Levels/Plain");
    ASSERT_TRUE(kit && plain) << log.Text();
    const std::string fromKit = Describe(*kit->Instantiate(*tw, nullptr));
    EXPECT_EQ(fromKit, Describe(*plain->Instantiate(*tw, nullptr)));
    // Equal texts could also come from two trees that are wrong in the same way, so this checks
    // that the overrides of Books really arrived.
    EXPECT_NE(fromKit.find("Books at 0.000000,0.000000 x0.500000 r0.000000 marker 7"),
              std::string::npos)
        << fromKit;
    EXPECT_NE(fromKit.find("-> Books"), std::string::npos) << fromKit;
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0) << log.Text();
}

TEST_F(KitPieceTest, AnOverrideWithATemplateReplacesThePiecesChild) {
    Write("Kit/Stool", R"({"name": "Stool", "components": [{"type": "Marker", "id": 5}]})");
    // Naming a template is what turns the override into a replacement. Without it, an entry called
    // "Shelf" would be merged into the piece's own shelf, as Books is in the test above.
    Write("Levels/Swap", R"({"name": "Level", "children": [{"template": "Kit/Room",
        "children": [{"name": "Shelf", "template": "Kit/Stool"}]}]})");
    auto t = tw->GetResources().LoadTemplate("Levels/Swap");
    ASSERT_TRUE(t) << log.Text();
    Node* root = t->Instantiate(*tw, nullptr);
    // Without a name of its own the node keeps the piece's; the replaced child keeps the name
    // given.
    Node* shelf = root->Find("Room/Shelf");
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->GetComponent<Marker>()->id, 5);
    // Books and Vase belonged to the replaced shelf and must not survive beneath the stool.
    EXPECT_TRUE(shelf->Children().empty());
}

TEST_F(KitPieceTest, FaultsNameTheFileAndTheNode) {
    Write("Kit/Loop",
          R"({"name": "Loop", "children": [{"name": "Again", "template": "Kit/Loop"}]})");
    Write("Kit/Ping", R"({"name": "Ping", "children": [{"name": "P", "template": "Kit/Pong"}]})");
    Write("Kit/Pong", R"({"name": "Pong", "children": [{"name": "Q", "template": "Kit/Ping"}]})");
    Write("Kit/Odd", R"({"name": "Odd", "components": [{"type": "Nope"}]})");
    std::string deep = R"({"name": "Deep")";
    // Each round opens one more child inside the last, and the next loop closes them all, so the
    // text is well-formed JSON with 301 nested nodes. The depth limit of 256 is then the one thing
    // wrong with it.
    for (int i = 0; i < 300; ++i) deep += R"(, "children": [{"name": "D")";
    for (int i = 0; i < 300; ++i) deep += "}]";
    deep += "}";
    Write("Kit/Deep", deep);
    struct Case {
        const char* body;
        std::vector<std::string> mustName;
    };
    // A fault in an override is reported at the overridden node, as in 'L/R/Wall', while a fault
    // inside the piece's own file is reported at the node that uses the piece, along with the
    // piece's path. For a cycle the message lists the chain until a path repeats.
    const Case cases[] = {
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Missing"}]})",
         {"node 'L/R'", "kit piece 'Kit/Missing'", "no file"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "../secret"}]})",
         {"node 'L/R'", "not a valid resource path"}},
        {R"({"name": "L", "children": [{"name": "R", "template": 7}]})",
         {"node 'L/R'", "field 'template'"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Room", "remove": ["Sofa"]}]})",
         {"node 'L/R'", "field 'remove'", "Sofa"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Room",
            "children": [{"name": "Shelf/Clock", "active": false}]}]})",
         {"node 'L/R'", "Shelf/Clock"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Room",
            "children": [{"name": "Wall", "components": [{"type": "Sample", "count": "two"}]}]}]})",
         {"node 'L/R/Wall'", "field 'count'"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Room", "colour": 3}]})",
         {"node 'L/R'", "field 'colour'"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Loop"}]})",
         {"node 'L/R'", "Kit/Loop -> Kit/Loop"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Ping"}]})",
         {"node 'L/R'", "Kit/Ping -> Kit/Pong -> Kit/Ping"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Odd"}]})",
         {"node 'L/R'", "Kit/Odd", "unknown component type 'Nope'"}},
        {R"({"name": "L", "children": [{"name": "R", "template": "Kit/Deep"}]})",
         {"Kit/Deep", "deeper than 256"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Results are remembered by path, failures included, so every case needs a path of its
        // own; a reused one would hand back the earlier outcome without reading the new text.
        const std::string path = "Levels/Bad" + std::to_string(n++);
        Write(path, c.body);
        engine::LogCapture one;
        EXPECT_EQ(tw->GetResources().LoadTemplate(path), nullptr) << c.body;
        // One line even where the fault lies in a piece: the piece and the file that uses it must
        // not both report it.
        ASSERT_EQ(one.Lines().size(), 1u) << c.body << "\n" << one.Text();
        const std::string& line = one.Lines()[0].text;
        EXPECT_NE(line.find(path), std::string::npos) << line;
        for (const auto& part : c.mustName)
            EXPECT_NE(line.find(part), std::string::npos) << line << "\n  lacks: " << part;
    }
    // The game goes on: a good file still loads after all of that.
    EXPECT_TRUE(tw->GetResources().LoadTemplate("Kit/Room")) << log.Text();
}

TEST_F(TemplateTest, NumbersAndNestingBeyondWhatTheLoaderHoldsAreFaults) {
    std::string deep = R"({"name": "D0")";
    // With D0 this makes 9000 nested nodes, far past the limit, so the loader has to stop at its
    // depth check rather than follow the text all the way down.
    for (int i = 1; i < 9000; ++i)
        deep += R"(, "children": [{"name": "D)" + std::to_string(i) + "\"";
    for (int i = 1; i < 9000; ++i) deep += "}]";
    deep += "}";
    struct Case {
        std::string text;
        std::string mustName;
    };
    // 1e400 is too large for a double, so it is a fault even in a "_note" member whose content is
    // otherwise ignored. 1e39 and -1e300 fit a double but not a float, whose largest value is
    // about 3.4e38, so those messages name the field.
    const Case cases[] = {
        {R"({"name": "R", "_note": 1e400})", "1e400"},
        {R"({"name": "R", "position": [1e39, 0]})", "field 'position'"},
        {R"({"name": "R", "rect": {"sizeDelta": [0, -1e300]}})", "rect.sizeDelta"},
        {deep, "deeper than 256"},
    };
    for (const Case& c : cases) {
        engine::LogCapture one;
        EXPECT_EQ(engine::Template::Parse(c.text, "Levels/Huge"), nullptr) << c.mustName;
        ASSERT_EQ(one.Lines().size(), 1u) << one.Text();
        EXPECT_NE(one.Lines()[0].text.find("Levels/Huge"), std::string::npos);
        EXPECT_NE(one.Lines()[0].text.find(c.mustName), std::string::npos) << one.Lines()[0].text;
    }
}

TEST_F(TemplateTest, SceneRootsComeInFileOrder) {
    auto scene = engine::Template::Parse(
        R"({"name": "Scene", "children": [{"name": "First"}, {"name": "Second", "children": [{"name": "Kid"}]}]})",
        "scene");
    ASSERT_TRUE(scene);
    // Present before the load so that the count of 2 below also proves that LoadScene cleared the
    // world.
    tw->CreateNode("Old");
    tw->LoadScene(*scene);
    // The template's top node, "Scene", is just a holder: its children become the roots, and it
    // does not appear among them.
    ASSERT_EQ(tw->Roots().size(), 2u);
    EXPECT_EQ(tw->Roots()[0]->Name(), "First");
    EXPECT_EQ(tw->Roots()[1]->Name(), "Second");
    EXPECT_TRUE(tw->Find("Second/Kid"));
}

}  // namespace
