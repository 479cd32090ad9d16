/*
 * Loads the start scene into a throwaway world, takes the level totals and order lists from its
 * components and checks them against the level files on disk. ReadLevelTotals and
 * LevelTemplateNumbers gather the two sides, and LevelTotalsProblems compares them for both
 * folders and both order lists. A scene that cannot be read is passed on through the problem text,
 * which stops the comparison.
 */
#include "support/LevelTotals.h"

#include <algorithm>
#include <regex>
#include <set>

#include "app/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "support/TestWorld.h"

namespace testing_support {

// A node's own components are tried before its children. The pointer leads into the given tree, so
// it holds only as long as that template lives; a component without a type is passed over.
const engine::Template::ComponentData* FindComponent(const engine::Template::NodeData& node,
                                                     const std::string& type) {
    for (const auto& c : node.components)
        if (c.type && c.type->name == type) return &c;
    for (const auto& child : node.children)
        if (const auto* found = FindComponent(child, type)) return found;
    return nullptr;
}

namespace {

// T comes from the fallback, so a 0 asks for an int. A missing key gives the fallback, but a value
// that cannot convert makes get throw.
template <typename T>
T FieldOr(const nlohmann::json& fields, const char* key, T fallback) {
    const auto it = fields.find(key);
    return it != fields.end() ? it->get<T>() : fallback;
}

}  // namespace

LevelTotals ReadLevelTotals(const std::filesystem::path& assetRoot) {
    // Runs before the load so that the game's component types are known by then; FindComponent can
    // only match components that have a type.
    RegisterGameComponents();
    LevelTotals totals;
    TestWorld tw;
    tw->GetResources().SetRoot(assetRoot);
    const auto start = tw->GetResources().LoadTemplate("Scenes/Start");
    if (!start) {
        totals.problem = "Scenes/Start does not load from " + assetRoot.string();
        return totals;
    }
    const auto* data = FindComponent(start->Root(), "DynamicDataControl");
    const auto* gameplay = FindComponent(start->Root(), "GameplayControl");
    if (!data || !gameplay) {
        totals.problem = "the start scene lacks a DynamicDataControl or a GameplayControl";
        return totals;
    }
    totals.endless = FieldOr(data->fields, "totalLevelNum", 0);
    totals.findItem = FieldOr(data->fields, "findItemTotalLevelNum", 0);
    totals.sexyOrder = FieldOr(gameplay->fields, "SexyLevelOrder", std::vector<int>{});
    totals.noSexyOrder = FieldOr(gameplay->fields, "NoSexyLevelOrder", std::vector<int>{});
    return totals;
}

std::vector<int> LevelTemplateNumbers(const std::filesystem::path& assetRoot,
                                      const std::string& folder, std::vector<std::string>* strays) {
    // The number may not start with 0: Level7.json matches, while Level0.json and Level07.json
    // become strays.
    static const std::regex kLevelFile("Level([1-9][0-9]*)\\.json");
    std::vector<int> numbers;
    std::error_code error;
    // Passing the error code makes a missing folder give an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(assetRoot / folder, error)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (std::regex_match(name, match, kLevelFile))
            numbers.push_back(std::stoi(match[1].str()));
        else if (strays)
            strays->push_back(folder + "/" + name);
    }
    // A directory is listed in no particular order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<std::string> LevelTotalsProblems(const std::filesystem::path& assetRoot) {
    const LevelTotals totals = ReadLevelTotals(assetRoot);
    if (!totals.problem.empty()) return {totals.problem};
    std::vector<std::string> problems;
    struct Mode {
        const char* folder;
        const char* totalName;
        int total;
    };
    struct Order {
        const char* name;
        const std::vector<int>* list;
    };
    const Order orders[] = {{"SexyLevelOrder", &totals.sexyOrder},
                            {"NoSexyLevelOrder", &totals.noSexyOrder}};
    for (const Mode& mode : {Mode{"Levels", "totalLevelNum", totals.endless},
                             Mode{"FindItemLevels", "findItemTotalLevelNum", totals.findItem}}) {
        std::vector<std::string> strays;
        const auto numbers = LevelTemplateNumbers(assetRoot, mode.folder, &strays);
        for (const auto& stray : strays)
            problems.push_back(stray + " is not named Level<n>.json: no level number opens it");
        const std::set<int> present(numbers.begin(), numbers.end());
        if (mode.total < 1)
            problems.push_back(std::string(mode.totalName) + " is " + std::to_string(mode.total));
        for (const Order& order : orders) {
            std::set<int> reached;
            for (int n = 1; n <= mode.total; ++n) {
                const std::string where = std::string(order.name) + " for level " +
                                          std::to_string(n) + " of " + mode.folder;
                // A list of 3 entries with a total of 5 gives one line for level 4 and one for
                // level 5.
                if (n > static_cast<int>(order.list->size())) {
                    problems.push_back(where + ": the list ends at " +
                                       std::to_string(order.list->size()) + " entries");
                    continue;
                }
                // Levels count from 1 and the list from 0: with {3, 1, 2}, level 1 opens
                // Level3.json.
                const int mapped = (*order.list)[static_cast<size_t>(n - 1)];
                if (!present.contains(mapped))
                    problems.push_back(where + ": " + mode.folder + "/Level" +
                                       std::to_string(mapped) + ".json is missing");
                reached.insert(mapped);
            }
            // Catches templates the order leaves out: with {1, 1}, a total of 2 and files 1 and 2,
            // Level2.json is reported. Entries past the total do not count as reaching a file.
            for (int n : numbers)
                if (!reached.contains(n))
                    problems.push_back(std::string(mode.folder) + "/Level" + std::to_string(n) +
                                       ".json is reached by no level up to " + mode.totalName +
                                       " (" + std::to_string(mode.total) + ") in " + order.name);
        }
    }
    return problems;
}

}  // namespace testing_support
