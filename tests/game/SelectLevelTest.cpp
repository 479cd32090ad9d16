// The level selection in the whole game: its grid of level buttons, their looks, and the ways
// in and out of it.

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/input/Input.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "gameplay/GameplayControl.h"
#include "menus/HomePanelControl.h"
#include "menus/SelectLevelItem.h"
#include "menus/SelectLevelItemRow.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SelectLevelPanelControl.h"
#include "menus/SettingPopupControl.h"
#include "support/ScreenRig.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/NextPopupControl.h"

using testing_support::ScreenRig;

using testing_support::ResetGuards;
using testing_support::TimesOpened;

namespace {

// A game of its own on the home screen, with `total` levels, `reached` the highest reached and
// `playing` the one the endless button plays.
struct Game {
    ScreenRig rig{false};

    Game(int total, int reached, int playing, int lamps = 50) {
        ResetGuards();
        rig.tw->Prefs().SetInt("isFirst", 1);
        rig.tw->Prefs().SetInt("Lamp", lamps);
        rig.Boot();
        DynamicDataControl& data = *DynamicDataControl::Ins;
        data.totalLevelNum = total;
        data.SetCurLevel(reached);
        data.SetCurPlayingLevel(playing);
        rig.ReachHome();
    }
    ~Game() { ResetGuards(); }

    // Steps frames until `done` holds, for at most `seconds`; whether it came to hold.
    template <class F>
    bool StepUntil(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) rig.tw.Step();
        return done();
    }
    HomePanelControl* Home() { return rig.Screen<HomePanelControl>("HomePanel"); }
    SelectLevelPanelControl* Selection() {
        return rig.Screen<SelectLevelPanelControl>("SelectLevelPanel");
    }
    SelectLevelPanel& Grid() { return *Selection()->GetNode().GetComponent<SelectLevelPanel>(); }
    engine::ScrollRect& Scroll() { return *Grid().verticalScroll; }

    // Taps the home screen's level selection button and waits until the selection has risen
    // and its list has come to rest.
    void OpenSelection() {
        ASSERT_TRUE(Home());
        rig.Tap(Home()->SelectLevelButton);
        ASSERT_TRUE(rig.IsShown("SelectLevelPanel")) << rig.log.Text();
        rig.tw.Run(2.6);
    }

    // The shown row objects by the row they show.
    std::map<int, SelectLevelItemRow*> ShownRows() {
        std::map<int, SelectLevelItemRow*> rows;
        for (engine::Node* n : Grid().recyclingList.RowObjects())
            if (n->ActiveInTree())
                rows[Grid().recyclingList.BoundIndex(*n)] = n->GetComponent<SelectLevelItemRow>();
        return rows;
    }
    static std::vector<std::string> Labels(const SelectLevelItemRow& row) {
        std::vector<std::string> labels;
        for (const SelectLevelItem* item : row.listSelectLevelItem)
            if (item->GetNode().ActiveInTree()) labels.push_back(item->levelText->GetText());
        return labels;
    }
    // The shown button of a level, or null.
    SelectLevelItem* Button(int level) {
        for (auto [index, row] : ShownRows())
            for (SelectLevelItem* item : row->listSelectLevelItem)
                if (item->GetNode().ActiveInTree() && item->itemData.id == level - 1) return item;
        return nullptr;
    }
};

std::vector<std::string> LvRange(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("Lv " + std::to_string(i));
    return out;
}

TEST(SelectLevelGridTest, RowsOfFourThenTheRestEvenWhenNothingIsLeft) {
    struct Case {
        int levels;
        std::vector<std::vector<int>> rows;  // ids
    };
    const Case cases[] = {
        {10, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
        {8, {{0, 1, 2, 3}, {4, 5, 6, 7}, {}}},
        {1, {{0}}},
        {0, {{}}},
        {-3, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        std::vector<std::vector<int>> rows;
        for (const ListSelectLevelItemData& row : SelectLevelPanel::BuildRows(c.levels)) {
            rows.emplace_back();
            for (const SelectLevelItemData& entry : row.datas) rows.back().push_back(entry.id);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// What the last row of the grid shows once the player has scrolled to the end. With many
// levels the last row's object is a reused one built for four buttons.
TEST(SelectLevelGridTest, TheLastRowShowsOnlyItsOwnLevels) {
    struct Case {
        int levels;
        std::vector<std::vector<std::string>> lastRows;  // the last rows shown, in order
        bool reused;
    };
    const Case cases[] = {
        {10, {LvRange(1, 4), LvRange(5, 8), {"Lv 9", "Lv 10"}}, false},
        {8, {LvRange(1, 4), LvRange(5, 8), {}}, false},
        {98, {LvRange(93, 96), {"Lv 97", "Lv 98"}}, true},
        {100, {LvRange(93, 96), LvRange(97, 100), {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        Game game(c.levels, 1, 1);
        game.OpenSelection();
        game.Scroll().SetScrollOffset(game.Scroll().MaxScrollOffset());
        const auto rows = game.ShownRows();
        ASSERT_GE(rows.size(), c.lastRows.size());
        auto it = rows.end();
        std::advance(it, -static_cast<long>(c.lastRows.size()));
        for (const auto& expected : c.lastRows) {
            SCOPED_TRACE(it->first);
            EXPECT_EQ(Game::Labels(*it->second), expected);
            ++it;
        }
        const SelectLevelItemRow& last = *rows.rbegin()->second;
        EXPECT_EQ(rows.rbegin()->first, c.levels / 4) << "the last row of the grid";
        if (c.reused) {
            EXPECT_EQ(last.listSelectLevelItem.size(), 4u);
        }
    }
}

// A row object whose first row was short still shows a whole row when it comes back for one.
TEST(SelectLevelGridTest, ARowBuiltForFewButtonsShowsAFullRowLater) {
    Game game(12, 12, 1);
    engine::Node* content = &game.rig.Canvas().GetNode();
    engine::Node* node = game.rig.tw->GetResources().Instantiate("UI/SelectLevelItemRow", content);
    ASSERT_TRUE(node);
    auto* row = node->GetComponent<SelectLevelItemRow>();
    EXPECT_FLOAT_EQ(row->RowHeight(), 260);
    row->Init({});
    EXPECT_TRUE(row->isInit);
    EXPECT_TRUE(Game::Labels(*row).empty());
    row->SetUp({{{4}, {5}, {6}, {7}}});
    EXPECT_EQ(Game::Labels(*row), LvRange(5, 8));
    row->SetUp({{{8}}});
    EXPECT_EQ(Game::Labels(*row), (std::vector<std::string>{"Lv 9"}));
}

TEST(SelectLevelLooksTest, ReachedLockedAndCurrentLooks) {
    Game game(12, 5, 2);
    game.OpenSelection();
    for (int level = 1; level <= 12; ++level) {
        SCOPED_TRACE(level);
        SelectLevelItem* item = game.Button(level);
        ASSERT_TRUE(item);
        const bool reached = level <= 5;
        EXPECT_EQ(item->levelText->GetText(), "Lv " + std::to_string(level));
        EXPECT_EQ(item->pastObject->ActiveSelf(), reached);
        EXPECT_EQ(item->lockObject->ActiveSelf(), !reached);
        EXPECT_EQ(item->currentObject->ActiveSelf(), level == 2);
        EXPECT_EQ(item->itemButton->Interactable(), reached);
    }
}

TEST(SelectLevelLooksTest, ALockedButtonTakesNoTap) {
    Game game(12, 5, 2);
    game.OpenSelection();
    game.rig.Tap(game.Button(6));
    game.rig.tw.Run(1.0);
    EXPECT_FALSE(game.rig.Screen("GameplayPanel"));
    EXPECT_TRUE(game.rig.IsShown("SelectLevelPanel"));
    EXPECT_EQ(DynamicDataControl::Ins->CurPlayingLevel(), 2);
}

TEST(SelectLevelFlowTest, ItRisesOverTheHomeScreenAndThenClosesIt) {
    Game game(12, 5, 2, 123);
    ASSERT_TRUE(game.Home());
    game.rig.Tap(game.Home()->SelectLevelButton);
    SelectLevelPanelControl* selection = game.Selection();
    ASSERT_TRUE(selection);
    game.rig.tw.Run(0.25);
    EXPECT_GT(selection->Anim->Offset(), 0);
    EXPECT_LT(selection->Anim->Offset(), 1280);
    EXPECT_TRUE(game.rig.IsShown("HomePanel"));
    EXPECT_EQ(selection->lampFrame->countText->GetText(), "123");
    // Still rising: its buttons wait.
    game.rig.Tap(selection->BackButton);
    game.rig.tw.Run(0.3);
    EXPECT_EQ(selection->Anim->Offset(), 0);
    EXPECT_FALSE(game.rig.IsShown("HomePanel"));
    EXPECT_EQ(TimesOpened(game.rig.Canvas(), "HomePanel"), 0);
    EXPECT_TRUE(game.rig.IsShown("SelectLevelPanel"));
}

TEST(SelectLevelFlowTest, OpeningMovesTheListToTheRowOfThePlayingLevelOverTwoSeconds) {
    Game game(60, 37, 37);
    game.rig.Tap(game.Home()->SelectLevelButton);
    engine::ScrollRect& scroll = game.Scroll();
    const float target = game.Grid().recyclingList.RowTop(9);
    EXPECT_FLOAT_EQ(target, 9 * 265);
    game.rig.tw.Run(1.0);
    EXPECT_GT(scroll.ScrollOffset(), 0);
    EXPECT_LT(scroll.ScrollOffset(), target - 1);
    game.rig.tw.Run(1.1);
    EXPECT_FLOAT_EQ(scroll.ScrollOffset(), target);
    EXPECT_EQ(game.ShownRows().begin()->first, 8) << "one row waits above the view";
    EXPECT_TRUE(game.Button(37)->currentObject->ActiveSelf());

    // Later openings keep the grid where it was and do not move it again.
    game.rig.Tap(game.Selection()->BackButton);
    game.rig.tw.Run(0.6);
    DynamicDataControl::Ins->SetCurPlayingLevel(3);
    game.OpenSelection();
    EXPECT_FLOAT_EQ(scroll.ScrollOffset(), target);
    EXPECT_FALSE(game.Button(37)->currentObject->ActiveSelf());
}

// The row of a level is (level - 1) / 4: the fourth level of a row glides to its own row, not
// to the next one (which would leave it above the view).
TEST(SelectLevelFlowTest, TheListGlidesToTheRowThatHoldsThePlayingLevel) {
    struct Case {
        int playing, row;
    };
    for (const Case c : {Case{8, 1}, Case{37, 9}, Case{40, 9}, Case{41, 10}, Case{1, 0}}) {
        SCOPED_TRACE(c.playing);
        Game game(60, 60, c.playing);
        game.OpenSelection();
        EXPECT_FLOAT_EQ(game.Scroll().ScrollOffset(), game.Grid().recyclingList.RowTop(c.row));
        SelectLevelItem* current = game.Button(c.playing);
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->currentObject->ActiveSelf());
    }
}

// The mouse wheel over the grid (over a level button too) moves it a notch at a time, never
// past either end; over the screen's top bar it moves nothing.
TEST(SelectLevelFlowTest, TheMouseWheelScrollsTheGrid) {
    Game game(60, 5, 1);
    game.OpenSelection();
    engine::ScrollRect& scroll = game.Scroll();
    ASSERT_EQ(scroll.ScrollOffset(), 0);
    const float notch = scroll.scrollSensitivity;
    ASSERT_GT(notch, 0);
    const engine::Vec2 overAButton = ScreenRig::At(game.Button(2)->GetNode());
    struct Case {
        engine::Vec2 at;
        float notches;
        float offset;
    };
    const float end = scroll.MaxScrollOffset();
    const Case cases[] = {
        {overAButton, -3, 3 * notch},  // towards the player: down the grid
        {overAButton, 1, 2 * notch},
        {ScreenRig::At(game.Selection()->BackButton->GetNode()), -1, 2 * notch},
        {overAButton, -1000, end},
        {overAButton, 1000, 0},
    };
    for (const Case& c : cases) {
        game.rig.Input().Scrolled(c.at, c.notches);
        game.rig.tw.Step(2);
        EXPECT_FLOAT_EQ(scroll.ScrollOffset(), c.offset) << c.notches;
    }
    EXPECT_FALSE(game.rig.IsShown("GameplayPanel")) << "a wheel over a button is no tap";
}

TEST(SelectLevelFlowTest, AReachedLevelOpensBeneathAndTheSelectionSinksAway) {
    Game game(12, 5, 2);
    game.OpenSelection();
    SelectLevelPanelControl* selection = game.Selection();
    game.rig.Tap(game.Button(4));
    ASSERT_TRUE(game.rig.IsShown("GameplayPanel"));
    BaseUIMenu* gameplay = game.rig.Screen("GameplayPanel");
    EXPECT_LT(gameplay->GetNode().SiblingIndex(), selection->GetNode().SiblingIndex());
    EXPECT_EQ(GameplayControl::Ins->curLevelIndex, 4);
    EXPECT_EQ(game.rig.tw->Prefs().GetInt("CurPlayingLevel", 0), 4);
    EXPECT_TRUE(GameplayUIControl::IsAnimRuning);

    // A second tap while it sinks opens nothing more.
    game.rig.tw.Run(0.2);
    game.rig.Tap(game.Button(3));
    EXPECT_EQ(TimesOpened(game.rig.Canvas(), "GameplayPanel"), 1);
    EXPECT_EQ(DynamicDataControl::Ins->CurPlayingLevel(), 4);

    game.rig.tw.Run(0.4);
    EXPECT_FALSE(game.rig.IsShown("SelectLevelPanel"));
    EXPECT_EQ(TimesOpened(game.rig.Canvas(), "SelectLevelPanel"), 0);
    EXPECT_FALSE(GameplayUIControl::IsAnimRuning);
    EXPECT_TRUE(game.rig.IsShown("GameplayPanel"));
}

TEST(SelectLevelFlowTest, BackGoesHomeByButtonOrKey) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "back button");
        Game game(12, 5, 2);
        game.OpenSelection();
        if (byKey) {
            game.rig.Input().KeyPressed(engine::Key::Escape);
            game.rig.tw.Step();
        } else {
            game.rig.Tap(game.Selection()->BackButton);
        }
        ASSERT_TRUE(game.rig.IsShown("HomePanel"));
        EXPECT_LT(game.Home()->GetNode().SiblingIndex(),
                  game.Selection()->GetNode().SiblingIndex());
        EXPECT_TRUE(HomePanelControl::IsAnimRuning) << "the home waits for the slide";
        game.rig.tw.Run(0.6);
        EXPECT_FALSE(game.rig.IsShown("SelectLevelPanel"));
        EXPECT_EQ(TimesOpened(game.rig.Canvas(), "HomePanel"), 1);
        EXPECT_FALSE(HomePanelControl::IsAnimRuning);
        EXPECT_FALSE(game.rig.Screen("GameplayPanel"));
    }
}

TEST(SelectLevelFlowTest, AfterAWinTheNewlyReachedLevelShowsAsReached) {
    Game game(12, 5, 5);
    game.OpenSelection();
    ASSERT_FALSE(game.Button(6)->pastObject->ActiveSelf());
    game.rig.Tap(game.Button(5));
    game.rig.tw.Run(0.6);
    GameplayControl::Ins->CheatWin();
    game.rig.tw.Step();
    ASSERT_EQ(DynamicDataControl::Ins->CurLevel(), 6);

    // The celebration (and an advert, if one is due) ends in the next-level popup; on to
    // level 6, then home through the settings popup and back to the selection.
    ASSERT_TRUE(game.StepUntil([&] { return game.rig.IsShown("NextPopup"); }, 15))
        << game.rig.log.Text();
    game.rig.tw.Run(0.6);
    game.rig.Tap(game.rig.Screen<NextPopupControl>("NextPopup")->NextButton);
    ASSERT_TRUE(game.StepUntil([&] { return !game.rig.IsShown("NextPopup"); }, 2));
    game.rig.tw.Step();
    ASSERT_EQ(GameplayControl::Ins->curLevelIndex, 6);
    auto* gameplay = game.rig.Screen<GameplayUIControl>("GameplayPanel");
    game.rig.Tap(gameplay->SettingButton);
    game.rig.tw.Run(0.6);
    auto* settings = game.rig.Screen<SettingPopupControl>("SettingPopup");
    ASSERT_TRUE(settings && game.rig.IsShown("SettingPopup")) << game.rig.log.Text();
    game.rig.Tap(settings->HomeButton);
    game.rig.tw.Run(1.5);
    ASSERT_TRUE(game.rig.IsShown("HomePanel"));
    game.OpenSelection();

    SelectLevelItem* six = game.Button(6);
    ASSERT_TRUE(six);
    EXPECT_TRUE(six->pastObject->ActiveSelf());
    EXPECT_FALSE(six->lockObject->ActiveSelf());
    EXPECT_TRUE(six->itemButton->Interactable());
    EXPECT_TRUE(six->currentObject->ActiveSelf());
    EXPECT_FALSE(game.Button(5)->currentObject->ActiveSelf());
    EXPECT_TRUE(game.Button(7)->lockObject->ActiveSelf());
}

}  // namespace

namespace {

// A grid whose row template is the grid itself would add a grid inside the grid every frame.
TEST(SelectLevelPanelTemplateTest, ARowTemplateNamingTheGridItselfIsRefusedOnce) {
    ScreenRig rig(false);
    std::ifstream in(std::string(LAMPLIT_FUZZ_INPUTS) +
                     "/template/level-grid-whose-row-is-the-grid.json");
    std::stringstream text;
    text << in.rdbuf();
    auto grid = engine::Template::Parse(text.str(), "Test/Grid");
    ASSERT_TRUE(grid) << rig.log.Text();
    // The file names itself by the path the fuzzer gives its input.
    rig.tw->GetResources().Preload("Fuzz/Input", grid);
    engine::Node* root = grid->Instantiate(*rig.tw, nullptr);
    ASSERT_TRUE(root);
    rig.tw.Run(1);
    std::vector<SelectLevelPanel*> panels;
    root->GetComponentsInChildren(panels, true);
    EXPECT_EQ(panels.size(), 1u);
    EXPECT_EQ(rig.log.CountContaining("contains itself"), 1) << rig.log.Text();
}

}  // namespace
