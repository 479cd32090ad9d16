#pragma once
// Text clean-up for strings written in an editor.

#include <optional>
#include <string>
#include <string_view>

class MyAPIExtention {
  public:
    // The text without carriage returns; no text gives "".
    static std::string CheckCorrect(std::optional<std::string_view> input);
};
