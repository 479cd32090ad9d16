/*
 * Turns a date-time into JSON text with one integer member and back. From and ToDateTime convert
 * between the date and its binary number using a time zone, while ToJson and FromJson handle only
 * the text. FromJson therefore accepts any signed 64-bit integer, and ToDateTime decides whether
 * it is a date.
 */
#include "data/JsonDateTime.h"

#include <exception>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

// Callers may pass a null error when they don't need the reason.
std::optional<JsonDateTime> Fail(std::string* error, std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return std::nullopt;
}

}  // namespace

JsonDateTime JsonDateTime::From(engine::DateTime time, const engine::TimeZone& zone) {
    return JsonDateTime{engine::ToBinary(time, zone)};
}

std::optional<engine::DateTime> JsonDateTime::ToDateTime(const engine::TimeZone& zone) const {
    return engine::FromBinary(value, zone);
}

std::string JsonDateTime::ToJson() const {
    return "{\"value\":" + std::to_string(value) + "}";
}

std::optional<JsonDateTime> JsonDateTime::FromJson(std::string_view text, std::string* error) {
    // The parser stops at a NUL byte; whatever follows it would otherwise be ignored unseen.
    if (text.find('\0') != std::string_view::npos) {
        return Fail(error, "date-time: text contains a NUL byte");
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception& e) {
        return Fail(error, std::string("date-time: cannot parse JSON: ") + e.what());
    }
    // With exceptions turned off, the parser reports bad syntax through a discarded value.
    if (doc.is_discarded()) return Fail(error, "date-time: not valid JSON");
    if (!doc.is_object()) return Fail(error, "date-time: JSON is not an object");
    const auto member = doc.find("value");
    if (member == doc.end()) return Fail(error, "date-time: member \"value\" is missing");
    // Integers too large for 64 bits arrive as floats, so the checks below catch them as well.
    if (member->is_number_unsigned()) {
        const auto number = member->get<uint64_t>();
        // 9223372036854775807 passes; 9223372036854775808 is refused, as the cast below would
        // change its value.
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Fail(error, "date-time: \"value\" does not fit in 64 bits");
        }
        return JsonDateTime{static_cast<int64_t>(number)};
    }
    // Refuses fractions, strings and null; numbers with a minus sign pass, since the parser stores
    // them as signed.
    if (!member->is_number_integer()) {
        return Fail(error, "date-time: \"value\" is not a 64-bit integer");
    }
    return JsonDateTime{member->get<int64_t>()};
}
