// libFuzzer target: template files, instantiated and run for a few frames.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::RunTemplate(data, size);
    return 0;
}
