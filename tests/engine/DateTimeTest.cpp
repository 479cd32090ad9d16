// Calendar maths, zone conversions, the binary and text forms, and the injectable clock.
#include "engine/platform/DateTime.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::FixedOffsetZone;

constexpr int64_t kTicksPerMinute = DateTime::kTicksPerMinute;
// Kind 2 in the top two bits sets the sign bit, so local values are negative as signed numbers.
// The shift is done unsigned because 2 << 62 does not fit in int64_t.
constexpr int64_t kLocalKindBits = static_cast<int64_t>(uint64_t{2} << 62);

// FromCivil turns impossible fields into tick 0 with a log line and does not fail, so the dates
// passed here must be real ones.
DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int64_t sub = 0) {
    return DateTime::FromCivil(y, mo, d, h, mi, s, sub, DateTimeKind::Local);
}

// Expected ticks come from Python's datetime, not from this code.
struct CivilCase {
    int year, month, day, hour, minute, second;
    // In ticks of 100 ns, from 0 to 9,999,999.
    int64_t sub;
    int64_t ticks;
    // Counted from Sunday as 0: 0001-01-01 is a Monday and has 1.
    int dayOfWeek;
};

TEST(DateTimeCivil, FieldsAndTicksAgreeBothWays) {
    // The rows include leap days, the end of February in 1900, which is not a leap year, the day
    // after a leap day in 1600, and both ends of the calendar.
    const std::vector<CivilCase> cases = {
        {1, 1, 1, 0, 0, 0, 0, 0, 1},
        {1970, 1, 1, 0, 0, 0, 0, 621355968000000000, 4},
        {2000, 2, 29, 12, 34, 56, 1234567, 630874244961234567, 2},
        {1900, 2, 28, 23, 59, 59, 0, 599317055990000000, 3},
        {2024, 2, 29, 0, 0, 0, 0, 638447616000000000, 4},
        {1600, 3, 1, 6, 0, 0, 0, 504647064000000000, 3},
        {9999, 12, 31, 23, 59, 59, 9999999, DateTime::kMaxTicks, 5},
    };
    for (const CivilCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        const auto time = DateTime::TryFromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second,
                                                 c.sub, DateTimeKind::Utc);
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(time->ticks, c.ticks);
        EXPECT_EQ(time->kind, DateTimeKind::Utc);
        // Built from the table's ticks and not from time, so a mistake in one direction cannot
        // hide a matching one in the other.
        const DateTime back{c.ticks};
        EXPECT_EQ(back.Year(), c.year);
        EXPECT_EQ(back.Month(), c.month);
        EXPECT_EQ(back.Day(), c.day);
        EXPECT_EQ(back.Hour(), c.hour);
        EXPECT_EQ(back.Minute(), c.minute);
        EXPECT_EQ(back.Second(), c.second);
        EXPECT_EQ(back.SubSecondTicks(), c.sub);
        EXPECT_EQ(back.DayOfWeek(), c.dayOfWeek);
        // Date drops the part within the day. For 1900-02-28 23:59:59 that is 86,399 s, or
        // 863,990,000,000 ticks.
        EXPECT_EQ(back.Date().ticks, c.ticks - (c.ticks % DateTime::kTicksPerDay));
    }
}

TEST(DateTimeCivil, RejectsFieldsOutsideTheCalendar) {
    struct Case {
        int year, month, day, hour, minute, second;
        int64_t sub;
    };
    // 1900-02-29 is refused because a century year needs to divide by 400 to be leap. Hour 24 and
    // second 60 are refused too, so neither an end-of-day midnight nor a leap second can be
    // written.
    const std::vector<Case> cases = {
        {1900, 2, 29, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0},
        {0, 12, 31, 0, 0, 0, 0},   {10000, 1, 1, 0, 0, 0, 0}, {-5, 1, 1, 0, 0, 0, 0},
        {2024, 0, 1, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
        {2024, 1, 32, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, -1, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 10'000'000},
        {2024, 1, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                        << ":" << c.minute << ":" << c.second << "+" << c.sub);
        EXPECT_FALSE(
            DateTime::TryFromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second, c.sub));
    }
    engine::LogCapture log;
    // FromCivil cannot return nothing, so bad fields give the same ticks as 0001-01-01; the log
    // line is what tells them apart.
    EXPECT_EQ(DateTime::FromCivil(2023, 2, 29).ticks, 0);
    EXPECT_TRUE(log.HasContaining("invalid civil time"));
}

TEST(DateTimeArithmetic, StepsAcrossLeapDaysAndSaturatesAtTheEnds) {
    EXPECT_EQ(DateTime::FromCivil(2024, 2, 28).AddDays(1).Day(), 29);
    EXPECT_EQ(DateTime::FromCivil(2023, 2, 28).AddDays(1).Month(), 3);
    // 23:59:59 plus 1.5 s is half a second into the new year, and half a second is 5,000,000
    // ticks.
    EXPECT_EQ(DateTime::FromCivil(2024, 12, 31, 23, 59, 59).AddSeconds(1.5).ticks,
              DateTime::FromCivil(2025, 1, 1, 0, 0, 0, 5'000'000).ticks);
    EXPECT_EQ(DateTime::FromCivil(2024, 1, 1).AddTicks(-1).Year(), 2023);

    const DateTime last{DateTime::kMaxTicks, DateTimeKind::Utc};
    EXPECT_EQ(last.AddTicks(1).ticks, DateTime::kMaxTicks);
    // Forming this sum first would overflow int64_t, which is undefined, so the room left has to
    // be checked before adding.
    EXPECT_EQ(last.AddTicks(std::numeric_limits<int64_t>::max()).ticks, DateTime::kMaxTicks);
    // The largest int in days is about 1.86e21 ticks, far past what int64_t holds, so the product
    // needs a guard as well as the sum.
    EXPECT_EQ(last.AddDays(std::numeric_limits<int>::max()).ticks, DateTime::kMaxTicks);
    // Converting 1e300 or an infinity to an integer is undefined, so the range has to be settled
    // while the value is still a double.
    EXPECT_EQ(last.AddSeconds(1e300).ticks, DateTime::kMaxTicks);
    // Saturating changes the ticks but keeps the kind.
    EXPECT_EQ(last.AddSeconds(INFINITY).kind, DateTimeKind::Utc);
    const DateTime first{};
    EXPECT_EQ(first.AddTicks(std::numeric_limits<int64_t>::min()).ticks, 0);
    EXPECT_EQ(first.AddDays(std::numeric_limits<int>::min()).ticks, 0);
    EXPECT_EQ(first.AddSeconds(-INFINITY).ticks, 0);
    // NaN compares false with everything, so range checks alone do not catch it; it has to count
    // as adding nothing.
    EXPECT_EQ(DateTime::FromCivil(2024, 1, 1).AddSeconds(NAN).ticks,
              DateTime::FromCivil(2024, 1, 1).ticks);
}

TEST(DateTimeArithmetic, UnixMicrosecondsShareTheEpoch) {
    EXPECT_EQ(DateTime::FromUnixMicroseconds(0).ticks, DateTime::kUnixEpochTicks);
    EXPECT_EQ(DateTime::FromUnixMicroseconds(0).kind, DateTimeKind::Utc);
    // A microsecond is 10 ticks, so the sub-second part must be a multiple of 10 to survive the
    // trip: 1,234,560 ticks are 123,456 microseconds exactly.
    const DateTime t = DateTime::FromCivil(2026, 12, 23, 8, 0, 0, 1'234'560);
    EXPECT_EQ(DateTime::FromUnixMicroseconds(t.ToUnixMicroseconds()).ticks, t.ticks);
    // Ten ticks to the microsecond means that both int64_t limits would overflow if multiplied
    // first.
    EXPECT_EQ(DateTime::FromUnixMicroseconds(std::numeric_limits<int64_t>::max()).ticks,
              DateTime::kMaxTicks);
    EXPECT_EQ(DateTime::FromUnixMicroseconds(std::numeric_limits<int64_t>::min()).ticks, 0);
}

TEST(DateTimeZone, FixedOffsetsMoveTheWallClockAcrossMidnight) {
    // Offsets are minutes east of UTC: 330 is +05:30 and -420 is -07:00.
    const FixedOffsetZone india(330);
    const FixedOffsetZone arizona(-420);
    // 20:00 plus 5:30 is 01:30 the next day, and less 7:00 it is 13:00 the same day. The 7 odd
    // ticks show that nothing is rounded on the way.
    const DateTime utc = DateTime::FromCivil(2026, 12, 23, 20, 0, 0, 7, DateTimeKind::Utc);

    const DateTime inIndia = ToLocal(utc, india);
    EXPECT_EQ(inIndia.kind, DateTimeKind::Local);
    EXPECT_EQ(inIndia.ticks, DateTime::FromCivil(2026, 12, 24, 1, 30, 0, 7).ticks);
    const DateTime inArizona = ToLocal(utc, arizona);
    EXPECT_EQ(inArizona.ticks, DateTime::FromCivil(2026, 12, 23, 13, 0, 0, 7).ticks);

    const DateTime back = ToUniversal(inIndia, india);
    EXPECT_EQ(back.kind, DateTimeKind::Utc);
    EXPECT_EQ(back.ticks, utc.ticks);
    // Already in the asked-for kind: untouched.
    EXPECT_EQ(ToLocal(inIndia, arizona).ticks, inIndia.ticks);
    EXPECT_EQ(ToUniversal(utc, india).ticks, utc.ticks);

    // Unspecified counts as local on the way to UTC and as UTC on the way to local.
    const DateTime loose{utc.ticks, DateTimeKind::Unspecified};
    // The same ticks move in opposite directions: as Indian wall time they are 330 minutes ahead
    // of UTC, and as UTC they are 330 minutes behind the Indian clock.
    EXPECT_EQ(ToUniversal(loose, india).ticks, utc.ticks - 330 * kTicksPerMinute);
    EXPECT_EQ(ToLocal(loose, india).ticks, utc.ticks + 330 * kTicksPerMinute);

    // Conversions past either end of the calendar stop at the end.
    EXPECT_EQ(ToUniversal(DateTime{0, DateTimeKind::Local}, india).ticks, 0);
    // Stopping at the end loses the moment. Local tick 0 at +05:30 becomes UTC tick 0, which would
    // convert back to 05:30 and not to midnight.
    EXPECT_EQ(ToLocal(DateTime{DateTime::kMaxTicks, DateTimeKind::Utc}, india).ticks,
              DateTime::kMaxTicks);
}

TEST(DateTimeZone, AbsurdFixedOffsetsAreClampedWithAWarning) {
    engine::LogCapture log;
    const FixedOffsetZone zone(100'000);
    // 100,000 minutes is cut to 23:59, or 1439 minutes, which keeps the offset under a day.
    EXPECT_EQ(zone.OffsetTicksAtUtc(0), (23 * 60 + 59) * kTicksPerMinute);
    EXPECT_TRUE(log.HasContaining("clamped"));
}

TEST(DateTimeBinary, EncodesEachKindInTheTopBits) {
    const FixedOffsetZone zone(330);
    const int64_t ticks = 630874244961234567;  // 2000-02-29 12:34:56.1234567
    // Unspecified has zero in the top two bits, so its binary form is the plain tick count. Utc
    // adds 1 << 62: 4611686018427387904 + 630874244961234567 = 5242560263388622471.
    EXPECT_EQ(ToBinary(DateTime{ticks, DateTimeKind::Unspecified}, zone), ticks);
    EXPECT_EQ(ToBinary(DateTime{ticks, DateTimeKind::Utc}, zone), 5242560263388622471);
    // Local stores the UTC moment (five and a half hours earlier) with bit 63 set.
    EXPECT_EQ(ToBinary(DateTime{ticks, DateTimeKind::Local}, zone), -8592497989893541241);

    for (DateTimeKind kind : {DateTimeKind::Unspecified, DateTimeKind::Utc, DateTimeKind::Local}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Writing and reading use the same zone, which is what brings the local ticks back
        // unchanged.
        const auto back = FromBinary(ToBinary(DateTime{ticks, kind}, zone), zone);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->ticks, ticks);
        EXPECT_EQ(back->kind, kind);
    }
}

TEST(DateTimeBinary, LocalTimeKeepsItsMomentWhenReadInAnotherZone) {
    // 10:00 at +02:00 is stored as 08:00 UTC, and at -07:00 that moment reads as 01:00 on the same
    // day.
    const int64_t stored = ToBinary(Local(2026, 12, 23, 10), FixedOffsetZone(120));
    const auto read = FromBinary(stored, FixedOffsetZone(-420));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, DateTimeKind::Local);
    EXPECT_EQ(read->ticks, Local(2026, 12, 23, 1).ticks);
}

TEST(DateTimeBinary, LocalTimesAtTheCalendarEndsRoundTrip) {
    struct Case {
        int minutesEast;
        DateTime local;
    };
    const std::vector<Case> cases = {
        {60, Local(1, 1, 1, 0, 30)},  // its UTC moment is before 0001-01-01
        {840, Local(1, 1, 1)},
        {-60, Local(9999, 12, 31, 23, 30)},  // its UTC moment is after 9999-12-31
        {-720, DateTime{DateTime::kMaxTicks, DateTimeKind::Local}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutesEast);
        const FixedOffsetZone zone(c.minutesEast);
        const int64_t binary = ToBinary(c.local, zone);
        // A negative value means bit 63 is still set: a UTC moment outside the calendar must not
        // disturb the kind bits.
        EXPECT_LT(binary, 0);
        const auto back = FromBinary(binary, zone);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->ticks, c.local.ticks);
        EXPECT_EQ(back->kind, DateTimeKind::Local);
    }
    // 00:30 at +01:00 is 30 minutes before the calendar, or -18,000,000,000 ticks. Wrapped into
    // the low 62 bits that is 2^62 - 18,000,000,000, and setting bit 63 subtracts 2^63, which
    // leaves the number here.
    EXPECT_EQ(ToBinary(Local(1, 1, 1, 0, 30), FixedOffsetZone(60)), -4611686036427387904);
}

TEST(DateTimeBinary, KindThreeReadsAsLocal) {
    const int64_t utcTicks = DateTime::FromCivil(2026, 12, 23, 8).ticks;
    // Both top bits are set while the low 62 still hold UTC ticks, so 08:00 UTC has to read as
    // 10:00 at +02:00.
    const int64_t binary =
        static_cast<int64_t>(static_cast<uint64_t>(utcTicks) | (uint64_t{3} << 62));
    const auto read = FromBinary(binary, FixedOffsetZone(120));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, DateTimeKind::Local);
    EXPECT_EQ(read->ticks, Local(2026, 12, 23, 10).ticks);
}

TEST(DateTimeBinary, ValuesOutsideTheCalendarDecodeToNothing) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t utcBit = int64_t{1} << 62;
    struct Case {
        const char* name;
        int64_t binary;
        int minutesEast;
    };
    // Unspecified and Utc rows hold ticks past the maximum. Local rows fail once the reader's
    // offset is applied: INT64_MIN is UTC tick 0, and one minute west of that is before the
    // calendar. Minus one has every bit set, which is kind 3 with a wrapped tick of -1. The last
    // row is readable at +01:00, but at UTC nothing lifts its -18,000,000,000 ticks back above
    // zero.
    const std::vector<Case> cases = {
        // Local, UTC tick 5: seven hours west of that is before the calendar.
        {"INT64_MIN+5 west of UTC", kMin + 5, -420},
        {"unspecified past max", DateTime::kMaxTicks + 1, 0},
        {"unspecified all 62 bits", (int64_t{1} << 62) - 1, 0},
        {"utc past max", utcBit | (DateTime::kMaxTicks + 1), 0},
        {"INT64_MAX", kMax, 0},
        {"local two days past max", kLocalKindBits | (DateTime::kMaxTicks + 2 * 864000000000), 840},
        {"local just past max", kLocalKindBits | DateTime::kMaxTicks, 60},
        {"minus one west of UTC", -1, -60},
        {"INT64_MIN west of UTC", kMin, -1},
        {"local wrapped but read at UTC", ToBinary(Local(1, 1, 1, 0, 30), FixedOffsetZone(60)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FromBinary(c.binary, FixedOffsetZone(c.minutesEast)).has_value());
    }
}

TEST(DateTimeText, FormatsSevenFractionDigitsAndTheOffset) {
    // A single tick past the second, so the fraction needs its six leading zeros.
    const int64_t ticks = DateTime::FromCivil(2026, 3, 4, 5, 6, 7, 1).ticks;
    struct Case {
        DateTimeKind kind;
        int minutesEast;
        const char* text;
    };
    // At -30 minutes the hour part is zero and carries no sign, so the minus has to come from the
    // whole offset. The last two rows give a zone of +05:30 that must not appear in the text.
    const std::vector<Case> cases = {
        {DateTimeKind::Local, 330, "2026-03-04T05:06:07.0000001+05:30"},
        {DateTimeKind::Local, -420, "2026-03-04T05:06:07.0000001-07:00"},
        {DateTimeKind::Local, -30, "2026-03-04T05:06:07.0000001-00:30"},
        {DateTimeKind::Local, 0, "2026-03-04T05:06:07.0000001+00:00"},
        {DateTimeKind::Utc, 330, "2026-03-04T05:06:07.0000001Z"},
        {DateTimeKind::Unspecified, 330, "2026-03-04T05:06:07.0000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatRoundTrip(DateTime{ticks, c.kind}, FixedOffsetZone(c.minutesEast)), c.text);
    }
    // The year is padded to four digits.
    EXPECT_EQ(FormatRoundTrip(DateTime{}, FixedOffsetZone(0)), "0001-01-01T00:00:00.0000000");
}

TEST(DateTimeText, RoundTripsToTheTickInZonesEitherSideOfUtc) {
    // No Utc time is listed, because text ending in Z reads back as local and the kind would
    // differ. 00:30 on the first day at +05:30 and the last tick at -07:00 have UTC moments
    // outside the calendar, yet must round-trip, so parsing cannot clamp to UTC halfway.
    const std::vector<DateTime> times = {
        Local(2026, 12, 23, 10, 0, 0, 1234567), Local(2024, 2, 29, 23, 59, 59, 9999999),
        Local(1, 1, 1, 0, 30), Local(9999, 12, 31, 23, 59, 59, 9999999),
        DateTime::FromCivil(2026, 12, 23, 10, 0, 0, 42, DateTimeKind::Unspecified)};
    for (int minutesEast : {330, -420}) {
        const FixedOffsetZone zone(minutesEast);
        for (const DateTime& time : times) {
            const std::string text = FormatRoundTrip(time, zone);
            SCOPED_TRACE(text);
            const auto back = ParseRoundTrip(text, zone);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->ticks, time.ticks);
            EXPECT_EQ(back->kind, time.kind);
        }
    }
}

TEST(DateTimeText, OffsetAndZuluTextBecomeLocalTimeInTheReadersZone) {
    const FixedOffsetZone zone(120);
    const auto zulu = ParseRoundTrip("2026-12-23T08:00:00.0000000Z", zone);
    ASSERT_TRUE(zulu.has_value());
    EXPECT_EQ(zulu->kind, DateTimeKind::Local);
    EXPECT_EQ(zulu->ticks, Local(2026, 12, 23, 10).ticks);

    // 10:00 at -07:00 is 17:00 UTC, which is 19:00 for a reader at +02:00.
    const auto foreign = ParseRoundTrip("2026-12-23T10:00:00.0000000-07:00", zone);
    ASSERT_TRUE(foreign.has_value());
    EXPECT_EQ(foreign->kind, DateTimeKind::Local);
    EXPECT_EQ(foreign->ticks, Local(2026, 12, 23, 19).ticks);
}

TEST(DateTimeText, RejectsMalformedText) {
    // The form is fixed: 27 characters up to the seventh fraction digit, then nothing, a Z, or a
    // signed hh:mm. Signs and spaces stand where digits belong because common number parsers such
    // as strtol accept them. The row with a null byte is built with its length of 29; without it
    // the string would end at the null and leave 27 well-formed characters.
    const std::vector<std::string> texts = {
        "",
        "2026-12-23",
        "2026-12-23T10:00:00Z",
        "2026-12-23T10:00:00.000000Z",
        "2026-12-23T10:00:00.00000000Z",
        "2026-12-23 10:00:00.0000000",
        "2026/12/23T10:00:00.0000000",
        "2026-12-23t10:00:00.0000000",
        "2026-12-23T10:00:00,0000000",
        " 2026-12-23T10:00:00.0000000",
        "2026-12-23T10:00:00.0000000 ",
        "2026-12-23T10:00:00.0000000z",
        "2026-12-23T10:00:00.0000000ZZ",
        "2026-12-23T10:00:00.0000000+05:30Z",
        "2026-12-23T10:00:00.0000000+0530",
        "2026-12-23T10:00:00.0000000+05",
        "2026-12-23T10:00:00.0000000+24:00",
        "2026-12-23T10:00:00.0000000+05:60",
        "2026-12-23T10:00:00.0000000+-5:30",
        "2026-12-23T10:00:00.00000-1",
        "2026-02-30T10:00:00.0000000",
        "2026-13-01T10:00:00.0000000",
        "2026-12-23T24:00:00.0000000",
        "2026-12-23T10:60:00.0000000",
        "2026-12-23T10:00:60.0000000",
        "0000-12-31T10:00:00.0000000",
        "-026-12-23T10:00:00.0000000",
        "+2026-12-23T10:00:00.0000000",
        std::string("2026-12-23T10:00:00.0000000\0Z", 29),
        // Well formed, but the local time in the reader's zone is before the calendar.
        "0001-01-01T00:00:00.0000000Z",
        "9999-12-31T23:00:00.0000000-08:00",
    };
    // At -07:00 midnight UTC on the first day falls at 17:00 the day before the calendar. 23:00 at
    // -08:00 on the last day is 07:00 UTC the next day, or midnight here, one tick past the
    // maximum.
    const FixedOffsetZone zone(-420);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseRoundTrip(text, zone).has_value());
    }
}

// The machine's zone is unknown, so only properties that hold in every zone are checked.
// Midday in mid-month stays clear of every daylight-saving switch.
TEST(DateTimeSystemZone, RoundTripsWhateverTheDevicesZone) {
    const engine::TimeZone& zone = engine::TimeZone::System();
    // January and July lie on either side of daylight saving where a zone has it, so both offsets
    // get used. 1950 is before the Unix epoch and June 2038 is past the range of a 32-bit time_t.
    for (const DateTime& time : {Local(2026, 1, 15, 12, 0, 0, 1), Local(2026, 7, 15, 12, 30),
                                 Local(1999, 12, 31, 11, 59, 59, 9999999), Local(2038, 6, 15, 12),
                                 Local(1950, 3, 15, 12)}) {
        const std::string text = FormatRoundTrip(time, zone);
        SCOPED_TRACE(text);
        const auto fromText = ParseRoundTrip(text, zone);
        ASSERT_TRUE(fromText.has_value());
        EXPECT_EQ(fromText->ticks, time.ticks);
        const auto fromBinary = FromBinary(ToBinary(time, zone), zone);
        ASSERT_TRUE(fromBinary.has_value());
        EXPECT_EQ(fromBinary->ticks, time.ticks);
        EXPECT_EQ(fromBinary->kind, DateTimeKind::Local);
        const DateTime utc = ToUniversal(time, zone);
        EXPECT_EQ(ToLocal(utc, zone).ticks, time.ticks);
        // The offset can be looked up from wall time or from UTC. Both must agree on one moment,
        // or the two conversions would not undo each other.
        EXPECT_EQ(zone.OffsetTicksAtLocal(time.ticks), zone.OffsetTicksAtUtc(utc.ticks));
    }
}

TEST(DateTimeSystemZone, CopesWithTheCalendarEnds) {
    const engine::TimeZone& zone = engine::TimeZone::System();
    for (int64_t ticks : {int64_t{0}, DateTime::kMaxTicks}) {
        const int64_t offset = zone.OffsetTicksAtUtc(ticks);
        // The true offset depends on the machine, so only its size is checked: less than a day
        // either way, even at the first and last tick.
        EXPECT_LT(std::abs(offset), DateTime::kTicksPerDay);
        EXPECT_LT(std::abs(zone.OffsetTicksAtLocal(ticks)), DateTime::kTicksPerDay);
    }
}

TEST(DateTimeClock, ManualClockMovesOnlyWhenTold) {
    engine::ManualWallClock clock(DateTime::FromCivil(2026, 12, 23, 8, 0, 0, 0, DateTimeKind::Utc));
    const FixedOffsetZone zone(330);
    // Holds pointers to the clock and the zone, so both must outlive it.
    const engine::LocalTime now{&clock, &zone};

    EXPECT_EQ(now.UtcNow().kind, DateTimeKind::Utc);
    EXPECT_EQ(now.UtcNow().ticks, DateTime::FromCivil(2026, 12, 23, 8).ticks);
    EXPECT_EQ(now.Now().kind, DateTimeKind::Local);
    EXPECT_EQ(now.Now().ticks, DateTime::FromCivil(2026, 12, 23, 13, 30).ticks);

    // 13:30 plus 16 hours and 0.25 s is 05:30:00.25 the next day, and 0.25 s is 2,500,000 ticks.
    // The clock is read on each call, so now sees the move without being rebuilt.
    clock.Advance(16 * 3600 + 0.25);
    EXPECT_EQ(now.Now().ticks, DateTime::FromCivil(2026, 12, 24, 5, 30, 0, 2'500'000).ticks);
    // A step far below the start of the calendar stops at tick 0.
    clock.Advance(-1e300);
    EXPECT_EQ(clock.UtcNowTicks(), 0);
}

TEST(DateTimeClock, SystemClockIsAfterThisCodeWasWritten) {
    // With no clock or zone given, the machine's own time is read, so this test needs a machine
    // whose clock is set past the start of 2026.
    const engine::LocalTime now{};
    EXPECT_GT(now.UtcNow().ticks, DateTime::FromCivil(2026, 1, 1).ticks);
    EXPECT_EQ(now.Now().kind, DateTimeKind::Local);
}

}  // namespace
