#pragma once
// Runs the real `lamplit` program as a player or a script would, for tests of the whole binary.

#include <string>

namespace testing_support {

struct RunResult {
    int exitCode = -1;   // -1 when the program could not be started or did not exit normally
    std::string output;  // standard output and error together
};

// `args` are shell words after the program's path; `env` goes before it (for example
// "XDG_DATA_HOME=/tmp/x" or "env -u DISPLAY").
RunResult RunLamplit(const std::string& args, const std::string& env = "");

}  // namespace testing_support
