// Every input that once made a fuzz target fail, replayed through the same entry point in the
// ordinary build: tests/fuzz-inputs/<target>/. The shipped templates go through the template
// entry too, so the entry itself is known to run the real files.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "fuzz/FuzzEntries.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* folder;
    void (*run)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"template", [](const uint8_t* data, size_t size) { fuzzing::RunTemplate(data, size); }},
    {"remote_config", fuzzing::RunRemoteConfig},
    {"startup", fuzzing::RunStartup},
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> FilesUnder(const fs::path& dir, const std::string& extension = "") {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file() &&
            (extension.empty() || entry.path().extension() == extension) &&
            entry.path().filename() != "README.md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const Target& target, const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::string bytes = ReadAll(file);
    target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzInputsTest, EveryInputThatOnceFailedRunsThroughItsEntry) {
    engine::LogCapture log;
    for (const Target& target : kTargets)
        for (const fs::path& file : FilesUnder(fs::path(LAMPLIT_FUZZ_INPUTS) / target.folder))
            Replay(target, file);
}

// Templates that failed only once their frame was drawn (a canvas scaled thirty times made the
// renderer ask for a 9 GB picture): drawn, each picture stays within a few screens.
TEST(FuzzInputsTest, EveryTemplateThatOnceFailedToDrawIsDrawnWithinBounds) {
    engine::LogCapture log;
    const auto files = FilesUnder(fs::path(LAMPLIT_FUZZ_INPUTS) / "template-drawn");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = ReadAll(file);
        EXPECT_LE(fuzzing::RunTemplate(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       true),
                  fuzzing::kMaxPictureScreens);
    }
}

TEST(FuzzInputsTest, EveryShippedTemplateRunsThroughTheTemplateEntry) {
    engine::LogCapture log;
    const auto files = FilesUnder(LAMPLIT_ASSET_DIR, ".json");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) Replay(kTargets[0], file);
}

}  // namespace
