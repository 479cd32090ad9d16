#pragma once
// Checks the includes of a source tree against its list of layers (src/layers.txt).

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// One line per include that runs against the layers ("gameplay/A.cpp includes ui/B.h: ui is
// above gameplay"), and per folder that the list does not name; empty when all is in order.
std::vector<std::string> IncludeOrderProblems(const std::filesystem::path& sourceRoot,
                                              const std::filesystem::path& layersFile);

}  // namespace testing_support
