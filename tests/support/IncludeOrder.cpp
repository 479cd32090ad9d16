/*
 * Walks the .h and .cpp files under a source root and compares the folder of each quoted include
 * with the folder of the file that holds it. ReadLayers turns the layer list into ranks, and
 * FolderOf reduces a path to the key they are stored under; a smaller rank means a higher layer.
 * Apart from engine internals, an include passes when it points to a larger rank or stays in its
 * own folder. Lines are matched without a preprocessor, so includes in inactive #if branches count
 * too.
 */
#include "support/IncludeOrder.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace testing_support {

namespace {

// The layer of each folder: 0 for the highest line.
std::map<std::string, int> ReadLayers(const std::filesystem::path& file) {
    std::map<std::string, int> rank;
    std::ifstream in(file);
    std::string line;
    int index = 0;
    while (std::getline(in, line)) {
        // Skipped lines take no index. With the lines "# top", "app" and "menus ui", app gets 0
        // while menus and ui both get 1.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string folder;
        while (words >> folder) rank[folder] = index;
        ++index;
    }
    return rank;
}

// "engine/render" for anything under engine/render/, else the first folder of the path.
std::string FolderOf(const std::string& path) {
    // "ui/B.h" gives "ui" and "engine/render/Canvas.h" gives "engine/render", while "Main.cpp" and
    // "engine/Version.h" give an empty string.
    const size_t first = path.find('/');
    if (first == std::string::npos) return "";
    const std::string top = path.substr(0, first);
    if (top != "engine") return top;
    const size_t second = path.find('/', first + 1);
    return second == std::string::npos ? "" : path.substr(0, second);
}

// An engine module keeps its workings in an internal/ folder: only the engine reaches in.
bool IsEngineInternal(const std::string& path) {
    return path.rfind("engine/", 0) == 0 && path.find("/internal/") != std::string::npos;
}

}  // namespace

std::vector<std::string> IncludeOrderProblems(const std::filesystem::path& sourceRoot,
                                              const std::filesystem::path& layersFile) {
    std::vector<std::string> problems;
    const auto rank = ReadLayers(layersFile);
    // A list that cannot be read gives no ranks; reporting that alone avoids a complaint per
    // folder.
    if (rank.empty()) return {"no layers read from " + layersFile.string()};
    static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::map<std::string, bool> unnamedReported;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string file = entry.path().lexically_relative(sourceRoot).generic_string();
        const std::string from = FolderOf(file);
        const auto fromRank = rank.find(from);
        if (fromRank == rank.end()) {
            // operator[] adds a missing folder as false, so only its first file is reported.
            if (!unnamedReported[from])
                problems.push_back("the folder " + from + " (of " + file +
                                   ") is not in the layer list");
            unnamedReported[from] = true;
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, kInclude)) continue;
            const std::string included = m[1];
            const std::string to = FolderOf(included);
            // Comes before the rank check, so an internal include from outside the engine gives
            // one line, even where the layers would allow it.
            if (IsEngineInternal(included) && from.rfind("engine/", 0) != 0) {
                problems.push_back(file + " includes " + included +
                                   ": the engine's internal files are for the engine alone");
                continue;
            }
            if (to.empty() || to == from) continue;  // same folder, or a file beside it
            // With ui at 1 and gameplay at 2, gameplay including ui finds 1 < 2 and is reported;
            // the other way round passes.
            const auto toRank = rank.find(to);
            if (toRank == rank.end()) {
                problems.push_back(file + " includes " + included + ": " + to +
                                   " is not in the layer list");
            } else if (toRank->second < fromRank->second) {
                problems.push_back(file + " includes " + included + ": " + to + " is above " +
                                   from);
            } else if (toRank->second == fromRank->second) {
                problems.push_back(file + " includes " + included + ": " + to + " and " + from +
                                   " stand side by side");
            }
        }
    }
    return problems;
}

}  // namespace testing_support
