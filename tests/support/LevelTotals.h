#pragma once
// The level totals and order lists of a start scene, as the game reads them, and the check that
// ties them to the level templates of both folders: every level number up to a folder's total is
// mapped by both order lists to a template that exists, and every template of the folder is
// reached by some number.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/Template.h"

namespace testing_support {

// The first component of a type in a loaded template, depth first; null when there is none.
const engine::Template::ComponentData* FindComponent(const engine::Template::NodeData& node,
                                                     const std::string& type);

struct LevelTotals {
    int endless = 0;               // DynamicDataControl.totalLevelNum
    int findItem = 0;              // DynamicDataControl.findItemTotalLevelNum
    std::vector<int> sexyOrder;    // GameplayControl.SexyLevelOrder
    std::vector<int> noSexyOrder;  // GameplayControl.NoSexyLevelOrder
    std::string problem;           // why the start scene could not be read; empty when it was
};

// Reads Scenes/Start.json of an asset folder (the shipped one by default).
LevelTotals ReadLevelTotals(const std::filesystem::path& assetRoot = LAMPLIT_ASSET_DIR);

// The numbers n of the Level<n>.json files in `<assetRoot>/<folder>` ("Levels" or
// "FindItemLevels"), ascending; a file of another name is reported in `strays`.
std::vector<int> LevelTemplateNumbers(const std::filesystem::path& assetRoot,
                                      const std::string& folder,
                                      std::vector<std::string>* strays = nullptr);

// One line per fault found in the totals of an asset folder; empty when all is tied up.
std::vector<std::string> LevelTotalsProblems(const std::filesystem::path& assetRoot);

}  // namespace testing_support
