// A template that ends up inside itself at run time, through a component that instantiates a
// template by path, is refused with one log line instead of nesting until the game freezes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "engine/scene/internal/InstantiationGuard.h"
#include "support/TestWorld.h"

using testing_support::TestWorld;

namespace {

// Instantiates the template at `path` under its own node, from the hook `when` names.
struct Spawner : engine::Component {
    std::string path;
    // Holds "created" or "firstActive"; with other text neither hook spawns.
    std::string when = "created";

    void OnCreated() override {
        if (when == "created") Spawn();
    }
    void OnFirstActive() override {
        if (when == "firstActive") Spawn();
    }
    // Called from the created hook, this runs while the outer Instantiate is still at work, so the
    // calls nest on the stack. From the first-active hook the outer call has already returned, and
    // the guard has to recognise the cycle from the tree it left behind.
    void Spawn() { GetWorld().GetResources().Instantiate(path, &GetNode()); }
    static void Describe(engine::FieldList<Spawner>& f) {
        f.Field("path", &Spawner::path);
        f.Field("when", &Spawner::when);
    }
};

// Builds the JSON of a one-node template with a Spawner on it. The strings are pasted in without
// escaping, so they must not contain quotes or backslashes.
std::string SpawnerTemplate(const std::string& name, const std::string& spawns,
                            const std::string& when) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Spawner", "path": ")" + spawns +
           R"(", "when": ")" + when + R"("}]})";
}

int CountNamed(const engine::Node& node, const std::string& name) {
    // The comparison counts as 1 or 0, so the starting node is included in the total.
    int n = node.Name() == name;
    for (const auto& child : node.Children()) n += CountNamed(*child, name);
    return n;
}

// Counts levels of nodes: a node without children has depth 1.
int Depth(const engine::Node& node) {
    int deepest = 0;
    for (const auto& child : node.Children()) deepest = std::max(deepest, Depth(*child));
    return deepest + 1;
}

class InstantiationGuardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Must run before a template is parsed, because the templates name this component type as
        // "Spawner".
        engine::ComponentRegistry::Global().Register<Spawner>("Spawner");
    }
    TestWorld tw;
    engine::LogCapture log;

    void Add(const std::string& path, const std::string& text) {
        auto parsed = engine::Template::Parse(text, path);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(parsed) << log.Text();
        tw->GetResources().Preload(path, parsed);
    }
};

struct Cycle {
    const char* what;
    // name -> what it spawns; the first is instantiated.
    std::vector<std::pair<std::string, std::string>> templates;
    const char* when;
};

TEST_F(InstantiationGuardTest, ATemplateThatContainsItselfIsBuiltOnceWithOneLogLine) {
    const Cycle cycles[] = {
        {"itself, at once from its created hook", {{"A", "A"}}, "created"},
        {"itself, a frame later from its first-active hook", {{"A", "A"}}, "firstActive"},
        {"itself through another, at once", {{"A", "B"}, {"B", "A"}}, "created"},
        {"itself through two others, a frame later",
         {{"A", "B"}, {"B", "C"}, {"C", "A"}},
         "firstActive"},
    };
    for (const Cycle& cycle : cycles) {
        SCOPED_TRACE(cycle.what);
        // The cases reuse the same paths with different contents, so each starts with a reset
        // world and an empty log.
        tw.Reset(engine::PrefStore::InMemory());
        log.Clear();
        for (const auto& [name, spawns] : cycle.templates)
            Add("Cycle/" + name, SpawnerTemplate(name, "Cycle/" + spawns, cycle.when));
        engine::Node* root = tw->GetResources().Instantiate("Cycle/A", nullptr);
        ASSERT_TRUE(root);
        // A first-active spawn happens in a frame and not during Instantiate. Thirty frames give a
        // cycle that is not refused ample room to show up as extra nodes.
        tw.Step(30);
        for (const auto& [name, spawns] : cycle.templates)
            EXPECT_EQ(CountNamed(*root, name), 1) << name;
        EXPECT_EQ(log.CountContaining("contains itself"), 1) << log.Text();
    }
}

TEST_F(InstantiationGuardTest, AChainOfDistinctTemplatesStopsAtTheDepthLimit) {
    // Each template adds one node and spawns the next, so no template repeats and only the depth
    // limit can stop the chain. With 40 templates to spare, the chain reaches the limit before it
    // runs out.
    constexpr int kChain = engine::Template::kMaxDepth + 40;
    for (int i = 0; i < kChain; ++i)
        Add("Chain/" + std::to_string(i),
            SpawnerTemplate("Link", "Chain/" + std::to_string(i + 1), "created"));
    engine::Node* root = tw->GetResources().Instantiate("Chain/0", nullptr);
    ASSERT_TRUE(root);
    tw.Step();
    EXPECT_EQ(Depth(*root), engine::Template::kMaxDepth);
    EXPECT_EQ(log.CountContaining("would nest deeper than"), 1) << log.Text();
}

TEST_F(InstantiationGuardTest, OtherTemplatesNestAndInstancesStandSideBySide) {
    Add("Ok/Outer", SpawnerTemplate("Outer", "Ok/Inner", "firstActive"));
    Add("Ok/Inner", R"({"name": "Inner"})");
    engine::Node* first = tw->GetResources().Instantiate("Ok/Outer", nullptr);
    // The second instance becomes a sibling of the first. Using a template twice is fine as long
    // as neither instance lies inside the other, so nothing may be refused here.
    engine::Node* second = tw->GetResources().Instantiate("Ok/Outer", first->Parent());
    ASSERT_TRUE(first && second);
    tw.Step(3);
    EXPECT_EQ(CountNamed(*first, "Inner"), 1);
    EXPECT_EQ(CountNamed(*second, "Inner"), 1);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0) << log.Text();
}

}  // namespace
