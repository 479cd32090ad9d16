// The game as a phone meets it, on the desktop: no HOME, no system fonts, an asset folder it
// cannot write to, every asset read through the asset reader, saved data in the platform's
// own folder and the log through SDL's. And the same pictures as on a desktop with its fonts.

#include <SDL_hints.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/AssetReader.h"
#include "engine/platform/Platform.h"
#include "engine/render/Offscreen.h"
#include "engine/render/PixelImage.h"
#include "support/JourneyRig.h"
#include "support/RenderRig.h"
#include "support/RunBinary.h"
#include "support/Sandbox.h"
#include "support/TestWorld.h"

namespace {

using testing_support::RunLamplit;
using testing_support::TempDir;

// The screenshot test's own measure: pictures this close are the same picture.
constexpr double kSameShare = 0.005;

// Home past its first advert, then level 1 as the home screen opens it.
std::vector<engine::PixelImage> HomeAndLevelOne(testing_support::JourneyRig& rig) {
    std::vector<engine::PixelImage> pictures;
    engine::OffscreenRenderer out(1080, 1920);
    rig.Boot();
    rig.ReachHome();
    pictures.push_back(testing_support::RenderFrame(*rig.tw, out));
    rig.Tap(rig.Home().EndlessButton);
    rig.Live(1.0);
    pictures.push_back(testing_support::RenderFrame(*rig.tw, out));
    return pictures;
}

// The seams of the platform go back to the desktop's however the test ends.
struct PhoneSeams {
    PhoneSeams() { engine::platform::Use(engine::platform::Seams::Phone); }
    ~PhoneSeams() { engine::platform::Use(engine::platform::Seams::Desktop); }
    PhoneSeams(const PhoneSeams&) = delete;
    PhoneSeams& operator=(const PhoneSeams&) = delete;
};

// The asset folder copied where a child may mount it read-only.
std::filesystem::path CopyOfAssets(const std::filesystem::path& dir) {
    const auto copy = dir / "assets";
    std::filesystem::copy(LAMPLIT_ASSET_DIR, copy, std::filesystem::copy_options::recursive);
    return copy;
}

std::string Shots(const std::filesystem::path& dir, const std::string& name) {
    return (dir / (name + ".png")).string();
}

// Home (past the first advert) and level 1, drawn by the real program.
void RunHomeAndLevelOne(const std::filesystem::path& out, const std::string& env,
                        const std::string& flags, std::vector<testing_support::RunResult>& runs) {
    std::filesystem::create_directories(out);
    const std::string data = " --data-dir '" + (out / "data").string() + "'";
    runs.push_back(RunLamplit(
        "--headless --frames 420 --seed 7 --screenshot '" + Shots(out, "home") + "'" + data + flags,
        env));
    runs.push_back(RunLamplit("--level 1 --headless --frames 60 --seed 7 --screenshot '" +
                                  Shots(out, "level1") + "'" + data + flags,
                              env));
}

double DifferingShare(const std::string& a, const std::string& b) {
    const auto first = engine::PixelImage::LoadPng(a);
    const auto second = engine::PixelImage::LoadPng(b);
    if (!first || !second) return 1;
    return engine::Compare(*first, *second).differingShare;
}

}  // namespace

// Packed assets in memory and an asset folder that does not exist: had anything read a file by
// its path, a picture, a sound, a font or a template would be missing here.
TEST(PhoneConditionsTest, EveryAssetComesThroughTheReader) {
    std::vector<engine::PixelImage> fromFolder, fromPack;
    {
        testing_support::JourneyRig rig;
        fromFolder = HomeAndLevelOne(rig);
    }
    {
        PhoneSeams phone;
        testing_support::JourneyRig rig;
        auto packed = engine::PackedAssets::FromFolder(LAMPLIT_ASSET_DIR);
        ASSERT_GT(packed->Size(), 50u);
        rig.tw->GetResources().SetReader(packed, "/nowhere/assets");
        fromPack = HomeAndLevelOne(rig);
        EXPECT_EQ(rig.log.CountAt(engine::LogLevel::Error), 0) << rig.log.Text();
        for (const char* fault :
             {"no file", "not found", "cannot be read", "not in the emoji atlas"})
            EXPECT_FALSE(rig.log.HasContaining(fault)) << fault << "\n" << rig.log.Text();
    }
    ASSERT_EQ(fromFolder.size(), fromPack.size());
    for (size_t i = 0; i < fromFolder.size(); ++i)
        EXPECT_LT(engine::Compare(fromFolder[i], fromPack[i]).differingShare, kSameShare)
            << (i == 0 ? "home" : "level 1");
}

// The desktop's font folders hidden in a private mount namespace: the game draws home and
// level 1 as before, from the fonts and emoji it carries.
TEST(PhoneConditionsTest, PicturesAreTheSameWithoutTheSystemFonts) {
    TempDir dir;
    std::vector<testing_support::RunResult> withFonts;
    RunHomeAndLevelOne(dir.path / "with", "env -u LAMPLIT_FONT_DIR", "", withFonts);
    for (const auto& run : withFonts) ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_CHILD_PASSES(testing_support::RunInChild([&](testing_support::ChildChecks& check) {
        std::string why;
        if (!testing_support::EnterPrivateMounts(why) ||
            !testing_support::MountTinyDisk("/usr/share/fonts", 64 * 1024, why))
            check.Skip(why);
        check.Expect(!std::filesystem::exists("/usr/share/fonts/truetype/dejavu"),
                     "the system fonts are hidden");
        std::vector<testing_support::RunResult> without;
        RunHomeAndLevelOne(dir.path / "without", "env -u LAMPLIT_FONT_DIR", "", without);
        for (const auto& run : without) {
            check.Expect(run.exitCode == 0, "the game runs\n" + run.output);
            check.Expect(run.output.find("Font") == std::string::npos &&
                             run.output.find("emoji") == std::string::npos,
                         "no font or emoji is missed\n" + run.output);
        }
        for (const char* shot : {"home", "level1"}) {
            const double share =
                DifferingShare(Shots(dir.path / "with", shot), Shots(dir.path / "without", shot));
            check.Expect(share < kSameShare,
                         std::string(shot) + " differs in " + std::to_string(share * 100) + "%");
        }
    }));
}

// The real program with the phone's seams, no HOME, no system fonts and a read-only asset
// folder: it plays, saves in the platform's folder, logs through SDL and draws what the desktop
// draws.
TEST(PhoneConditionsTest, TheGamePlaysAsAPhoneMeetsIt) {
    TempDir dir;
    std::vector<testing_support::RunResult> desktop;
    RunHomeAndLevelOne(dir.path / "desktop", "", "", desktop);
    for (const auto& run : desktop) ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto assets = CopyOfAssets(dir.path);
    const auto appFolder = dir.path / "app";
    EXPECT_CHILD_PASSES(testing_support::RunInChild([&](testing_support::ChildChecks& check) {
        std::string why;
        if (!testing_support::EnterPrivateMounts(why) ||
            !testing_support::MountTinyDisk("/usr/share/fonts", 64 * 1024, why) ||
            !testing_support::MountReadOnly(assets, why))
            check.Skip(why);
        // SDL's preferred folder on Linux follows XDG_DATA_HOME; on a phone it is the app's own.
        const std::string env =
            "env -u HOME -u LAMPLIT_FONT_DIR XDG_DATA_HOME='" + appFolder.string() + "'";
        const std::string flags = " --phone --assets '" + assets.string() + "'";
        for (const char* shot : {"home", "level1"}) {
            const bool home = std::string(shot) == "home";
            const auto run = RunLamplit(
                std::string(home ? "--headless --frames 420" : "--level 1 --headless --frames 60") +
                    " --seed 7 --screenshot '" + Shots(dir.path, shot) + "'" + flags,
                env);
            check.Expect(run.exitCode == 0, std::string(shot) + " runs\n" + run.output);
            check.Expect(run.output.find("INFO: Lamplit ") != std::string::npos,
                         "the log goes through SDL's\n" + run.output);
            check.Expect(run.output.find("saved data in " + (appFolder / "lamplit").string()) !=
                             std::string::npos,
                         "saved data in the platform's folder\n" + run.output);
            check.Expect(run.output.find("ERROR") == std::string::npos &&
                             run.output.find("HOME") == std::string::npos &&
                             run.output.find("Font") == std::string::npos,
                         "nothing is missed\n" + run.output);
            const double share =
                DifferingShare(Shots(dir.path / "desktop", shot), Shots(dir.path, shot));
            check.Expect(share < kSameShare, std::string(shot) + " differs from the desktop's in " +
                                                 std::to_string(share * 100) + "%");
        }
        check.Expect(std::filesystem::exists(appFolder / "lamplit/prefs.db"), "progress is saved");
    }));
}

// The window hints a phone needs are set whether or not a window opens: the back button comes
// to the game as a key, and the screen stays portrait.
TEST(PhoneConditionsTest, TheBackButtonIsTrappedAndTheScreenStaysPortrait) {
    engine::platform::SetWindowHints();
    ASSERT_NE(SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON), nullptr);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON), "1");
    ASSERT_NE(SDL_GetHint(SDL_HINT_ORIENTATIONS), nullptr);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_ORIENTATIONS), "Portrait");
}
