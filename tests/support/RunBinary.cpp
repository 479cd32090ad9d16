/*
 * Runs the program through a shell with popen and collects its output and exit code.
 */
#include "support/RunBinary.h"

#include <cstdio>

#include <sys/wait.h>

namespace testing_support {

RunResult RunLamplit(const std::string& args, const std::string& env) {
    const std::string command = env + " '" LAMPLIT_BINARY "' " + args + " 2>&1";
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // The output is read to its end first, so the program cannot block on a full pipe while pclose
    // waits.
    const int status = pclose(pipe);
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace testing_support
