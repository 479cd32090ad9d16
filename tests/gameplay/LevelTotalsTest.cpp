// The level totals of the start scene and the order lists that map level numbers to templates
// must agree with the level folders: a level left out of a total is unreachable, a number mapped
// to a missing template fails to open. The shipped game is checked, and a small fixture game is
// broken in each of those ways to show that the check sees it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "gameplay/GameplayControl.h"
#include "support/LevelTotals.h"
#include "support/TestWorld.h"
#include "support/TextFiles.h"

namespace fs = std::filesystem;
using testing_support::LevelTotalsProblems;

using testing_support::Joined;

namespace {

TEST(LevelTotalsTest, TheShippedTotalsReachEveryTemplateOfBothFolders) {
    const auto totals = testing_support::ReadLevelTotals();
    ASSERT_EQ(totals.problem, "");
    EXPECT_GE(totals.endless, 1);
    EXPECT_GE(totals.findItem, 1);
    EXPECT_EQ(Joined(LevelTotalsProblems(LAMPLIT_ASSET_DIR)), "");
}

// `lamplit --level n` must open every level the game has, so the frame takes the start scene's
// totals and order lists rather than keeping copies that a new level would leave behind.
TEST(LevelTotalsTest, TheDeveloperFrameTakesTheStartScenesTotals) {
    testing_support::TempDir dir;
    fs::copy(fs::path(LAMPLIT_TEST_FIXTURES) / "totals", dir.path, fs::copy_options::recursive);
    fs::copy(fs::path(LAMPLIT_ASSET_DIR) / "Scenes" / "LevelFrame.json",
             dir.path / "Scenes" / "LevelFrame.json");
    const auto totals = testing_support::ReadLevelTotals(dir.path);
    ASSERT_EQ(totals.problem, "");
    RegisterGameComponents();
    testing_support::TestWorld tw;
    tw->GetResources().SetRoot(dir.path);
    ASSERT_TRUE(LoadLevelFrame(*tw, 1));
    ASSERT_TRUE(DynamicDataControl::Ins && GameplayControl::Ins);
    EXPECT_EQ(DynamicDataControl::Ins->totalLevelNum, 3);
    EXPECT_EQ(DynamicDataControl::Ins->findItemTotalLevelNum, 2);
    EXPECT_EQ(GameplayControl::Ins->SexyLevelOrder, totals.sexyOrder);
    EXPECT_EQ(GameplayControl::Ins->NoSexyLevelOrder, totals.noSexyOrder);
}

// Rewrites the fixture's start scene in place.
void EditStart(const fs::path& root, const std::function<void(nlohmann::json&)>& edit) {
    const fs::path file = root / "Scenes" / "Start.json";
    nlohmann::json scene;
    std::ifstream(file) >> scene;
    edit(scene);
    std::ofstream(file) << scene.dump(2);
}

nlohmann::json& Component(nlohmann::json& scene, const std::string& node) {
    for (auto& child : scene["children"])
        if (child["name"] == node) return child["components"][0];
    throw std::runtime_error("no node " + node + " in the fixture's start scene");
}

void Touch(const fs::path& file) {
    std::ofstream(file) << "{ \"name\": \"Extra\" }\n";
}

TEST(LevelTotalsTest, EachWayOfBreakingTheTotalsIsFound) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        const char* expected;  // part of a reported line; empty: nothing is reported
    };
    const Case cases[] = {
        {"the fixture as it is", [](const fs::path&) {}, ""},
        {"a template mapped by both lists is missing",
         [](const fs::path& root) { fs::remove(root / "Levels" / "Level2.json"); },
         "SexyLevelOrder for level 2 of Levels: Levels/Level2.json is missing"},
        {"an order list is one entry short",
         [](const fs::path& root) {
             EditStart(root, [](nlohmann::json& s) {
                 Component(s, "GameplayControl")["NoSexyLevelOrder"].erase(2);
             });
         },
         "NoSexyLevelOrder for level 3 of Levels: the list ends at 2 entries"},
        {"a template beyond the total",
         [](const fs::path& root) {
             EditStart(root, [](nlohmann::json& s) {
                 Component(s, "DynamicDataControl")["totalLevelNum"] = 2;
             });
         },
         "Levels/Level3.json is reached by no level up to totalLevelNum (2) in NoSexyLevelOrder"},
        {"a find-item template added without raising its total",
         [](const fs::path& root) { Touch(root / "FindItemLevels" / "Level3.json"); },
         "FindItemLevels/Level3.json is reached by no level up to findItemTotalLevelNum (2)"},
        {"two numbers mapped to one template",
         [](const fs::path& root) {
             EditStart(root, [](nlohmann::json& s) {
                 Component(s, "GameplayControl")["SexyLevelOrder"][1] = 1;
             });
         },
         "Levels/Level2.json is reached by no level up to totalLevelNum (3) in SexyLevelOrder"},
        {"the second list sends a find-item level to a template the folder lacks",
         [](const fs::path& root) {
             EditStart(root, [](nlohmann::json& s) {
                 Component(s, "GameplayControl")["NoSexyLevelOrder"] = {3, 1, 2};
             });
         },
         "NoSexyLevelOrder for level 1 of FindItemLevels: FindItemLevels/Level3.json is missing"},
        {"a file no level number can name",
         [](const fs::path& root) { Touch(root / "Levels" / "Level03.json"); },
         "Levels/Level03.json is not named Level<n>.json"},
        {"a total of nothing",
         [](const fs::path& root) {
             EditStart(root, [](nlohmann::json& s) {
                 Component(s, "DynamicDataControl").erase("findItemTotalLevelNum");
             });
         },
         "findItemTotalLevelNum is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        fs::copy(fs::path(LAMPLIT_TEST_FIXTURES) / "totals", dir.path, fs::copy_options::recursive);
        c.breakIt(dir.path);
        const std::string found = Joined(LevelTotalsProblems(dir.path));
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(found, "");
        } else {
            EXPECT_NE(found.find(c.expected), std::string::npos) << found;
        }
    }
}

}  // namespace
