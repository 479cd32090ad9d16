// libFuzzer target: a stored prefs.db and remote_config.json read when the game starts.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::RunStartup(data, size);
    return 0;
}
