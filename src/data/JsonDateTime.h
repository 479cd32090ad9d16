#pragma once
// A stored date-time: one JSON member "value" holding the packed binary form, so that a local
// time saved on one device reads back as the same moment wherever it is loaded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/DateTime.h"

class JsonDateTime {
  public:
    int64_t value = 0;

    static JsonDateTime From(engine::DateTime time, const engine::TimeZone& zone);
    // nullopt when the stored number is not a date-time inside the calendar.
    std::optional<engine::DateTime> ToDateTime(const engine::TimeZone& zone) const;

    // {"value":<decimal>} with no spaces.
    std::string ToJson() const;
    // Needs an object with an integer member "value" that fits in 64 signed bits; other members
    // are ignored. On failure a short reason goes to *error for the caller to log.
    static std::optional<JsonDateTime> FromJson(std::string_view text,
                                                std::string* error = nullptr);
};
