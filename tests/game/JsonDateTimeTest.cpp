// The stored date-time record: its exact JSON text and what it does with damaged text.
#include "data/JsonDateTime.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::FixedOffsetZone;

TEST(JsonDateTime, LocalTimeRoundTripsToTheTick) {
    struct Case {
        int minutesEast;
        DateTime local;
    };
    // The dates are chosen so that conversion crosses a boundary. Leap day 00:00 at +5:30 is 18:30
    // on 28 February in UTC, and its last tick at -7:00 falls on 1 March. In the last row, 00:30
    // on the first day of year 1 at +1:00 lies half an hour before the earliest date-time in UTC,
    // and must still come back unchanged.
    const std::vector<Case> cases = {
        {330, DateTime::FromCivil(2026, 12, 23, 10, 0, 0, 1234567, DateTimeKind::Local)},
        {-420, DateTime::FromCivil(2026, 12, 23, 10, 0, 0, 1234567, DateTimeKind::Local)},
        {330, DateTime::FromCivil(2024, 2, 29, 0, 0, 0, 1, DateTimeKind::Local)},
        {-420, DateTime::FromCivil(2024, 2, 29, 23, 59, 59, 9999999, DateTimeKind::Local)},
        {60, DateTime::FromCivil(1, 1, 1, 0, 30, 0, 0, DateTimeKind::Local)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutesEast << " " << c.local.ticks);
        const FixedOffsetZone zone(c.minutesEast);
        const std::string text = JsonDateTime::From(c.local, zone).ToJson();
        const auto record = JsonDateTime::FromJson(text);
        ASSERT_TRUE(record.has_value());
        const auto back = record->ToDateTime(zone);
        ASSERT_TRUE(back.has_value());
        // Compared in ticks, so a loss of even one tick, the 1 in the third row, fails.
        EXPECT_EQ(back->ticks, c.local.ticks);
        EXPECT_EQ(back->kind, DateTimeKind::Local);
    }
}

// The number was worked out by hand: 2026-12-23 08:00 UTC is 639336096000000000 ticks, and the
// local kind sets bit 63.
TEST(JsonDateTime, StoresAKnownInstantAsExactText) {
    const FixedOffsetZone zone(120);
    const auto local = DateTime::FromCivil(2026, 12, 23, 10, 0, 0, 0, DateTimeKind::Local);
    // Bit 63 is the sign bit of a signed 64-bit number, so the stored value is negative:
    // 639336096000000000 - 9223372036854775808 = -8584035940854775808.
    EXPECT_EQ(JsonDateTime::From(local, zone).ToJson(), "{\"value\":-8584035940854775808}");

    const auto record = JsonDateTime::FromJson("{\"value\":-8584035940854775808}");
    ASSERT_TRUE(record.has_value());
    // Read in another zone than it was written in, the record gives 08:00 and not 10:00: it keeps
    // the instant, not the clock reading.
    const auto inUtc = record->ToDateTime(FixedOffsetZone(0));
    ASSERT_TRUE(inUtc.has_value());
    EXPECT_EQ(inUtc->ticks, DateTime::FromCivil(2026, 12, 23, 8).ticks);
}

TEST(JsonDateTime, ToleratesOtherMembersAndTheInt64Extremes) {
    const auto withExtra = JsonDateTime::FromJson(R"({"kind":"x","value":42,"more":[1,2]})");
    ASSERT_TRUE(withExtra.has_value());
    EXPECT_EQ(withExtra->value, 42);
    const auto largest = JsonDateTime::FromJson(R"({"value":9223372036854775807})");
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->value, INT64_MAX);
    const auto smallest = JsonDateTime::FromJson(R"({"value":-9223372036854775808})");
    ASSERT_TRUE(smallest.has_value());
    EXPECT_EQ(smallest->value, INT64_MIN);
    // A valid record can still hold a number that is no date-time.
    EXPECT_FALSE(largest->ToDateTime(FixedOffsetZone(0)).has_value());
}

TEST(JsonDateTime, MalformedTextGivesNothingAndAReason) {
    // The key is case-sensitive, and the value must be written as an integer: 1.0 is refused
    // although it is whole. Two rows lie one past either end of the 64-bit range. The last text
    // gets its length explicitly, 11 characters plus a zero byte, since a plain literal would end
    // before that byte and be valid.
    const std::vector<std::string> texts = {
        "",
        "{}",
        "[]",
        "42",
        "null",
        "{\"value\":\"x\"}",
        "{\"value\":\"5\"}",
        "{\"value\":1.5}",
        "{\"value\":1.0}",
        "{\"value\":1e30}",
        "{\"value\":null}",
        "{\"value\":true}",
        "{\"value\":[1]}",
        "{\"Value\":1}",
        "{\"value\":9223372036854775808}",
        "{\"value\":-9223372036854775809}",
        "{\"value\":99999999999999999999999}",
        "not json",
        "{\"value\":-858403594",
        "{\"value\":",
        "{\"value\":1} trailing",
        "{\"value\":1,}",
        std::string("{\"value\":1}\0", 12),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Fresh for each text, so a reason found in it was written by this call.
        std::string error;
        EXPECT_FALSE(JsonDateTime::FromJson(text, &error).has_value());
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(JsonDateTime::FromJson(text).has_value());  // no error sink: still safe
    }
}

}  // namespace
