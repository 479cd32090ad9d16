/*
 * Renumbers level templates by expressing a swap or a move as pairs of old and new numbers and
 * carrying them out in one pass. The pass compares the folder with the total of the start scene,
 * rewrites the order lists in the loaded scene, loads the levels that move, and only then removes
 * and writes files. The total and the lists are reached through JSON pointers found by searching
 * the scene tree. Nothing is cached: each call reads the folder and the scene from disk again.
 */
#include "editor/LevelNumbers.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "editor/JsonSource.h"

namespace editor {
namespace {

using Json = nlohmann::ordered_json;

// Consulted for the Endless folder only; a list the scene lacks is skipped.
constexpr const char* kOrderLists[] = {"SexyLevelOrder", "NoSexyLevelOrder"};

// The pointer of the first component of `type` among the scene's nodes, or empty.
std::string FindComponent(const Json& node, const std::string& type, const std::string& pointer) {
    // Depth first: a node's own components come before its children. The pointer grows on the way
    // down, for example to "/children/2/components/0".
    if (auto components = node.find("components");
        components != node.end() && components->is_array())
        for (size_t i = 0; i < components->size(); ++i)
            if ((*components)[i].is_object() && (*components)[i].value("type", "") == type)
                return pointer + "/components/" + std::to_string(i);
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (size_t i = 0; i < children->size(); ++i) {
            std::string found =
                FindComponent((*children)[i], type, pointer + "/children/" + std::to_string(i));
            if (!found.empty()) return found;
        }
    // An empty JSON pointer would address the whole scene, so callers test for empty before they
    // use the result.
    return "";
}

}  // namespace

LevelNumbers::LevelNumbers(std::filesystem::path assets, LevelFolder folder)
    : assets_(std::move(assets)), folder_(folder) {}

std::filesystem::path LevelNumbers::FileOf(int number) const {
    return assets_ / (folder_ == LevelFolder::Endless ? "Levels" : "FindItemLevels") /
           ("Level" + std::to_string(number) + ".json");
}

// A folder that cannot be opened gives no entries, hence an empty list rather than an error.
std::vector<int> LevelNumbers::TemplateNumbers() const {
    std::vector<int> numbers;
    std::error_code ec;
    const auto folder = FileOf(1).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // "Level" and ".json" take 10 characters together, so a shorter or equal name has no room
        // for a digit.
        if (name.size() <= 10 || name.rfind("Level", 0) != 0 || entry.path().extension() != ".json")
            continue;
        const std::string digits = name.substr(5, name.size() - 10);
        // A leading zero is refused because FileOf would not build that name again, and six digits
        // at most keep std::stoi in range.
        if (digits.empty() || digits.size() > 6 || digits.front() == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        numbers.push_back(std::stoi(digits));
    }
    // Directory order is unspecified, and Renumber compares this list with 1, 2, 3 and so on.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Zero stands for every failure here: an unreadable scene, no such component, or a field that is
// missing or not an integer. Renumber refuses a total below 1.
int LevelNumbers::Total() const {
    std::string error;
    auto scene = JsonSource::FromFile(assets_ / "Scenes/Start.json", error);
    if (!scene) return 0;
    const std::string data = FindComponent(scene->Value(), "DynamicDataControl", "");
    if (data.empty()) return 0;
    const Json& fields = scene->Value().at(Json::json_pointer(data));
    const char* key = folder_ == LevelFolder::Endless ? "totalLevelNum" : "findItemTotalLevelNum";
    return fields.contains(key) && fields[key].is_number_integer() ? fields[key].get<int>() : 0;
}

std::string LevelNumbers::Swap(int a, int b) {
    if (a == b) return "level " + std::to_string(a) + " cannot swap with itself";
    return Renumber({{a, b}, {b, a}});
}

std::string LevelNumbers::Move(int from, int to) {
    if (from == to) return "level " + std::to_string(from) + " is already there";
    // Move(2, 5) gives 2->5, 3->2, 4->3, 5->4; Move(5, 2) gives 5->2, 2->3, 3->4, 4->5. Either way
    // the numbers between are permuted among themselves.
    std::vector<std::pair<int, int>> changes{{from, to}};
    if (from < to)
        for (int n = from + 1; n <= to; ++n) changes.push_back({n, n - 1});
    else
        for (int n = to; n < from; ++n) changes.push_back({n, n + 1});
    return Renumber(changes);
}

// The changes must be a permutation of the numbers they name, as Swap and Move build them; the
// checks here cover the folder and the range.
std::string LevelNumbers::Renumber(const std::vector<std::pair<int, int>>& changes) {
    const int total = Total();
    if (total <= 0) return "the start scene gives no total for these levels";
    const std::vector<int> present = TemplateNumbers();
    std::vector<int> whole(static_cast<size_t>(total));
    for (int n = 1; n <= total; ++n) whole[static_cast<size_t>(n - 1)] = n;
    // Both a gap and a surplus file are refused: with a total of 3, files 1, 2 and 4 do not match.
    if (present != whole)
        return "the folder does not hold exactly the levels 1 to " + std::to_string(total) +
               ": mend it (or the total) first";
    std::map<int, int> newNumber;
    for (const auto& [from, to] : changes) {
        if (from < 1 || from > total || to < 1 || to > total)
            return "level numbers go from 1 to " + std::to_string(total) + ", not " +
                   std::to_string(from < 1 || from > total ? from : to);
        newNumber[from] = to;
    }

    std::string error;
    auto scene = JsonSource::FromFile(assets_ / "Scenes/Start.json", error);
    if (!scene) return error;
    if (folder_ == LevelFolder::Endless) {
        const std::string gameplay = FindComponent(scene->Value(), "GameplayControl", "");
        for (const char* list : kOrderLists) {
            if (gameplay.empty() || !scene->Value().at(Json::json_pointer(gameplay)).contains(list))
                continue;
            const std::string pointer = gameplay + "/" + list;
            Json entries = scene->Value().at(Json::json_pointer(pointer));
            // Entries past the total are neither checked nor renumbered.
            const size_t reached = std::min(entries.size(), static_cast<size_t>(total));
            bool inFileOrder = true;
            for (size_t i = 0; i < reached; ++i) {
                if (!entries[i].is_number_integer())
                    return std::string(list) + " holds a non-number";
                const int target = entries[i].get<int>();
                if (target < 1 || target > total)
                    return std::string(list) + " plays template " + std::to_string(target) +
                           " at level " + std::to_string(i + 1) + ", which does not exist";
                inFileOrder = inFileOrder && target == static_cast<int>(i) + 1;
            }
            if (inFileOrder) continue;  // it plays the files in order, and still will
            // Positions stay and numbers change: swapping 1 and 3 turns [2, 1, 3] into [2, 3, 1],
            // so each position plays the same level as before.
            for (size_t i = 0; i < reached; ++i)
                if (auto it = newNumber.find(entries[i].get<int>()); it != newNumber.end())
                    entries[i] = it->second;
            if (!scene->Replace(pointer, entries)) return "cannot rewrite " + std::string(list);
        }
    }

    // Read every moved level first, so that a level that does not read changes nothing.
    std::map<int, JsonSource> levels;
    for (const auto& [from, to] : newNumber) {
        auto level = JsonSource::FromFile(FileOf(from), error);
        if (!level) return error;
        const std::string oldName = "Level" + std::to_string(from);
        // Only a root name that matches the old number follows along; a name of its own is kept.
        if (level->Value().is_object() && level->Value().value("name", "") == oldName)
            level->Replace("/name", "Level" + std::to_string(to));
        levels.emplace(to, std::move(*level));
    }
    // Old and new names overlap, as when a swap of 3 and 5 writes Level5.json from the former
    // Level3.json, so the contents have to be in memory before a file goes.
    for (const auto& [from, to] : newNumber) {
        std::error_code ec;
        std::filesystem::remove(FileOf(from), ec);
    }
    for (const auto& [to, level] : levels)
        if (!level.WriteTo(FileOf(to), error)) return error;
    // The scene is written last, also when no list needed rewriting.
    if (!scene->WriteTo(assets_ / "Scenes/Start.json", error)) return error;
    return "";
}

}  // namespace editor
