#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void AssertFailed(const char* condition, const char* why, const char* file, int line) {
    // Straight to stderr: the log may be what broke.
    std::fprintf(stderr, "%s:%d: broken promise (%s): %s\n", file, line, condition, why);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
