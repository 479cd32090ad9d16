// `lamplit --headless --screenshot`: what a script or CI gets from the real program.

#include <string>

#include <gtest/gtest.h>

#include "engine/render/PixelImage.h"
#include "support/RunBinary.h"
#include "support/TestWorld.h"

using testing_support::RunLamplit;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

// The same fixture picture is the reference of GalleryTest, so the program and the in-process
// drawing are held to one image. The 30 frames and the 1080 by 1920 size must stay equal to the
// ones used there, or the two tests can no longer share it.
TEST(RenderScreenshotTest, HeadlessRunWritesTheGalleryAsTheTestsDrawIt) {
    TempDir dir;
    const auto shot = dir.path / "gallery.png";
    // Seed and frame count of the gallery reference.
    const RunResult run =
        RunLamplit("--headless --frames 30 --seed 1234 --scene Gallery --data-dir '" +
                   dir.path.string() + "' --screenshot '" + shot.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto image = engine::PixelImage::LoadPng(shot);
    // Stops here when no readable file came out, because the lines below dereference the image.
    ASSERT_TRUE(image) << run.output;
    EXPECT_EQ(image->width, 1080);
    EXPECT_EQ(image->height, 1920);
    const auto reference = engine::PixelImage::LoadPng(LAMPLIT_TEST_FIXTURES "/render/gallery.png");
    ASSERT_TRUE(reference);
    const auto diff = engine::Compare(*image, *reference);
    EXPECT_LT(diff.differingShare, 0.005) << "mean " << diff.meanAbsolute;
}

TEST(RenderScreenshotTest, BadScenesAndPathsFailWithAReason) {
    TempDir dir;
    const std::string data = " --data-dir '" + dir.path.string() + "'";
    struct Case {
        std::string args;
        int exitCode;
        const char* says;
    };
    // A scene name that leaves its folder or is empty ends with code 2 and names the option. A
    // well-formed name with no scene behind it, or a file that cannot be written, gets as far as
    // running and ends with code 1.
    const Case cases[] = {
        {"--headless --frames 1 --scene ../Start", 2, "--scene"},
        {"--headless --frames 1 --scene ''", 2, "--scene"},
        {"--headless --frames 1 --scene NoSuchScene", 1, "Scenes/NoSuchScene"},
        {"--headless --frames 1 --screenshot '" + (dir.path / "missing/dir/x.png").string() + "'",
         1, "Cannot write"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunLamplit(c.args + data);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
}

}  // namespace
