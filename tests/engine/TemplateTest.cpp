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

struct Reward {
    int lamps = 0;
    std::string label;
    static void Describe(engine::FieldList<Reward>& f) {
        f.Field("lamps", &Reward::lamps);
        f.Field("label", &Reward::label);
    }
};

struct Marker : engine::Component {
    int id = 0;
};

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
    Node* targetAtCreated = nullptr;

    void OnCreated() override {
        countAtCreated = count;
        targetAtCreated = target;
    }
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

template <>
struct engine::EnumNames<Shade> {
    static constexpr std::array<std::string_view, 2> names{"Light", "Dark"};
};

namespace {

class TemplateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine::ComponentRegistry::Global().Register<Sample>("Sample");
        engine::ComponentRegistry::Global().Register<Marker>("Marker");
    }
    TestWorld tw;
    engine::LogCapture log;
};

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
    EXPECT_NEAR(s->tint.g, 0x8A / 255.0f, 1e-6f);
    EXPECT_EQ(s->order, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(s->rewards.size(), 2u);
    EXPECT_EQ(s->rewards[0].lamps, 20);
    EXPECT_EQ(s->rewards[0].label, "Day 1");
    EXPECT_EQ(s->rewards[1].lamps, 50);

    Node* apple = root->Find("Base/Items/Apple");
    ASSERT_TRUE(apple);
    EXPECT_EQ(s->target, apple);
    EXPECT_EQ(s->marker, apple->GetComponent<Marker>());
    ASSERT_EQ(s->markers.size(), 2u);
    EXPECT_EQ(s->markers[1], root->Find("Base/Items/Pear")->GetComponent<Marker>());
    // Fields are set before the created hook runs.
    EXPECT_EQ(s->countAtCreated, 7);
    EXPECT_EQ(s->targetAtCreated, apple);

    Node* base = root->Find("Base");
    EXPECT_FALSE(base->ActiveSelf());
    EXPECT_TRUE(base->HasRect());
    Node* items = root->Find("Base/Items");
    EXPECT_FLOAT_EQ(items->LocalEuler().z, 45.0f);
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
    EXPECT_EQ(b->GetComponent<Sample>()->target, b->Find("Base/Items/Apple"));
}

TEST_F(TemplateTest, FaultsGiveOneLineNamingTheNodeAndField) {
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
        engine::LogCapture one;
        EXPECT_EQ(engine::Template::Parse(c.text, "Levels/LevelX (levels.json)"), nullptr)
            << c.text;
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
    ASSERT_TRUE(t);
    Node* root = t->Instantiate(*tw, nullptr);
    EXPECT_EQ(root->GetComponent<Sample>()->marker, nullptr);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.HasContaining("field") || log.HasContaining("Plain")) << log.Text();
}

class ResourcesTest : public TemplateTest {
  protected:
    TempDir dir;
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
    EXPECT_EQ(tw->GetResources().LoadTemplate("UI/Panel"), first);

    EXPECT_EQ(tw->GetResources().LoadTemplate("UI/Broken"), nullptr);
    EXPECT_EQ(tw->GetResources().LoadTemplate("UI/Broken"), nullptr);
    EXPECT_EQ(tw->GetResources().Instantiate("UI/Missing", nullptr), nullptr);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 2) << log.Text();
    EXPECT_TRUE(log.HasContaining("UI/Missing"));
}

TEST_F(ResourcesTest, PathsThatLeaveTheAssetFolderAreRefused) {
    tw->GetResources().SetRoot(dir.path / "assets");
    Write("secret", R"({"name": "Secret"})");
    for (const char* path :
         {"../secret", "/etc/passwd", "UI/../../secret", "", "UI//Panel", "UI/Pa;nel"}) {
        engine::LogCapture one;
        EXPECT_EQ(tw->GetResources().LoadTemplate(path), nullptr) << path;
        EXPECT_EQ(one.CountAt(engine::LogLevel::Error), 1) << path;
    }
}

TEST_F(TemplateTest, SceneRootsComeInFileOrder) {
    auto scene = engine::Template::Parse(
        R"({"name": "Scene", "children": [{"name": "First"}, {"name": "Second", "children": [{"name": "Kid"}]}]})",
        "scene");
    ASSERT_TRUE(scene);
    tw->CreateNode("Old");
    tw->LoadScene(*scene);
    ASSERT_EQ(tw->Roots().size(), 2u);
    EXPECT_EQ(tw->Roots()[0]->Name(), "First");
    EXPECT_EQ(tw->Roots()[1]->Name(), "Second");
    EXPECT_TRUE(tw->Find("Second/Kid"));
}

}  // namespace
