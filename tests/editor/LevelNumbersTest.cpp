/*
 * Checks renumbering of level files together with the play orders that refer to them by number.
 * The fixture writes a small asset folder: four numbered templates, each marked with an animal,
 * and a start scene holding the total and two order lists. Since the animal travels with its
 * level, the tests can tell which level ended up under which number and what each list now plays.
 * A successful call returns an empty string, a refused one the reason.
 */
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "editor/LevelNumbers.h"
#include "support/TestWorld.h"

using editor::LevelFolder;
using editor::LevelNumbers;
using testing_support::TempDir;

namespace {

// An asset folder with four levels, each saying which it was, and a start scene whose second
// list plays them in another order.
class LevelNumbersTest : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        // The refusal test calls SetUp again for each case in the same folder. Starting from zero
        // makes Add write Level1 to Level4 anew, which also puts back changed or removed files.
        count_ = 0;
        std::filesystem::create_directories(dir.path / "Levels");
        std::filesystem::create_directories(dir.path / "Scenes");
        for (const char* level : {"cat", "dog", "hen", "owl"}) Add(level);
        // The first list runs past the total on purpose: 5 and 6 have no template behind them, and
        // Plays reads only the first four entries.
        WriteScene(4, "[1, 2, 3, 4, 5, 6]", "[3, 1, 4, 2]");
    }
    void Add(const std::string& what) {
        const int n = static_cast<int>(count_++) + 1;
        std::ofstream(dir.path / "Levels" / ("Level" + std::to_string(n) + ".json"))
            << "{\n  \"name\": \"Level" << n << "\",\n  \"_comment\": \"" << what << "\"\n}\n";
    }
    void WriteScene(int total, const std::string& first, const std::string& second) {
        std::ofstream(dir.path / "Scenes/Start.json")
            << "{\n  \"name\": \"Start\",\n  // the controllers\n  \"children\": [\n"
            << "    {\"name\": \"Data\", \"components\": [{\"type\": \"DynamicDataControl\", "
               "\"totalLevelNum\": "
            << total << ", \"findItemTotalLevelNum\": 0}]},\n"
            << "    {\"name\": \"Gameplay\", \"components\": [{\"type\": \"GameplayControl\",\n"
            << "      \"SexyLevelOrder\": " << first << ",\n      \"NoSexyLevelOrder\": " << second
            << "}]}\n  ]\n}\n";
    }
    // What template n holds.
    std::string At(int n) const {
        std::ifstream in(dir.path / "Levels" / ("Level" + std::to_string(n) + ".json"));
        const auto level = nlohmann::json::parse(in);
        // The name inside the file has to follow the number in its file name, so every look at a
        // template also checks that a move rewrote it.
        EXPECT_EQ(level["name"], "Level" + std::to_string(n));
        return level["_comment"];
    }
    // What a list plays, in order.
    std::string Plays(const char* list) const {
        std::ifstream in(dir.path / "Scenes/Start.json");
        // The last argument lets the parser skip comments, which the scene contains; without it
        // the parse would throw.
        const auto scene = nlohmann::json::parse(in, nullptr, true, true);
        std::string out;
        const auto& order = scene["children"][1]["components"][0][list];
        for (size_t i = 0; i < 4; ++i) out += (i ? " " : "") + At(order[i].get<int>());
        return out;
    }
    std::string SceneText() const {
        std::ifstream in(dir.path / "Scenes/Start.json");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    size_t count_ = 0;
};

TEST_F(LevelNumbersTest, MovingALevelPlaysItAtItsNewNumberAndKeepsTheOtherListsChoice) {
    LevelNumbers numbers(dir.path, LevelFolder::Endless);
    // The order of files goes from cat dog hen owl to cat owl dog hen, so hen is now 4, cat 1, owl
    // 2 and dog 3. For the second list to play as before, its [3, 1, 4, 2] has to become [4, 1, 2,
    // 3].
    ASSERT_EQ(numbers.Move(4, 2), "");
    EXPECT_EQ(At(1) + At(2) + At(3) + At(4), "catowldoghen");
    // The first list plays files in order, so the owl is now second; the second list had
    // chosen its own order and still plays it.
    EXPECT_EQ(Plays("SexyLevelOrder"), "cat owl dog hen");
    EXPECT_EQ(Plays("NoSexyLevelOrder"), "hen cat owl dog");
    // Swapping exchanges cat and dog and leaves owl and hen where they are. The first list plays
    // the new file order, while the second is renumbered once more to [4, 3, 2, 1].
    ASSERT_EQ(numbers.Swap(1, 3), "");
    EXPECT_EQ(At(1) + At(3), "dogcat");
    EXPECT_EQ(Plays("SexyLevelOrder"), "dog owl cat hen");
    EXPECT_EQ(Plays("NoSexyLevelOrder"), "hen cat owl dog");
    EXPECT_NE(SceneText().find("// the controllers"), std::string::npos);
    EXPECT_EQ(numbers.Total(), 4);
}

TEST_F(LevelNumbersTest, RefusesWhatWouldBreakAMappingAndChangesNothing) {
    struct Case {
        const char* what;
        int total;
        const char* second;
        // Optional damage to the folder, done after the scene is written and before the call under
        // test.
        bool (*extra)(const std::filesystem::path&);
        std::string (*act)(LevelNumbers&);
        const char* reason;
    };
    const Case cases[] = {
        {"beyond the total", 4, "[3, 1, 4, 2]", nullptr,
         [](LevelNumbers& n) { return n.Move(2, 5); }, "1 to 4"},
        {"itself", 4, "[3, 1, 4, 2]", nullptr, [](LevelNumbers& n) { return n.Swap(2, 2); },
         "itself"},
        {"a template left out of the total", 3, "[3, 1, 2]", nullptr,
         [](LevelNumbers& n) { return n.Swap(1, 2); }, "exactly the levels 1 to 3"},
        {"a list naming a template that is not there", 4, "[3, 9, 4, 2]", nullptr,
         [](LevelNumbers& n) { return n.Swap(1, 2); }, "template 9"},
        {"a gap in the folder", 4, "[3, 1, 4, 2]",
         [](const std::filesystem::path& d) {
             return std::filesystem::remove(d / "Levels/Level3.json");
         },
         [](LevelNumbers& n) { return n.Swap(1, 2); }, "exactly the levels 1 to 4"},
    };
    for (const Case& c : cases) {
        SetUp();
        WriteScene(c.total, "[1, 2, 3, 4]", c.second);
        if (c.extra) c.extra(dir.path);
        // Taken after the case has set up its scene, so the comparison below sees only what the
        // call itself changed.
        const std::string scene = SceneText();
        LevelNumbers numbers(dir.path, LevelFolder::Endless);
        const std::string reason = c.act(numbers);
        // A call that wrongly succeeds returns an empty string, which contains none of the
        // expected reasons and so fails here too.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(SceneText(), scene) << c.what;
        // Only the first two templates are read, because the last case has removed Level3.json and
        // At would fail on it.
        EXPECT_EQ(At(1) + At(2), "catdog") << c.what;
    }
}

}  // namespace
