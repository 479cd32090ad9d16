// Nothing trivially wins a level: each level file describes, beside its data, a plain wrong
// attempt that a player might try first, and that attempt must fail and leave the level
// winnable. Levels after the twelve samples must describe at least one.
//
// In the level file, "_wrongAttempt" is one attempt or a list of them; each attempt is one of
//   {"stroke": [[x, y], ...]}                     finger down at the first point, along, up
//   {"drag": "Items/Teddy", "to": "Target"}       the item brought there (a node or [x, y])
//   {"scan": "Mushroom", "seconds": 2}            the scanner resting there (a node or [x, y])
//   {"tap": "Items/Pear"}                         one tap there (a node or [x, y]); in a
//                                                 find-item level it must find no item
// with a "why" for the reader. Points are level units: from the middle of the level area, y up,
// as the anchoredPosition of a node placed in the level's root; nodes are paths from the root.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "editor/WrongAttempt.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/TestWorld.h"

using testing_support::LevelSolver;
using testing_support::PlannedTouch;
using testing_support::ScriptedPlayer;
using testing_support::TestWorld;

namespace {

// The first level of each mode that must come with a wrong attempt.
constexpr int kFirstEndlessLevelWithAttempt = 13;
constexpr int kFirstFindItemLevelWithAttempt = 3;

struct LevelFile {
    GameplayType mode = GameplayType::Endless;
    int number = 0;
    std::filesystem::path path;

    std::string Name() const {
        return (mode == GameplayType::FindItem ? "FindItemLevels/Level" : "Levels/Level") +
               std::to_string(number);
    }
    bool MustHaveAttempt() const {
        return number >= (mode == GameplayType::FindItem ? kFirstFindItemLevelWithAttempt
                                                         : kFirstEndlessLevelWithAttempt);
    }
};

std::vector<LevelFile> LevelFiles() {
    std::vector<LevelFile> files;
    for (const GameplayType mode : {GameplayType::Endless, GameplayType::FindItem}) {
        const std::filesystem::path folder =
            std::filesystem::path(LAMPLIT_ASSET_DIR) /
            (mode == GameplayType::FindItem ? "FindItemLevels" : "Levels");
        static const std::regex kLevelFile("Level([1-9][0-9]*)\\.json");
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            std::smatch match;
            if (std::regex_match(name, match, kLevelFile))
                files.push_back({mode, std::stoi(match[1].str()), entry.path()});
        }
    }
    std::sort(files.begin(), files.end(), [](const LevelFile& a, const LevelFile& b) {
        return a.mode != b.mode ? a.mode < b.mode : a.number < b.number;
    });
    return files;
}

// The attempts a level file describes, each on its own.
std::vector<nlohmann::json> AttemptsOf(const LevelFile& file) {
    std::ifstream in(file.path);
    return editor::WrongAttemptsOf(nlohmann::json::parse(in, nullptr, false));
}

// One level opened in the developer frame, played by described attempts and then by the
// scripted player.
class AttemptedLevel {
  public:
    AttemptedLevel(GameplayType mode, int number) : player_(tw_) {
        RegisterGameComponents();
        LoadLevelFrame(*tw_, number, mode);
        tw_.Step();
        if (GameplayControl::Ins) GameplayControl::Ins->Win += [this] { ++wins_; };
    }

    BaseLevelControl* Level() {
        return GameplayControl::Ins ? GameplayControl::Ins->curLevel : nullptr;
    }
    int Wins() const { return wins_; }

    // Plays one attempt and waits for the level's answer; what made it unplayable, if anything.
    std::string Play(const nlohmann::json& attempt) {
        BaseLevelControl* level = Level();
        if (!level) return "the level does not open";
        std::string problem;
        const auto touch = editor::PlanWrongAttempt(*tw_, *level, attempt, problem);
        if (!touch) return problem;
        player_.Play(*touch);
        // Long enough for a wrong drop to slide home and any answer to arrive.
        player_.Hold(2, [this] { return wins_ > 0; });
        return "";
    }

    // The scripted player's touches until the level is won or it knows no more.
    void Solve() {
        BaseLevelControl* level = Level();
        if (!level) return;
        LevelSolver solver(*tw_, *level);
        for (int touches = 0; wins_ == 0 && touches < 40; ++touches) {
            const auto touch = solver.Next();
            if (!touch) break;
            player_.Play(*touch);
        }
        player_.Hold(2, [this] { return wins_ > 0; });
        solverProblem_ = solver.Problem();
    }
    const std::string& SolverProblem() const { return solverProblem_; }

  private:
    TestWorld tw_;
    ScriptedPlayer player_;
    int wins_ = 0;
    std::string solverProblem_;
};

TEST(WrongAttemptTest, EveryLevelsWrongAttemptFailsAndTheLevelIsStillWon) {
    const auto files = LevelFiles();
    ASSERT_FALSE(files.empty());
    for (const LevelFile& file : files) {
        SCOPED_TRACE(file.Name());
        const auto attempts = AttemptsOf(file);
        if (attempts.empty()) {
            if (file.MustHaveAttempt())
                ADD_FAILURE() << file.Name() << " describes no \"_wrongAttempt\"";
            continue;
        }
        for (const nlohmann::json& attempt : attempts) {
            SCOPED_TRACE(attempt.value("why", attempt.dump()));
            AttemptedLevel play(file.mode, file.number);
            const std::string problem = play.Play(attempt);
            EXPECT_EQ(problem, "") << file.Name() << ": the wrong attempt cannot be played";
            EXPECT_EQ(play.Wins(), 0) << file.Name() << " is won by " << attempt.dump();
            // One tap never wins a find-item level: there, a look-alike fails when it finds
            // nothing (its picture lies on no item's collider).
            if (auto* find = dynamic_cast<FindItemLevelControl*>(play.Level())) {
                EXPECT_EQ(find->numItemFind, 0)
                    << file.Name() << ": " << attempt.dump() << " finds an item";
            }
            if (play.Wins() > 0 || !problem.empty()) continue;
            play.Solve();
            EXPECT_EQ(play.Wins(), 1)
                << file.Name() << " is not won after the wrong attempt; " << play.SolverProblem();
        }
    }
}

// The attempts are played for real: the same vocabulary, given the right move, wins.
TEST(WrongAttemptTest, TheRightMoveInTheSameWordsWins) {
    struct Case {
        int level;
        const char* attempt;  // an empty stroke is filled with the level's checkpoints
    };
    const Case cases[] = {
        {6, R"({"drag": "Items/Umbrella", "to": "Target"})"},
        {4, R"({"scan": "Spot"})"},
        {2, R"({"stroke": []})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attempt);
        AttemptedLevel play(GameplayType::Endless, c.level);
        ASSERT_NE(play.Level(), nullptr);
        nlohmann::json attempt = nlohmann::json::parse(c.attempt);
        if (attempt.contains("stroke") && attempt["stroke"].empty()) {
            auto* erase = dynamic_cast<EraseLevelControl*>(play.Level());
            ASSERT_NE(erase, nullptr);
            const engine::Affine2 toLevel = play.Level()->GetNode().WorldToLocal();
            for (auto* point : erase->Point) {
                const engine::Vec2 p = toLevel.Apply(point->WorldCentre());
                attempt["stroke"].push_back({p.x, p.y});
            }
        }
        EXPECT_EQ(play.Play(attempt), "");
        EXPECT_EQ(play.Wins(), 1);
    }
}

TEST(WrongAttemptTest, AnAttemptThatCannotBePlayedSaysWhy) {
    struct Case {
        const char* attempt;
        const char* says;
    };
    const Case cases[] = {
        {R"({"drag": "Items/Kettle", "to": "Target"})", "no node Items/Kettle"},
        {R"({"drag": "Items/Teddy", "to": 7})", "not a point"},
        {R"({"stroke": [[0, 0]]})", "two points"},
        {R"({"jump": true})", "no stroke, drag, scan or tap"},
        {R"({"drag": "Wall", "to": "Target"})", "cannot pick up Wall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attempt);
        AttemptedLevel play(GameplayType::Endless, 6);
        const std::string problem = play.Play(nlohmann::json::parse(c.attempt));
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        EXPECT_EQ(play.Wins(), 0);
    }
}

}  // namespace
