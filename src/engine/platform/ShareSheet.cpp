#include "engine/platform/ShareSheet.h"

#ifndef __ANDROID__
namespace engine::platform {

// A desktop has no share sheet; the game offers its store page link in other ways there.
bool ShareText(const std::string&) {
    return false;
}

}  // namespace engine::platform
#endif
