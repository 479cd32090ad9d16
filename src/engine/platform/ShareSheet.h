#pragma once
// The phone's share sheet, offering a plain text to the apps that take one. Only a phone has
// one: ShareSheetAndroid.cpp opens it through the Java bridge; elsewhere (ShareSheet.cpp)
// nothing happens.

#include <string>

namespace engine::platform {

// True when the share sheet was asked to open.
bool ShareText(const std::string& text);

}  // namespace engine::platform
