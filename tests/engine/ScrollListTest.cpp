#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/input/InputComponents.h"
#include "engine/input/RecyclingVerticalList.h"
#include "engine/input/ScrollRect.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Node;
using engine::RecyclingVerticalList;
using engine::ScrollRect;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

// A row object that remembers what it was last bound to and which of its taps clicked.
class ScrollTestRow : public engine::Component, public engine::RecyclingListRow {
  public:
    int index = -1;
    std::string data;
    int updates = 0;
    static inline std::vector<std::string> clicked;

    float RowHeight() const override { return GetNode().RectSize().y; }
    float RowWidth() const override { return GetNode().RectSize().x; }

  protected:
    void OnCreated() override {
        if (auto* button = GetNode().Find("Button")->GetComponent<engine::Button>())
            button->onClick += [this] { clicked.push_back(data); };
    }
};

// The centre of a node's rectangle on the canvas.
Vec2 CentreOf(const Node& node) {
    const Vec2 local = node.RectMin() + node.RectSize() * 0.5f;
    return engine::Input::WorldToCanvas(node.LocalToWorld().Apply(local));
}

constexpr const char* kRowTemplate = R"({
  "name": "Row",
  "rect": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 100] },
  "components": [ { "type": "ScrollTestRow" } ],
  "children": [
    { "name": "Button", "rect": { "sizeDelta": [200, 80] },
      "components": [ { "type": "Image", "raycastTarget": true }, { "type": "Button" } ] }
  ]
})";

// A 600 x 1000 viewport at the centre of the canvas; rows 100 high, 10 apart, unless a test
// gives them other heights.
class ScrollListTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine::RegisterRenderComponents();
        engine::RegisterInputComponents();
        engine::ComponentRegistry::Global().Register<ScrollTestRow>("ScrollTestRow");
    }
    void SetUp() override {
        ScrollTestRow::clicked.clear();
        canvas = testing_support::AddTestCanvas(*tw);
        viewport = canvas->CreateChild("Viewport");
        viewport->Layout().sizeDelta = {600, 1000};
        viewport->AddComponent<engine::RectMask2D>();
        content = viewport->CreateChild("Content");
        content->Layout() = {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}};
        scroll = viewport->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->onValueChanged += [this](float) { ++moves; };
        rowTemplate = engine::Template::Parse(kRowTemplate, "ScrollTestRow");
        ASSERT_TRUE(rowTemplate);
    }

    static std::vector<std::string> Rows(int count) {
        std::vector<std::string> rows;
        for (int i = 0; i < count; ++i) rows.push_back("row " + std::to_string(i));
        return rows;
    }
    void Fill(int count, int start = 0, bool canCreate = true) {
        list.spacing = 10;
        list.Init(Rows(count), scroll, start, rowTemplate, canCreate,
                  [this](Node& row, const std::string& data, int index) {
                      auto* r = row.GetComponent<ScrollTestRow>();
                      r->index = index;
                      r->data = data;
                      ++r->updates;
                      if (!heights.empty())
                          row.SetSizeDelta({0, heights[static_cast<size_t>(index)]});
                  });
    }

    std::vector<ScrollTestRow*> Shown() {
        std::vector<ScrollTestRow*> out;
        for (Node* n : list.RowObjects())
            if (n->ActiveSelf()) out.push_back(n->GetComponent<ScrollTestRow>());
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->index < b->index; });
        return out;
    }
    // Every shown row object sits at its row's place and holds that row's data, and the shown
    // rows are exactly those from `first` to `last`.
    void ExpectShows(int first, int last) {
        const auto shown = Shown();
        ASSERT_EQ(static_cast<int>(shown.size()), last - first + 1);
        for (size_t k = 0; k < shown.size(); ++k) {
            const int index = first + static_cast<int>(k);
            SCOPED_TRACE(index);
            EXPECT_EQ(shown[k]->index, index);
            EXPECT_EQ(list.BoundIndex(shown[k]->GetNode()), index);
            EXPECT_EQ(shown[k]->data, list.Rows()[static_cast<size_t>(index)]);
            EXPECT_FLOAT_EQ(shown[k]->GetNode().AnchoredPosition().y, -list.RowTop(index));
        }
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
    // Presses at `from`, moves to `to` in even steps a frame apart and lifts there.
    void Drag(Vec2 from, Vec2 to, int frames) {
        Down(from);
        for (int i = 1; i <= frames; ++i)
            Move(Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)));
        Up(to);
    }
    ScrollTestRow* RowShowing(int index) {
        for (ScrollTestRow* r : Shown())
            if (r->index == index) return r;
        ADD_FAILURE() << "row " << index << " is not shown";
        return nullptr;
    }
    static engine::Button* ButtonOf(ScrollTestRow* row) {
        return row ? row->GetNode().Find("Button")->GetComponent<engine::Button>() : nullptr;
    }

    TestWorld tw;
    Node* canvas = nullptr;
    Node* viewport = nullptr;
    Node* content = nullptr;
    ScrollRect* scroll = nullptr;
    std::shared_ptr<const engine::Template> rowTemplate;
    RecyclingVerticalList<std::string> list;
    std::vector<float> heights;  // per row, when rows differ
    int moves = 0;
};

}  // namespace

TEST_F(ScrollListTest, OnlyTheRowsInViewAndOneOnEachSideHaveObjects) {
    Fill(100);
    // 100 rows of 100 with 10 between: 10990 high, so the far end is at 9990.
    EXPECT_FLOAT_EQ(list.ContentHeight(), 10990);
    EXPECT_FLOAT_EQ(scroll->MaxScrollOffset(), 9990);
    struct Case {
        float offset;
        int first, last;
    };
    const Case cases[] = {
        {0, 0, 10},      // rows 0 to 9 touch the 1000-high view, 10 waits below
        {555, 4, 15},    // row 5 (550 to 650) at the top, 14 the last one in view
        {3000, 26, 37},  // row 27 (2970 to 3070) at the top
        {3075, 27, 38},  // the view starts between rows 27 and 28: 27 is the one above
        {9990, 89, 99},  // the end: nothing waits below the last row
        {0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        scroll->SetScrollOffset(c.offset);
        ExpectShows(c.first, c.last);
    }
    // The twelve objects of the widest view are all it ever made.
    EXPECT_EQ(list.RowObjects().size(), 12u);
}

TEST_F(ScrollListTest, StartsAtTheStartIndexAndUsesOnlyGivenRowsWhenItMayNotCreate) {
    Fill(100, 27);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), 2970);
    ExpectShows(26, 37);

    for (Node* n : list.RowObjects()) n->Destroy();
    tw.Step();
    for (int i = 0; i < 3; ++i) rowTemplate->Instantiate(*tw, content);
    Fill(100, 0, false);
    EXPECT_EQ(list.RowObjects().size(), 3u);
    ExpectShows(0, 2);
    scroll->SetScrollOffset(555);
    ExpectShows(4, 6);
}

TEST_F(ScrollListTest, RebindsRowObjectsWithTheirRowsDataAsTheFingerScrolls) {
    Fill(100);
    Node* firstObject = &Shown().front()->GetNode();
    const Vec2 from{250, -450};  // an empty part of the list, right of the buttons
    Down(from);
    for (int i = 1; i <= 45; ++i) {
        Move(from + Vec2{0, 20.0f * static_cast<float>(i)});
        SCOPED_TRACE(i);
        const auto shown = Shown();
        ASSERT_FALSE(shown.empty());
        // One unbroken run of rows that covers the whole view, each in its place.
        for (size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k]->index, shown.front()->index + static_cast<int>(k));
            EXPECT_EQ(shown[k]->data, list.Rows()[static_cast<size_t>(shown[k]->index)]);
            EXPECT_FLOAT_EQ(shown[k]->GetNode().AnchoredPosition().y,
                            -list.RowTop(shown[k]->index));
        }
        EXPECT_LE(list.RowTop(shown.front()->index), scroll->ScrollOffset());
        EXPECT_GE(list.RowTop(shown.back()->index) + 100, scroll->ScrollOffset() + 1000);
        EXPECT_LE(shown.size(), 12u);
    }
    Up(from + Vec2{0, 900});
    EXPECT_GT(scroll->ScrollOffset(), 800);
    // The object that showed row 0 went on to show another row.
    auto* reused = firstObject->GetComponent<ScrollTestRow>();
    EXPECT_NE(reused->index, 0);
    EXPECT_GT(reused->updates, 1);
    EXPECT_LE(list.RowObjects().size(), 12u);
}

TEST_F(ScrollListTest, AFlingCoastsToRestOnTheGameClock) {
    Fill(100);
    scroll->SetScrollOffset(3000);
    Down({250, -300});
    for (int i = 1; i <= 12; ++i) Move({250, -300 + 30.0f * static_cast<float>(i)});
    Up({250, 60});
    const float atRelease = scroll->ScrollOffset();
    const float speed = scroll->Velocity();
    ASSERT_GT(speed, 500);

    // The game clock stands still: so does the list.
    tw->GetClock().SetTimeScale(0);
    tw.Step(10);
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), atRelease);
    tw->GetClock().SetTimeScale(1);

    tw.Run(1.0);
    EXPECT_GT(scroll->ScrollOffset(), atRelease + 100);
    EXPECT_NEAR(scroll->Velocity(), speed * 0.135f, speed * 0.01f);
    tw.Run(5.0);
    EXPECT_EQ(scroll->Velocity(), 0);
    const float rest = scroll->ScrollOffset();
    tw.Step(30);
    EXPECT_EQ(scroll->ScrollOffset(), rest);

    // Without inertia the list stops where the finger leaves it.
    scroll->inertia = false;
    Drag({250, -300}, {250, 60}, 12);
    const float left = scroll->ScrollOffset();
    tw.Run(1.0);
    EXPECT_EQ(scroll->ScrollOffset(), left);
}

TEST_F(ScrollListTest, PastAnEndTheListStretchesWithResistanceAndSpringsBack) {
    Fill(100);
    struct Case {
        const char* what;
        float start;
        float pull;  // finger travel, up positive
        float end;
    };
    const Case cases[] = {
        {"past the top", 0, -300, 0},
        {"past the bottom", 9990, 300, 9990},
        {"a fling into the top", 400, -600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->SetScrollOffset(c.start);
        tw.Step();
        const Vec2 from{250, c.pull < 0 ? 300.0f : -300.0f};
        Down(from);
        for (int i = 1; i <= 6; ++i) Move(from + Vec2{0, c.pull * static_cast<float>(i) / 6});
        const float held = scroll->ScrollOffset();
        const float past = std::abs(held - c.end);
        if (c.start == c.end) {
            // Stretched, by less than half of what the finger travelled past the end.
            EXPECT_GT(past, 20);
            EXPECT_LT(past, std::abs(c.pull) / 2);
            // A longer pull gives less and less.
            Move(from + Vec2{0, c.pull * 2});
            EXPECT_LT(std::abs(scroll->ScrollOffset() - c.end) - past, past);
            // Held there, it stays stretched.
            tw.Step(20);
            EXPECT_LT(std::abs(scroll->ScrollOffset() - c.end) - past, past);
            EXPECT_GT(std::abs(scroll->ScrollOffset() - c.end), past);
        }
        Up(from + Vec2{0, c.start == c.end ? c.pull * 2 : c.pull});
        tw.Run(0.5);
        EXPECT_NEAR(scroll->ScrollOffset(), c.end, 2);
        EXPECT_LT(std::abs(scroll->ScrollOffset() - c.end), scroll->ViewportHeight() / 2);
        tw.Run(1.0);
        EXPECT_EQ(scroll->ScrollOffset(), c.end);
        EXPECT_EQ(scroll->Velocity(), 0);
    }
}

TEST_F(ScrollListTest, APressThatTurnsIntoADragDoesNotClickItsButton) {
    Fill(100);
    struct Case {
        const char* what;
        std::vector<Vec2> moves;  // finger positions relative to the press
        bool clicks;
        bool scrolls;
    };
    const Case cases[] = {
        {"tap", {}, true, false},
        {"wobble under the threshold", {{8, 8}, {-6, 12}, {0, 4}}, true, false},
        {"drag up", {{0, 15}, {0, 40}, {0, 80}}, false, true},
        {"drag away and back onto the button",
         {{0, -30}, {0, -100}, {0, -30}, {0, 0}},
         false,
         true},
        {"sideways drag", {{30, 0}, {60, 0}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->SetScrollOffset(300);
        tw.Step();
        ScrollTestRow::clicked.clear();
        engine::Button* button = ButtonOf(RowShowing(5));
        ASSERT_TRUE(button);
        const Vec2 at = CentreOf(button->GetNode());
        Down(at);
        EXPECT_TRUE(button->IsPressed());
        for (Vec2 m : c.moves) Move(at + m);
        // Once the list has the press, the button no longer looks held.
        EXPECT_EQ(button->IsPressed(), c.clicks);
        Up(at + (c.moves.empty() ? Vec2{} : c.moves.back()));
        tw.Step();
        EXPECT_EQ(ScrollTestRow::clicked,
                  c.clicks ? std::vector<std::string>{"row 5"} : std::vector<std::string>{});
        EXPECT_EQ(scroll->ScrollOffset() != 300, c.scrolls);
    }
}

TEST_F(ScrollListTest, WhatTheFingerLandsOnDecidesWhetherTheListScrolls) {
    // A button behind the whole list, and a bar drawn over the list's top 200 units.
    Node* behind = canvas->CreateChild("Behind");
    behind->SetAsFirstSibling();
    behind->Layout().sizeDelta = {1080, 1920};
    int behindClicks = 0;
    behind->AddComponent<engine::Button>()->onClick += [&] { ++behindClicks; };
    Node* bar = canvas->CreateChild("Bar");
    bar->Layout().anchoredPosition = {0, 400};
    bar->Layout().sizeDelta = {600, 200};
    bar->AddComponent<engine::Image>()->raycastTarget = true;
    Fill(100);

    Drag({250, 420}, {250, -100}, 10);  // starts on the bar
    EXPECT_EQ(scroll->ScrollOffset(), 0);
    Down({250, -200});  // an empty part of the list
    Up({250, -200});
    EXPECT_EQ(behindClicks, 0);
    Drag({250, -420}, {250, 100}, 10);
    EXPECT_GT(scroll->ScrollOffset(), 400);
}

TEST_F(ScrollListTest, MovesToARowIndexOverTheGivenTime) {
    Fill(100);
    struct Case {
        int index;
        float target;
    };
    const Case cases[] = {
        {30, 3300},
        {500, 9990},  // past the last row: as far as the list goes
        {-3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        scroll->SetScrollOffset(5000);
        list.MoveToIndex(c.index, 2);
        tw.Run(1.0);
        const float halfway = scroll->ScrollOffset();
        EXPECT_GT(std::abs(halfway - 5000), 0);
        EXPECT_GT(std::abs(halfway - c.target), 10);
        tw.Run(1.0);
        tw.Step();
        EXPECT_FLOAT_EQ(scroll->ScrollOffset(), c.target);
    }
    scroll->SetScrollOffset(0);
    list.MoveToIndex(30, 2);
    tw.Run(2.1);
    ExpectShows(29, 40);

    // A finger on the list stops the glide where it is.
    list.MoveToIndex(80, 2);
    tw.Run(0.5);
    Down({250, 0});
    const float caught = scroll->ScrollOffset();
    tw.Run(2.0);
    EXPECT_EQ(scroll->ScrollOffset(), caught);
    Up({250, 0});
    tw.Run(1.0);
    EXPECT_EQ(scroll->ScrollOffset(), caught);
}

TEST_F(ScrollListTest, AnEmptyListMakesNoRowsAndStaysPut) {
    engine::LogCapture log;
    Fill(0);
    EXPECT_TRUE(list.RowObjects().empty());
    EXPECT_EQ(list.ContentHeight(), 0);
    EXPECT_EQ(scroll->MaxScrollOffset(), 0);
    list.MoveToIndex(3, 1);
    Drag({0, -300}, {0, 200}, 10);
    tw.Run(1.0);
    EXPECT_EQ(scroll->ScrollOffset(), 0);
    EXPECT_TRUE(list.RowObjects().empty());
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0);

    Fill(5);  // data arrives later
    ExpectShows(0, 4);
}

TEST_F(ScrollListTest, RowsOfDifferentHeightsStackAndStayPutWhileRowsAboveAreMeasured) {
    for (int i = 0; i < 100; ++i) heights.push_back(60.0f + static_cast<float>(i % 4) * 60);
    Fill(100, 50);  // the template says 100; the rows say otherwise once shown
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), list.RowTop(50));

    auto expectStacked = [&] {
        const auto shown = Shown();
        for (size_t k = 0; k + 1 < shown.size(); ++k) {
            const int i = shown[k]->index;
            EXPECT_FLOAT_EQ(list.RowTop(i + 1) - list.RowTop(i),
                            heights[static_cast<size_t>(i)] + 10);
            EXPECT_FLOAT_EQ(shown[k]->GetNode().AnchoredPosition().y, -list.RowTop(i));
        }
        EXPECT_LE(list.RowTop(shown.front()->index), scroll->ScrollOffset());
    };
    expectStacked();

    // Pulling the list down brings rows above into view; each is measured as it comes, and the
    // rows on screen follow the finger exactly all the same.
    ASSERT_TRUE(RowShowing(52));
    Node* watched = &RowShowing(52)->GetNode();
    Down({250, 300});
    Move({250, 270});  // past the threshold: the drag has hold
    for (int i = 1; i <= 30; ++i) {
        const float before = CentreOf(*watched).y;
        Move({250, 270 - 10.0f * static_cast<float>(i)});
        SCOPED_TRACE(i);
        ASSERT_EQ(watched->GetComponent<ScrollTestRow>()->index, 52);
        EXPECT_NEAR(CentreOf(*watched).y - before, -10, 0.01);
        expectStacked();
    }
    // The shifts that keep the view still are not the finger's: a steady 10 units a frame is
    // all the speed the list takes from it.
    EXPECT_NEAR(scroll->Velocity(), -600, 10);
    Up({250, -30});
    scroll->SetScrollOffset(0);
    expectStacked();
    scroll->SetScrollOffset(scroll->MaxScrollOffset());
    expectStacked();
}
