// The source keeps its layers: no include runs up, inside the engine or between game folders.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/IncludeOrder.h"
#include "support/TestWorld.h"
#include "support/TextFiles.h"

using testing_support::IncludeOrderProblems;
using testing_support::TempDir;

using testing_support::Joined;

namespace {

TEST(IncludeOrderTest, TheGameAndTheEngineIncludeOnlyDownwards) {
    const std::filesystem::path src = LAMPLIT_SOURCE_DIR;
    const auto problems = IncludeOrderProblems(src, src / "layers.txt");
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// The made-up tree mixes five faults with includes that are allowed, and the exact list must come
// back, so a false alarm fails the test as well as a missed fault.
TEST(IncludeOrderTest, AnIncludeAgainstTheLayersIsNamed) {
    TempDir dir;
    auto write = [&](const std::string& path, const std::string& text) {
        // An ofstream creates no folders, so they are made first. The stream is a temporary,
        // closed at the end of its statement, so the text is on disk before the checker reads it.
        std::filesystem::create_directories((dir.path / path).parent_path());
        std::ofstream(dir.path / path) << text;
    };
    // Folders on one line share a layer: neither gameplay nor data may include the other.
    write("layers.txt", "# top first\nui\ngameplay data\nengine/scene\nengine/core\n");
    write("ui/Screen.cpp",
          "#include \"gameplay/Level.h\"\n#include \"engine/core/Log.h\"\n"
          "#include \"engine/scene/internal/Guard.h\"\n");
    write("engine/scene/Node.cpp", "#include \"engine/scene/internal/Guard.h\"\n");
    write("engine/scene/internal/Guard.h", "#include \"engine/core/Log.h\"\n");
    // Only the ui include is a fault here; the system header and the quoted name without a folder
    // are passed over.
    write("gameplay/Level.h", "#include <vector>\n#include \"ui/Screen.h\"\n#include \"Near.h\"\n");
    // The leading spaces matter: an indented include must be found too.
    write("gameplay/Data.cpp", "  #include \"data/Store.h\"\n");
    write("engine/core/Log.h", "#include \"engine/scene/Node.h\"\n");
    write("engine/scene/Node.h", "#include \"engine/core/Log.h\"\n");
    // An unlisted folder is reported even though its file includes nothing.
    write("extra/Odd.h", "\n");

    auto problems = IncludeOrderProblems(dir.path, dir.path / "layers.txt");
    // Sorting frees the comparison from the order of the checker's answers, so the expected
    // messages below must stay in alphabetical order.
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "engine/core/Log.h includes engine/scene/Node.h: engine/scene is "
                            "above engine/core",
                            "gameplay/Data.cpp includes data/Store.h: data and gameplay stand "
                            "side by side",
                            "gameplay/Level.h includes ui/Screen.h: ui is above gameplay",
                            "the folder extra (of extra/Odd.h) is not in the layer list",
                            "ui/Screen.cpp includes engine/scene/internal/Guard.h: the engine's "
                            "internal files are for the engine alone",
                        }))
        << Joined(problems);
}

}  // namespace
