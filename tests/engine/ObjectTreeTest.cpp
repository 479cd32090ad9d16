/*
 * Pins down the scene tree: the order in which components receive their hooks, how activity passes
 * from parent to child, when destroyed nodes really go, and how layouts and transforms place
 * nodes. A recording component writes its hooks into a shared journal, and tests compare the whole
 * journal, so an extra or misplaced hook fails them too. Created, shown and hidden hooks run at
 * once on an active node, whereas first-active and frame hooks need a world step. The transform
 * tests use no journal and check positions directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "support/TestWorld.h"

using engine::Node;
using testing_support::TestWorld;

namespace {

// Writes each hook it receives into a shared journal as "<name>.<hook>".
class Recorder : public engine::Component {
  public:
    Recorder(std::vector<std::string>* journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    // Lets a test act from inside the first-active hook, for example to create more nodes in the
    // middle of a frame; may stay empty.
    std::function<void(Recorder&)> onFirstActive;

  protected:
    void OnCreated() override { Note("created"); }
    void OnShown() override { Note("shown"); }
    void OnHidden() override { Note("hidden"); }
    void OnFirstActive() override {
        Note("first");
        if (onFirstActive) onFirstActive(*this);
    }
    void OnFrame() override { Note("frame"); }
    void OnDestroyed() override { Note("destroyed"); }

  private:
    void Note(const char* hook) { journal_->push_back(name_ + "." + hook); }
    // Not owned. It must outlive the component, whose destroyed hook still writes to it.
    std::vector<std::string>* journal_;
    std::string name_;
};

using Journal = std::vector<std::string>;

class ObjectTreeTest : public ::testing::Test {
  protected:
    Journal journal;  // outlives the world: tearing the world down writes to it
    TestWorld tw;
    // Initialised from the world, so it has to be declared after it: members are set up in
    // declaration order.
    Node* root = tw->CreateNode("Root");
};

TEST_F(ObjectTreeTest, HooksRunInLifecycleOrder) {
    Node* node = tw->CreateNode("A", root);
    node->AddComponent<Recorder>(&journal, "a");
    EXPECT_EQ(journal, (Journal{"a.created", "a.shown"}));  // at once, first-active waits
    tw.Step();
    tw.Step();
    // Switching off and on between two steps runs both hooks at once. First-active is not
    // repeated, because it comes once in a component's life.
    node->SetActive(false);
    node->SetActive(true);
    tw.Step();
    EXPECT_EQ(journal, (Journal{"a.created", "a.shown", "a.first", "a.frame", "a.frame", "a.hidden",
                                "a.shown", "a.frame"}));
}

TEST_F(ObjectTreeTest, NothingRunsBelowAnInactiveParentUntilItIsShown) {
    Node* parent = tw->CreateNode("P", root);
    parent->SetActive(false);
    Node* child = tw->CreateNode("C", parent);
    child->AddComponent<Recorder>(&journal, "c");
    // Even the created hook waits while a parent is inactive. The child's own flag stays on, which
    // is why ActiveSelf and ActiveInTree differ here.
    tw.Step();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child->ActiveInTree());
    EXPECT_TRUE(child->ActiveSelf());
    parent->SetActive(true);
    tw.Step();
    EXPECT_EQ(journal, (Journal{"c.created", "c.shown", "c.first", "c.frame"}));
}

TEST_F(ObjectTreeTest, DisabledComponentIsCreatedButNotShown) {
    auto* r = root->AddComponent<Recorder>(&journal, "r");
    // The root is active, so adding the component has already run its created and shown hooks;
    // they are dropped to leave only what disabling causes.
    journal.clear();
    r->SetEnabled(false);
    tw.Step();
    EXPECT_EQ(journal, (Journal{"r.hidden"}));
    r->SetEnabled(true);
    tw.Step();
    EXPECT_EQ(journal, (Journal{"r.hidden", "r.shown", "r.first", "r.frame"}));
}

// A component hidden before its first step has been shown but not started. The pending
// first-active hook is kept for the next time it is shown and then runs exactly once.
TEST_F(ObjectTreeTest, HiddenBeforeItsFirstFrameStartsOnlyWhenShownAgain) {
    Node* node = tw->CreateNode("A", root);
    node->AddComponent<Recorder>(&journal, "a");
    node->SetActive(false);
    tw.Step();
    EXPECT_EQ(journal, (Journal{"a.created", "a.shown", "a.hidden"}));
    node->SetActive(true);
    tw.Step();
    EXPECT_EQ(journal.back(), "a.frame");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.first"), 1);
}

TEST_F(ObjectTreeTest, ComponentMadeInFirstActiveStartsInTheSameFrame) {
    auto* maker = root->AddComponent<Recorder>(&journal, "maker");
    maker->onFirstActive = [this](Recorder& self) {
        tw->CreateNode("Made", &self.GetNode())->AddComponent<Recorder>(&journal, "made");
    };
    journal.clear();
    tw.Step();
    // First-active hooks keep running until none is waiting, including those of components made
    // meanwhile; only then do the frame hooks start, parent before child.
    EXPECT_EQ(journal, (Journal{"maker.first", "made.created", "made.shown", "made.first",
                                "maker.frame", "made.frame"}));
}

TEST_F(ObjectTreeTest, DestroyWaitsForTheEndOfTheFrame) {
    Node* node = tw->CreateNode("A", root);
    tw->CreateNode("Child", node)->AddComponent<Recorder>(&journal, "child");
    engine::Ref<Node> ref(node);
    // Copied now, because the node can no longer be asked once the step has deleted it.
    const int id = node->InstanceId();
    tw.Step();
    journal.clear();
    node->Destroy();
    ASSERT_EQ(ref.Get(), node);  // still there during the frame
    EXPECT_EQ(root->ChildCount(), 1u);
    tw.Step();
    // The child still gets its frame hook in the frame of the destruction, and it is hidden before
    // it is destroyed.
    EXPECT_EQ(journal, (Journal{"child.frame", "child.hidden", "child.destroyed"}));
    // The reference does not keep the node alive; it reads as null once the node is gone.
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(engine::Object::Find(id), nullptr);
    EXPECT_EQ(root->ChildCount(), 0u);
}

TEST_F(ObjectTreeTest, InstanceNumbersAreNeverReused) {
    Node* a = tw->CreateNode("A", root);
    const int first = a->InstanceId();
    a->Destroy();
    tw.Step();
    Node* b = tw->CreateNode("B", root);
    EXPECT_GT(b->InstanceId(), first);
}

TEST_F(ObjectTreeTest, FrameStepsFollowTreeOrderAndSiblingMoves) {
    Node* a = tw->CreateNode("A", root);
    Node* b = tw->CreateNode("B", root);
    a->AddComponent<Recorder>(&journal, "a");
    tw->CreateNode("A1", a)->AddComponent<Recorder>(&journal, "a1");
    b->AddComponent<Recorder>(&journal, "b");
    tw.Step();
    journal.clear();
    // Moves b before a. Frame hooks walk the tree depth first in sibling order, so b now runs
    // ahead of a and its child a1.
    b->SetSiblingIndex(0);
    tw.Step();
    EXPECT_EQ(journal, (Journal{"b.frame", "a.frame", "a1.frame"}));
    EXPECT_EQ(b->SiblingIndex(), 0);
    EXPECT_EQ(a->SiblingIndex(), 1);
    b->SetAsLastSibling();
    EXPECT_EQ(root->Child(1), b);
    b->SetSiblingIndex(99);  // past the end: last
    EXPECT_EQ(root->Child(1), b);
}

TEST_F(ObjectTreeTest, FindFollowsChildNames) {
    Node* base = tw->CreateNode("Base", root);
    Node* items = tw->CreateNode("Items", base);
    Node* apple = tw->CreateNode("Apple", items);
    // A node's search starts among its children, so the path leaves out the node's own name. The
    // world's search starts at the roots, so there the path begins with "Root".
    EXPECT_EQ(root->Find("Base/Items/Apple"), apple);
    EXPECT_EQ(root->Find(""), root);
    EXPECT_EQ(root->Find("Base/Nope"), nullptr);
    EXPECT_EQ(tw->Find("Root/Base/Items"), items);
}

TEST_F(ObjectTreeTest, ReparentingMovesActivityWithTheNode) {
    Node* hidden = tw->CreateNode("Hidden", root);
    hidden->SetActive(false);
    Node* node = tw->CreateNode("A", root);
    node->AddComponent<Recorder>(&journal, "a");
    // Going under an inactive parent hides the node at once, and coming back shows it again,
    // without a step and without a second created hook.
    node->SetParent(hidden);
    EXPECT_FALSE(node->ActiveInTree());
    node->SetParent(root, 0);
    EXPECT_TRUE(node->ActiveInTree());
    EXPECT_EQ(root->Child(0), node);
    EXPECT_EQ(journal, (Journal{"a.created", "a.shown", "a.hidden", "a.shown"}));
    // The new child would become the parent of its own parent, cutting both off from the tree. The
    // call leaves the node where it was.
    node->SetParent(node->CreateChild("Below"));  // a cycle is refused
    EXPECT_EQ(node->Parent(), root);
}

TEST_F(ObjectTreeTest, SceneChangeKeepsOnlyRootsMarkedToStay) {
    Node* kept = tw->CreateNode("Kept");
    Node* child = tw->CreateNode("Child", kept);
    tw->KeepAcrossScenes(*child);  // marks the root of its tree
    tw->CreateNode("Gone");
    tw->UnloadScene();
    // The fixture's own root was not marked either, so it goes with "Gone" and one root is left.
    ASSERT_EQ(tw->Roots().size(), 1u);
    EXPECT_EQ(tw->Roots()[0].get(), kept);
}

TEST_F(ObjectTreeTest, WorldTearDownRunsDestroyedHooks) {
    // Held by pointer so that it can be torn down in the middle of the test, while the journal is
    // still there to read. It never steps, so no first-active or frame hook appears.
    auto other = std::make_unique<TestWorld>();
    (*other)->CreateNode("X")->AddComponent<Recorder>(&journal, "x");
    other.reset();
    EXPECT_EQ(journal, (Journal{"x.created", "x.shown", "x.hidden", "x.destroyed"}));
}

// --- transforms ---------------------------------------------------------------------------------

TEST(TransformTest, RectLayoutPlacesChildrenInsideTheParent) {
    TestWorld tw;
    Node* canvas = tw->CreateNode("Canvas");
    canvas->Layout().sizeDelta = {1080, 1920};
    Node* panel = tw->CreateNode("Panel", canvas);
    // The values are the lower and upper anchors, pivot, anchored position and size delta. Anchors
    // at opposite corners with no delta make the panel as large as its parent.
    panel->SetLayout({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});  // stretched
    EXPECT_EQ(panel->RectSize(), (engine::Vec2{1080, 1920}));

    struct Case {
        engine::RectLayout layout;
        engine::Vec2 local;  // expected local position in the panel
    };
    // Local positions count from the centre of the 1080 by 1920 panel, so its edges lie at 540 and
    // 960. An anchor in the top left corner with position {48, -64} gives {-540 + 48, 960 - 64}.
    const Case cases[] = {
        {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 100}}, {10, 20}},
        {{{0, 1}, {0, 1}, {0, 1}, {48, -64}, {200, 100}},
         {-540 + 48, 960 - 64}},                                      // top left corner
        {{{1, 0}, {1, 0}, {1, 0}, {0, 0}, {200, 100}}, {540, -960}},  // bottom right
        {{{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200}}, {0, -960}},   // bottom bar
    };
    for (const Case& c : cases) {
        Node* child = tw->CreateNode("Child", panel);
        child->SetLayout(c.layout);
        EXPECT_EQ(child->LocalPosition().xy(), c.local) << c.layout.anchoredPosition.x;
    }
}

TEST(TransformTest, OffsetsMoveTheEdgesOfAStretchedRect) {
    TestWorld tw;
    Node* parent = tw->CreateNode("Parent");
    parent->Layout().sizeDelta = {1080, 1920};
    Node* panel = tw->CreateNode("Panel", parent);
    panel->SetLayout({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // Each call moves one corner, so the rectangle is taller by 1280 between the two. Once both
    // offsets are equal, the size is back and the whole panel sits 1280 lower.
    panel->SetOffsetMin({0, -1280});
    panel->SetOffsetMax({0, -1280});
    EXPECT_EQ(panel->RectSize(), (engine::Vec2{1080, 1920}));  // same size, moved down
    EXPECT_EQ(panel->LocalPosition().xy(), (engine::Vec2{0, -1280}));
    EXPECT_EQ(panel->OffsetMin(), (engine::Vec2{0, -1280}));
}

TEST(TransformTest, WorldPositionThroughScaledRotatedParents) {
    TestWorld tw;
    Node* canvas = tw->CreateNode("Canvas");
    canvas->SetLocalScale({1.0f / 192, 1.0f / 192, 1});
    Node* item = tw->CreateNode("Item", canvas);
    item->SetLocalPosition({192, 384, 0});
    EXPECT_NEAR(item->WorldPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(item->WorldPosition().y, 2.0f, 1e-5f);

    Node* turned = tw->CreateNode("Turned");
    turned->SetLocalPosition({1, 1, 0});
    turned->SetLocalEuler({0, 0, 90});
    turned->SetLocalScale({2, 2, 1});
    Node* child = tw->CreateNode("Child", turned);
    child->SetLocalPosition({1, 0, 0});
    // Scale comes first, then the turn, then the move: {1, 0} becomes {2, 0}, then {0, 2}, then
    // {1, 3}.
    EXPECT_NEAR(child->WorldPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(child->WorldPosition().y, 3.0f, 1e-5f);
    // Has to be worked back through the parent's move, turn and scale. The child keeps its own
    // rotation of 0, so its world angle remains the parent's 90 degrees.
    child->SetWorldPosition({5, -2, 0});
    EXPECT_NEAR(child->WorldPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(child->WorldPosition().y, -2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(child->WorldRotationZ(), 90.0f);
}

}  // namespace
