// The shipped levels of both modes, played in the developer frame by a scripted player that
// knows only each level's own data: every one must be winnable, must carry a riddle and must
// show its solution once won; halfway through a level of each kind the picture must show the
// play. With LAMPLIT_UPDATE_REFERENCES set, the contact sheets of docs/levels/ are made again;
// with LAMPLIT_LEVEL_STRIPS=<folder>, a strip of pictures per level is written there.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/input/Input.h"
#include "engine/render/Offscreen.h"
#include "engine/scene/Resources.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/LevelTotals.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using testing_support::LevelSolver;
using testing_support::PlannedTouch;
using testing_support::ScriptedPlayer;
using testing_support::Stroke;
using testing_support::TestWorld;

namespace {

// A level file of one of the two sample folders.
struct SampleFile {
    GameplayType mode = GameplayType::Endless;
    int number = 0;

    bool IsFindItem() const { return mode == GameplayType::FindItem; }
    std::string Name() const {
        return (IsFindItem() ? "FindItemLevels/Level" : "Levels/Level") + std::to_string(number);
    }
};

// Every level file of a mode's folder, by number. A file that the game cannot open by number
// is a fault of its own.
std::vector<SampleFile> SampleFiles(GameplayType mode) {
    const std::filesystem::path folder =
        std::filesystem::path(LAMPLIT_ASSET_DIR) /
        (mode == GameplayType::FindItem ? "FindItemLevels" : "Levels");
    std::vector<SampleFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        static const std::regex kLevelFile("Level([1-9][0-9]*)\\.json");
        std::smatch match;
        if (!std::regex_match(name, match, kLevelFile)) {
            ADD_FAILURE() << folder / name << " is not named Level<n>.json: no level opens it";
            continue;
        }
        files.push_back({mode, std::stoi(match[1].str())});
    }
    std::sort(files.begin(), files.end(),
              [](const SampleFile& a, const SampleFile& b) { return a.number < b.number; });
    return files;
}

std::vector<SampleFile> AllSampleFiles() {
    auto files = SampleFiles(GameplayType::Endless);
    for (const auto& f : SampleFiles(GameplayType::FindItem)) files.push_back(f);
    return files;
}

class SampleLevel {
  public:
    explicit SampleLevel(const SampleFile& file) : player(tw) {
        RegisterGameComponents();
        LoadLevelFrame(*tw, file.number, file.mode);
        tw.Step();
        if (GameplayControl::Ins) GameplayControl::Ins->Win += [this] { ++wins; };
    }
    BaseLevelControl* Level() {
        return GameplayControl::Ins ? GameplayControl::Ins->curLevel : nullptr;
    }

    // Touches along the stroke in frames of at most 16 canvas units.
    void Play(const Stroke& stroke, bool release = true) {
        PlannedTouch touch;
        touch.path = stroke;
        if (release)
            player.Play(touch);
        else
            player.PlayPart(touch, 1);
    }

    // The solver's touches until the level is won or the solver knows no more, then the time
    // the level takes to report; how many touches it took.
    size_t Solve(LevelSolver& solver) {
        size_t touches = 0;
        for (; wins == 0 && touches < kMostTouches; ++touches) {
            const auto touch = solver.Next();
            if (!touch) break;
            player.Play(*touch);
        }
        player.Hold(2, [this] { return wins > 0; });
        tw.Run(0.1);  // a level may show its solution just after it reports
        return touches;
    }

    static constexpr size_t kMostTouches = 40;
    TestWorld tw;
    ScriptedPlayer player;
    int wins = 0;
};

// Plays the first touch of a level halfway: half a stroke, the scanner resting on its first
// target, an item halfway to where it goes, or (find-item) the first tap and its markers.
// Whether the touch is over.
bool PlayHalfway(SampleLevel& play, const PlannedTouch& touch) {
    if (play.Level() && play.Level()->levelType == LevelType::FindItem) {
        play.player.Play(touch);
        play.tw.Run(0.4);
        return true;
    }
    play.player.PlayPart(touch, 0.5f);
    return false;
}

// The point `share` of the way along a path.
engine::Vec2 PointAlong(const Stroke& path, float share) {
    float length = 0;
    for (size_t i = 1; i < path.size(); ++i) length += engine::Vec2::Distance(path[i - 1], path[i]);
    float left = length * share;
    for (size_t i = 1; i < path.size(); ++i) {
        const float segment = engine::Vec2::Distance(path[i - 1], path[i]);
        if (segment > 0 && left <= segment)
            return engine::Vec2::Lerp(path[i - 1], path[i], left / segment);
        left -= segment;
    }
    return path.back();
}

// Where the halfway play shows, canvas units: the scanner, the dragged item, the middle of the
// stroke so far, or the tapped item.
engine::Vec2 WhereThePlayIs(BaseLevelControl& level, const PlannedTouch& touch) {
    if ((level.levelType == LevelType::Scan || level.levelType == LevelType::Move) && touch.subject)
        return touch.subject->WorldPosition().xy() * engine::kCanvasUnitsPerWorldUnit;
    return PointAlong(touch.path, 0.25f);
}

// The solution a won level shows, or an explanation of what is missing.
std::string MissingSolution(BaseLevelControl& level) {
    if (auto* multi = dynamic_cast<MultiMoveLevelController*>(&level)) {
        if (!multi->Item || multi->ItemSprites.empty()) return "no progress picture";
        return multi->Item->Sprite() == multi->ItemSprites.back() ? ""
                                                                  : "the last progress picture "
                                                                    "is not shown";
    }
    engine::Node* win = nullptr;
    if (auto* erase = dynamic_cast<EraseLevelControl*>(&level)) win = erase->Win;
    if (auto* draw = dynamic_cast<DrawLevelControl*>(&level)) win = draw->Win;
    if (auto* scan = dynamic_cast<ScanLevelControl*>(&level)) win = scan->Win;
    if (auto* move = dynamic_cast<MoveLevelControl*>(&level)) win = move->Win;
    if (auto* order = dynamic_cast<MultiOrderMoveLevelControl*>(&level)) win = order->Win;
    if (auto* find = dynamic_cast<FindItemLevelControl*>(&level)) win = find->Win;
    if (!win) return "no Win picture";
    return win->ActiveInTree() ? "" : "the Win picture is not shown";
}

TEST(SampleLevelsTest, EverySampleLevelIsWonFromItsOwnData) {
    for (const GameplayType mode : {GameplayType::Endless, GameplayType::FindItem}) {
        const auto files = SampleFiles(mode);
        EXPECT_FALSE(files.empty())
            << "no sample levels in "
            << (mode == GameplayType::FindItem ? "FindItemLevels/" : "Levels/");
        for (const SampleFile& file : files) {
            SCOPED_TRACE(file.Name());
            SampleLevel play(file);
            BaseLevelControl* level = play.Level();
            if (!level) {
                ADD_FAILURE() << file.Name() << " does not open";
                continue;
            }
            EXPECT_EQ(GameplayControl::Ins->curLevelIndex, file.number);
            EXPECT_FALSE(level->levelComment.empty()) << file.Name() << " has no riddle";

            LevelSolver solver(*play.tw, *level);
            const size_t strokes = testing_support::SolveFromTemplate(*level).size();
            const size_t touches = play.Solve(solver);
            EXPECT_EQ(play.wins, 1) << file.Name() << " (" << LevelTypeName(level->levelType)
                                    << ") is not won by its own data after " << touches
                                    << " touches; " << solver.Problem();
            if (strokes > 0) {
                EXPECT_EQ(touches, strokes) << file.Name() << " is won before its last stroke";
            }
            if (play.wins == 1) {
                EXPECT_EQ(MissingSolution(*level), "") << file.Name() << " once won";
            }
        }
    }
}

TEST(SampleLevelsTest, AStrokeOfTheErasePictureRubsItAwayAlongTheWay) {
    SampleLevel play({GameplayType::Endless, 2});
    const auto strokes = testing_support::SolveFromTemplate(*play.Level());
    ASSERT_EQ(strokes.size(), 1u);
    const Stroke& stroke = strokes[0];
    ASSERT_GE(stroke.size(), 2u);
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    const engine::PixelImage before = testing_support::RenderFrame(*play.tw, out);

    // Half the stroke, the finger still down.
    const size_t half = (stroke.size() + 1) / 2;
    play.Play(Stroke(stroke.begin(), stroke.begin() + static_cast<ptrdiff_t>(half)), false);
    const engine::PixelImage during = testing_support::RenderFrame(*play.tw, out);
    if (std::getenv("LAMPLIT_UPDATE_REFERENCES"))
        during.SavePng(LAMPLIT_DOCS_DIR "/erase-stroke.png");

    // Where the eraser has been the picture changed, and only around there.
    const engine::Vec2 rubbed = stroke[0];
    EXPECT_NE(testing_support::PixelAt(before, rubbed), testing_support::PixelAt(during, rubbed));
    const auto diff = engine::Compare(before, during, 24, 1);
    EXPECT_GT(diff.differingShare, 0.002);
    EXPECT_LT(diff.differingShare, 0.15);
}

// Share of the pixels within `radius` canvas units of a canvas point that differ between two
// pictures of the same size by more than `threshold` in a channel.
double ChangedAround(const engine::PixelImage& a, const engine::PixelImage& b,
                     engine::Vec2 canvasPoint, float radius, int threshold = 24) {
    const auto viewport = engine::Letterbox(a.width, a.height);
    const engine::Vec2 centre = viewport.ToPixel(canvasPoint);
    const int r = std::max(1, static_cast<int>(radius * viewport.scale));
    int changed = 0, all = 0;
    for (int y = static_cast<int>(centre.y) - r; y <= static_cast<int>(centre.y) + r; ++y)
        for (int x = static_cast<int>(centre.x) - r; x <= static_cast<int>(centre.x) + r; ++x) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
            ++all;
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - q[c]) > threshold) {
                    ++changed;
                    break;
                }
        }
    return all > 0 ? static_cast<double>(changed) / all : 0;
}

// The first sample level of each kind, by opening each one.
std::map<LevelType, SampleFile> FirstSampleOfEachKind() {
    std::map<LevelType, SampleFile> first;
    for (const SampleFile& file : AllSampleFiles()) {
        SampleLevel play(file);
        if (BaseLevelControl* level = play.Level()) first.emplace(level->levelType, file);
    }
    return first;
}

TEST(SampleLevelsTest, HalfwayThroughALevelOfEachKindThePictureShowsThePlay) {
    const auto samples = FirstSampleOfEachKind();
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    for (const LevelType kind : {LevelType::Erase, LevelType::Draw, LevelType::Scan,
                                 LevelType::Move, LevelType::FindItem}) {
        const auto sample = samples.find(kind);
        if (sample == samples.end()) {
            ADD_FAILURE() << "no sample level of kind " << LevelTypeName(kind);
            continue;
        }
        const SampleFile& file = sample->second;
        SCOPED_TRACE(file.Name());
        SampleLevel play(file);
        LevelSolver solver(*play.tw, *play.Level());
        const auto touch = solver.Next();
        if (!touch) {
            ADD_FAILURE() << file.Name() << ": no first touch; " << solver.Problem();
            continue;
        }
        const engine::PixelImage before = testing_support::RenderFrame(*play.tw, out);
        PlayHalfway(play, *touch);
        const engine::PixelImage during = testing_support::RenderFrame(*play.tw, out);

        // Where the finger, the tool or the item is, most of the picture changed; far from it
        // nearly all of it stayed.
        const engine::Vec2 at = WhereThePlayIs(*play.Level(), *touch);
        EXPECT_GT(ChangedAround(before, during, at, 40), 0.2)
            << LevelTypeName(kind) << " at " << at.x << ", " << at.y;
        const auto diff = engine::Compare(before, during, 24, 1);
        EXPECT_GT(diff.differingShare, 0.002) << LevelTypeName(kind);
        EXPECT_LT(diff.differingShare, 0.2) << LevelTypeName(kind);
    }
}

// Pictures made small and laid out in rows of `columns`, with a gap between them, on white.
engine::PixelImage Grid(const std::vector<engine::PixelImage>& panels, int columns, int panelWidth,
                        int panelHeight, int gap) {
    const int count = static_cast<int>(panels.size());
    const int rows = (count + columns - 1) / columns;
    engine::PixelImage grid;
    grid.width = columns * panelWidth + (columns - 1) * gap;
    grid.height = std::max(1, rows * panelHeight + (rows - 1) * gap);
    grid.rgba.assign(static_cast<size_t>(grid.width) * grid.height * 4, 255);
    for (int i = 0; i < count; ++i) {
        const engine::PixelImage small =
            panels[static_cast<size_t>(i)].Downscaled(panelWidth, panelHeight);
        const int left = (i % columns) * (panelWidth + gap);
        const int top = (i / columns) * (panelHeight + gap);
        for (int y = 0; y < panelHeight; ++y)
            std::copy_n(
                small.At(0, y), static_cast<size_t>(panelWidth) * 4,
                &grid.rgba[(static_cast<size_t>(top + y) * grid.width + static_cast<size_t>(left)) *
                           4]);
    }
    return grid;
}

// A level in the developer frame at its start, with its hint shown, halfway through the first
// touch, and solved with the check mark; empty after a failure.
std::vector<engine::PixelImage> PicturesOfPlay(const SampleFile& file,
                                               engine::OffscreenRenderer& out) {
    SampleLevel play(file);
    if (!play.Level()) {
        ADD_FAILURE() << file.Name() << " does not open";
        return {};
    }
    std::vector<engine::PixelImage> panels;
    panels.push_back(testing_support::RenderFrame(*play.tw, out));
    GameplayControl::Ins->ShowHint();
    play.tw.Run(0.5);
    panels.push_back(testing_support::RenderFrame(*play.tw, out));

    LevelSolver solver(*play.tw, *play.Level());
    const auto first = solver.Next();
    if (!first) {
        ADD_FAILURE() << file.Name() << ": no first touch; " << solver.Problem();
        return {};
    }
    const bool over = PlayHalfway(play, *first);
    panels.push_back(testing_support::RenderFrame(*play.tw, out));
    if (!over) play.player.Finish(*first);
    play.Solve(solver);
    play.tw.Run(1);  // the check mark grows in
    EXPECT_EQ(play.wins, 1) << file.Name() << " is not won; " << solver.Problem();
    panels.push_back(testing_support::RenderFrame(*play.tw, out));
    return panels;
}

// The contact sheet of a mode: every level of its total, solved, in rows.
constexpr int kSheetColumns = 6, kSheetCellWidth = 180, kSheetCellHeight = 320, kSheetGap = 8;

std::filesystem::path ContactSheetPath(GameplayType mode) {
    return std::filesystem::path(LAMPLIT_DOCS_DIR) / "levels" /
           (mode == GameplayType::FindItem ? "FindItem.png" : "Endless.png");
}

engine::PixelImage ContactSheet(GameplayType mode, int total) {
    engine::OffscreenRenderer out(kSheetCellWidth * 3, kSheetCellHeight * 3);
    EXPECT_TRUE(out.Ok());
    std::vector<engine::PixelImage> solved;
    for (int n = 1; n <= total; ++n) {
        const SampleFile file{mode, n};
        SCOPED_TRACE(file.Name());
        auto panels = PicturesOfPlay(file, out);
        if (panels.empty()) panels.push_back(out.Capture());  // keeps the grid in level order
        solved.push_back(std::move(panels.back()));
    }
    return Grid(solved, kSheetColumns, kSheetCellWidth, kSheetCellHeight, kSheetGap);
}

// docs/levels/Endless.png and FindItem.png show every level of the start scene's totals, solved.
// They are made again with LAMPLIT_UPDATE_REFERENCES set; otherwise the sheets in docs/ must at
// least have the size of the current totals, so that a new level is not left off its sheet.
TEST(SampleLevelsTest, ContactSheetsShowEveryLevelOfTheTotals) {
    const auto totals = testing_support::ReadLevelTotals();
    ASSERT_EQ(totals.problem, "");
    for (const GameplayType mode : {GameplayType::Endless, GameplayType::FindItem}) {
        const int total = mode == GameplayType::FindItem ? totals.findItem : totals.endless;
        const std::filesystem::path path = ContactSheetPath(mode);
        SCOPED_TRACE(path.string());
        if (std::getenv("LAMPLIT_UPDATE_REFERENCES")) {
            std::filesystem::create_directories(path.parent_path());
            EXPECT_TRUE(ContactSheet(mode, total).SavePng(path));
        }
        const auto sheet = engine::PixelImage::LoadPng(path);
        ASSERT_TRUE(sheet) << "no contact sheet; make it with LAMPLIT_UPDATE_REFERENCES=1";
        const int rows = (total + kSheetColumns - 1) / kSheetColumns;
        EXPECT_EQ(sheet->height, rows * kSheetCellHeight + (rows - 1) * kSheetGap)
            << "the sheet is not the size of " << total
            << " levels; make it again with LAMPLIT_UPDATE_REFERENCES=1";
        EXPECT_EQ(sheet->width, kSheetColumns * kSheetCellWidth + (kSheetColumns - 1) * kSheetGap);
    }
}

// With LAMPLIT_LEVEL_STRIPS=<folder>, every level's strip of four pictures (start, hint,
// halfway, solved) is written there as Level<n>.png / FindItemLevel<n>.png, for a close look.
TEST(SampleLevelsTest, PictureStripsOnDemand) {
    const char* folder = std::getenv("LAMPLIT_LEVEL_STRIPS");
    if (!folder || !*folder) GTEST_SKIP() << "set LAMPLIT_LEVEL_STRIPS to a folder for the strips";
    std::filesystem::create_directories(folder);
    constexpr int kPanelWidth = 250, kPanelHeight = 444, kGap = 8, kDetail = 4;
    engine::OffscreenRenderer out(kPanelWidth * kDetail, kPanelHeight * kDetail);
    ASSERT_TRUE(out.Ok());
    for (const SampleFile& file : AllSampleFiles()) {
        SCOPED_TRACE(file.Name());
        const auto panels = PicturesOfPlay(file, out);
        if (panels.empty()) continue;
        const std::string name =
            (file.IsFindItem() ? "FindItemLevel" : "Level") + std::to_string(file.number) + ".png";
        EXPECT_TRUE(Grid(panels, static_cast<int>(panels.size()), kPanelWidth, kPanelHeight, kGap)
                        .SavePng(std::filesystem::path(folder) / name))
            << name;
    }
}

}  // namespace
