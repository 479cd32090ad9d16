#pragma once
// Gives level templates other numbers: the files, their root names, the totals and both order
// lists of the start scene change together, so that no level becomes unreachable or is played
// twice.
//
// An order list that plays the files in order (level n is template n) keeps doing so, so there
// the moved level is played at its new number; a list with an order of its own keeps playing
// the same levels in that order, under their new numbers.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace editor {

enum class LevelFolder { Endless, FindItem };

class LevelNumbers {
  public:
    // `assets` is the asset folder holding Levels/, FindItemLevels/ and Scenes/Start.json.
    LevelNumbers(std::filesystem::path assets, LevelFolder folder);

    // Each returns an empty string when done, else why it was refused (nothing is changed then).
    // Swaps the numbers of two levels.
    std::string Swap(int a, int b);
    // Moves level `from` to number `to`; the levels between close up (or open) the gap.
    std::string Move(int from, int to);

    // The templates of the folder by number, and the total the start scene gives.
    std::vector<int> TemplateNumbers() const;
    int Total() const;

  private:
    // Applies old number -> new number to files, names and lists, after checking that it
    // keeps the folder whole.
    std::string Renumber(const std::vector<std::pair<int, int>>& changes);
    std::filesystem::path FileOf(int number) const;

    std::filesystem::path assets_;
    LevelFolder folder_;
};

}  // namespace editor
