/*
 * Copies the text without its '\r' characters, so "a\r\nb" becomes "a\nb".
 */
#include "common/MyAPIExtention.h"

std::string MyAPIExtention::CheckCorrect(std::optional<std::string_view> input) {
    std::string out;
    if (!input) return out;
    out.reserve(input->size());
    for (char c : *input)
        if (c != '\r') out += c;
    return out;
}
