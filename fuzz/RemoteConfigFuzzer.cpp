// libFuzzer target: remote configuration documents, fetched, kept and read back.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::RunRemoteConfig(data, size);
    return 0;
}
