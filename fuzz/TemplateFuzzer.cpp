// libFuzzer target: template files, instantiated and run for a few frames. With
// LAMPLIT_FUZZ_RENDER set the last frame is drawn too, and a frame that makes a picture larger
// than a few screens is a fault like a crash.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool draw = [] {
        const char* render = std::getenv("LAMPLIT_FUZZ_RENDER");
        return render && *render;
    }();
    const double screens = fuzzing::RunTemplate(data, size, draw);
    if (screens > fuzzing::kMaxPictureScreens) {
        std::fprintf(stderr, "drawing made a picture of %.1f screens (at most %.0f)\n", screens,
                     fuzzing::kMaxPictureScreens);
        std::abort();
    }
    return 0;
}
