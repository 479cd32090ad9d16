// libFuzzer target: template files, instantiated and run for a few frames.
#include <cstdlib>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool draw = std::getenv("LAMPLIT_FUZZ_RENDER") != nullptr;
    fuzzing::RunTemplate(data, size, draw);
    return 0;
}
