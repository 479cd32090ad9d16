/*
 * Calendar arithmetic on 64-bit tick counts since 0001-01-01, with conversion between UTC and
 * local time and to binary and text forms. Civil fields are derived from the ticks on demand.
 * Zones and clocks are passed in through interfaces, with system-backed ones as the default, and
 * whatever they return is clamped before use. Arithmetic saturates at the ends of the calendar,
 * while parsing and decoding return nothing for values outside it. An Unspecified time has no
 * fixed meaning: ToUniversal reads it as local, ToLocal as UTC.
 */
#include "engine/platform/DateTime.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace chr = std::chrono;

// The ticks of a local time sit in the low 62 bits of the binary form.
constexpr uint64_t kBinaryTicksMask = (uint64_t{1} << 62) - 1;
// One past the largest 62-bit value. Adding it wraps a negative tick count into the top of that
// range, and subtracting it undoes this.
constexpr int64_t kBinaryTicksCeiling = int64_t{1} << 62;
constexpr int kBinaryKindShift = 62;

// Days from 0001-01-01 to 1970-01-01, which is where sys_days counts from.
constexpr int64_t kUnixEpochDays = DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;

// Rounds towards negative infinity, where plain division rounds towards zero. FloorDiv(-7, 10) is
// -1: the quotient 0 is lowered because there is a remainder and the signs differ.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t ClampTicks(int64_t ticks) {
    return std::clamp<int64_t>(ticks, 0, DateTime::kMaxTicks);
}

// No real zone is a day away from UTC; clamping lets every sum below stay far from overflow
// even when a zone implementation returns nonsense.
int64_t SaneOffset(int64_t offset) {
    return std::clamp(offset, -DateTime::kTicksPerDay, DateTime::kTicksPerDay);
}

bool InCalendar(int64_t ticks) {
    return ticks >= 0 && ticks <= DateTime::kMaxTicks;
}

// Ticks outside the calendar are only ever a day or so away (a local time near either end
// moved by an offset), so this stays well inside the range chrono and time_t handle.
int64_t NearCalendar(int64_t ticks) {
    return std::clamp(ticks, -2 * DateTime::kTicksPerDay,
                      DateTime::kMaxTicks + 2 * DateTime::kTicksPerDay);
}

// Flooring matters for ticks just below zero: they belong to the day before 0001-01-01, not to
// that day itself.
chr::year_month_day CivilDate(int64_t ticks) {
    const int64_t dayIndex = FloorDiv(NearCalendar(ticks), DateTime::kTicksPerDay);
    return chr::year_month_day{chr::sys_days{chr::days{dayIndex - kUnixEpochDays}}};
}

// Never negative: one tick before midnight on the first day gives the last tick of the previous
// day.
int64_t TicksOfDay(int64_t ticks) {
    const int64_t t = NearCalendar(ticks);
    return t - FloorDiv(t, DateTime::kTicksPerDay) * DateTime::kTicksPerDay;
}

// Whole seconds since 1970 for the C library; the fraction is irrelevant to zone offsets.
std::time_t ToTimeT(int64_t ticks) {
    return static_cast<std::time_t>(
        FloorDiv(NearCalendar(ticks) - DateTime::kUnixEpochTicks, DateTime::kTicksPerSecond));
}

// The operating system's zone, asked through the C library, which works in whole seconds.
class SystemZone : public TimeZone {
  public:
    int64_t OffsetTicksAtUtc(int64_t utcTicks) const override {
        const std::time_t t = ToTimeT(utcTicks);
        std::tm local{};
        // A time the C library cannot convert is treated as having no offset, so it reads as UTC.
        if (localtime_r(&t, &local) == nullptr) return 0;
        return SaneOffset(static_cast<int64_t>(local.tm_gmtoff) * DateTime::kTicksPerSecond);
    }

    int64_t OffsetTicksAtLocal(int64_t localTicks) const override {
        // Ticks are clamped first because the field getters and mktime must get a date near the
        // calendar.
        const DateTime local{NearCalendar(localTicks)};
        std::tm fields{};
        fields.tm_year = local.Year() - 1900;
        fields.tm_mon = local.Month() - 1;
        fields.tm_mday = local.Day();
        fields.tm_hour = local.Hour();
        fields.tm_min = local.Minute();
        fields.tm_sec = local.Second();
        // A negative value asks mktime to work out by itself whether daylight saving applies.
        fields.tm_isdst = -1;
        errno = 0;
        const std::time_t utc = std::mktime(&fields);
        // A result of -1 is also the valid moment one second before 1970, so only errno, reset
        // just before the call, tells failure apart. The fallback treats the local ticks as UTC,
        // which can miss a zone change that lies within one offset of this time.
        if (utc == static_cast<std::time_t>(-1) && errno != 0) {
            return OffsetTicksAtUtc(localTicks);
        }
        // The offset mktime applied, not tm_gmtoff: in a gap those differ, and only this one
        // maps the given wall-clock time to the moment mktime chose.
        const int64_t localSeconds = static_cast<int64_t>(ToTimeT(local.ticks));
        // Noon on 1970-01-01 in a zone two hours east gives 43200 local seconds and 36000 from
        // mktime, so the offset is 7200 seconds.
        const int64_t offsetSeconds = localSeconds - static_cast<int64_t>(utc);
        return SaneOffset(offsetSeconds * DateTime::kTicksPerSecond);
    }
};

class SystemWallClock : public WallClock {
  public:
    int64_t UtcNowTicks() const override {
        using Ticks = chr::duration<int64_t, std::ratio<1, DateTime::kTicksPerSecond>>;
        const auto sinceEpoch =
            chr::duration_cast<Ticks>(chr::system_clock::now().time_since_epoch());
        // Clamped because a badly set system clock must not produce a time outside the calendar.
        return ClampTicks(DateTime::kUnixEpochTicks + sinceEpoch.count());
    }
};

// An enum can hold a number that names no kind; such values become Unspecified. Without a default
// case, the compiler can warn when a kind is added.
DateTimeKind SaneKind(DateTimeKind kind) {
    switch (kind) {
        case DateTimeKind::Utc:
        case DateTimeKind::Local:
            return kind;
        case DateTimeKind::Unspecified:
            break;
    }
    return DateTimeKind::Unspecified;
}

// Accepts digits alone, with no sign or spaces, and leaves out untouched on failure. Callers here
// ask for at most seven digits, so the sum cannot overflow.
bool ParseDigits(std::string_view text, size_t pos, size_t count, int64_t& out) {
    if (pos + count > text.size()) return false;
    int64_t value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// The wall-clock time `zone` shows at `utcTicks`, if that is inside the calendar.
std::optional<DateTime> LocalAtUtc(int64_t utcTicks, const TimeZone& zone) {
    const int64_t local = utcTicks + SaneOffset(zone.OffsetTicksAtUtc(utcTicks));
    if (!InCalendar(local)) return std::nullopt;
    return DateTime{local, DateTimeKind::Local};
}

}  // namespace

std::optional<DateTime> DateTime::TryFromCivil(int year, int month, int day, int hour, int minute,
                                               int second, int64_t subSecondTicks,
                                               DateTimeKind kind) {
    // Coarse limits come first so that the chrono types below get values they can hold. Whether
    // the day exists in that month is settled by date.ok(), which refuses 30 February.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    // A leap second written as 60 is refused.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    if (subSecondTicks < 0 || subSecondTicks >= kTicksPerSecond) return std::nullopt;
    const chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                   chr::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    const int64_t days = chr::sys_days{date}.time_since_epoch().count() + kUnixEpochDays;
    const int64_t ticks = days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
                          second * kTicksPerSecond + subSecondTicks;
    return DateTime{ticks, SaneKind(kind)};
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                             int64_t subSecondTicks, DateTimeKind kind) {
    if (auto time = TryFromCivil(year, month, day, hour, minute, second, subSecondTicks, kind)) {
        return *time;
    }
    char text[96];
    std::snprintf(text, sizeof text, "DateTime: invalid civil time %d-%d-%d %d:%d:%d +%lld ticks",
                  year, month, day, hour, minute, second, static_cast<long long>(subSecondTicks));
    Log::Error(text);
    // Bad input yields the first moment of the calendar with the requested kind, so callers that
    // need to notice failure should use TryFromCivil.
    return DateTime{0, SaneKind(kind)};
}

DateTime DateTime::FromUnixMicroseconds(int64_t micros, DateTimeKind kind) {
    // Beyond the calendar either way; the clamp below keeps the multiplication from overflowing.
    constexpr int64_t kLimit = kMaxTicks / 10;
    // One microsecond is ten ticks, and the limit is applied before multiplying.
    const int64_t sinceEpoch = std::clamp(micros, -kLimit, kLimit) * 10;
    return DateTime{ClampTicks(kUnixEpochTicks + sinceEpoch), SaneKind(kind)};
}

int64_t DateTime::ToUnixMicroseconds() const {
    // Rounds down, so one tick before 1970 is -1 microsecond rather than 0.
    return FloorDiv(ticks - kUnixEpochTicks, 10);
}

int DateTime::Year() const {
    return static_cast<int>(CivilDate(ticks).year());
}
int DateTime::Month() const {
    return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).month()));
}
int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).day()));
}
int DateTime::Hour() const {
    return static_cast<int>(TicksOfDay(ticks) / kTicksPerHour);
}
int DateTime::Minute() const {
    return static_cast<int>(TicksOfDay(ticks) / kTicksPerMinute % 60);
}
int DateTime::Second() const {
    return static_cast<int>(TicksOfDay(ticks) / kTicksPerSecond % 60);
}
int64_t DateTime::SubSecondTicks() const {
    return TicksOfDay(ticks) % kTicksPerSecond;
}

// Counts from Sunday as 0 to Saturday as 6; 1970-01-01, a Thursday, gives 4.
int DateTime::DayOfWeek() const {
    return static_cast<int>(chr::weekday{chr::sys_days{CivilDate(ticks)}}.c_encoding());
}

// Midnight at the start of the same day, with the kind kept.
DateTime DateTime::Date() const {
    return DateTime{ticks - TicksOfDay(ticks), kind};
}

DateTime DateTime::AddTicks(int64_t delta) const {
    const int64_t from = ClampTicks(ticks);
    // Compares against the room left instead of adding first, so even the extreme values of delta
    // cannot overflow.
    if (delta > kMaxTicks - from) return DateTime{kMaxTicks, kind};
    if (delta < -from) return DateTime{0, kind};
    return DateTime{from + delta, kind};
}

DateTime DateTime::AddSeconds(double seconds) const {
    // NaN would pass both range checks and reach llround, whose result is then unspecified.
    if (std::isnan(seconds)) return *this;
    const double delta = seconds * static_cast<double>(kTicksPerSecond);
    // Anything past the calendar's length saturates; this also keeps llround in range.
    constexpr double kSpan = static_cast<double>(kMaxTicks) + 1.0;
    // Infinities end here as well. From any starting point, a shift of the calendar's full length
    // lands on its end.
    if (delta >= kSpan) return AddTicks(kMaxTicks);
    if (delta <= -kSpan) return AddTicks(-kMaxTicks);
    // Rounds to the nearest tick: 0.25 seconds becomes 2,500,000 ticks.
    return AddTicks(std::llround(delta));
}

DateTime DateTime::AddDays(int days) const {
    constexpr int64_t kCalendarDays = kMaxTicks / kTicksPerDay + 1;
    // Clamped before multiplying, because the tick count of a very large day number would not fit
    // in 64 bits. The limit still reaches from one end of the calendar to the other.
    const int64_t clamped = std::clamp<int64_t>(days, -kCalendarDays, kCalendarDays);
    return AddTicks(clamped * kTicksPerDay);
}

const TimeZone& TimeZone::System() {
    // Built on first use and shared by all callers, which get a reference that stays valid until
    // the program's static objects are destroyed.
    static const SystemZone zone;
    return zone;
}

FixedOffsetZone::FixedOffsetZone(int minutesEast) {
    // Just under a day, which keeps the hours at two digits and within the 23 that ParseRoundTrip
    // accepts. An offset of 1500 minutes becomes 1439, with a warning.
    constexpr int kMaxMinutes = 23 * 60 + 59;
    const int clamped = std::clamp(minutesEast, -kMaxMinutes, kMaxMinutes);
    if (clamped != minutesEast) {
        Log::Warning("FixedOffsetZone: offset of " + std::to_string(minutesEast) +
                     " minutes clamped to " + std::to_string(clamped));
    }
    offsetTicks_ = int64_t{clamped} * DateTime::kTicksPerMinute;
}

DateTime ToUniversal(DateTime time, const TimeZone& zone) {
    const int64_t ticks = ClampTicks(time.ticks);
    if (time.kind == DateTimeKind::Utc) return DateTime{ticks, DateTimeKind::Utc};
    // The offset is looked up by wall-clock time here, since the UTC moment is not known yet. With
    // an offset of two hours, 12:00 becomes 10:00.
    const int64_t offset = SaneOffset(zone.OffsetTicksAtLocal(ticks));
    return DateTime{ClampTicks(ticks - offset), DateTimeKind::Utc};
}

DateTime ToLocal(DateTime time, const TimeZone& zone) {
    const int64_t ticks = ClampTicks(time.ticks);
    // A time already marked Local is returned as it stands, even if it was made in a zone other
    // than the one passed in.
    if (time.kind == DateTimeKind::Local) return DateTime{ticks, DateTimeKind::Local};
    const int64_t offset = SaneOffset(zone.OffsetTicksAtUtc(ticks));
    return DateTime{ClampTicks(ticks + offset), DateTimeKind::Local};
}

// The top two bits hold the kind: 0 for Unspecified, 1 for Utc, 2 for Local. A Local time is
// stored as its UTC moment, so reading it in another zone gives that zone's wall-clock time. Its
// high bit is set, which makes the result negative.
int64_t ToBinary(DateTime time, const TimeZone& zone) {
    int64_t ticks = time.ticks;
    if (!InCalendar(ticks)) {
        Log::Warning("ToBinary: ticks " + std::to_string(ticks) + " outside the calendar, clamped");
        ticks = ClampTicks(ticks);
    }
    switch (time.kind) {
        case DateTimeKind::Local: {
            int64_t utc = ticks - SaneOffset(zone.OffsetTicksAtLocal(ticks));
            // A local time just after 0001-01-01 in a zone east of UTC has its UTC moment before
            // the calendar starts; it wraps into the top of the 62-bit range.
            if (utc < 0) utc += kBinaryTicksCeiling;
            return static_cast<int64_t>(static_cast<uint64_t>(utc) |
                                        (uint64_t{2} << kBinaryKindShift));
        }
        case DateTimeKind::Utc:
            return static_cast<int64_t>(static_cast<uint64_t>(ticks) |
                                        (uint64_t{1} << kBinaryKindShift));
        case DateTimeKind::Unspecified:
            break;
    }
    return ticks;
}

std::optional<DateTime> FromBinary(int64_t binary, const TimeZone& zone) {
    const uint64_t bits = static_cast<uint64_t>(binary);
    const uint64_t kindBits = bits >> kBinaryKindShift;
    int64_t ticks = static_cast<int64_t>(bits & kBinaryTicksMask);
    // Both 2 and 3 in the kind bits are read as Local, although ToBinary writes only 2.
    if (kindBits >= 2) {
        // Undoes the wrap in ToBinary. Year 9999 ends near 3.16e18 ticks and the range ends near
        // 4.61e18, so a wrapped value cannot be mistaken for a real late date.
        if (ticks > kBinaryTicksCeiling - DateTime::kTicksPerDay) ticks -= kBinaryTicksCeiling;
        // A UTC moment more than a day outside the calendar cannot be a local time inside it.
        if (ticks > DateTime::kMaxTicks + DateTime::kTicksPerDay) return std::nullopt;
        return LocalAtUtc(ticks, zone);
    }
    if (ticks > DateTime::kMaxTicks) return std::nullopt;
    return DateTime{ticks, kindBits == 1 ? DateTimeKind::Utc : DateTimeKind::Unspecified};
}

std::string FormatRoundTrip(DateTime time, const TimeZone& zone) {
    // Clamping keeps the year at four digits, so the body is always 27 characters. The suffix is
    // then written at that position and fits in the buffer.
    const DateTime t{ClampTicks(time.ticks), time.kind};
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", t.Year(),
                               t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second(),
                               static_cast<long long>(t.SubSecondTicks()));
    // The suffix carries the kind: Z for Utc, a signed offset for Local, nothing for Unspecified.
    if (t.kind == DateTimeKind::Utc) {
        std::snprintf(text + length, sizeof text - length, "Z");
    } else if (t.kind == DateTimeKind::Local) {
        const int64_t offset = SaneOffset(zone.OffsetTicksAtLocal(t.ticks));
        // The sign is printed separately, so the minutes are taken from the absolute value: an
        // offset of -330 minutes prints as -05:30.
        const int64_t minutes = (offset < 0 ? -offset : offset) / DateTime::kTicksPerMinute;
        std::snprintf(text + length, sizeof text - length, "%c%02d:%02d", offset < 0 ? '-' : '+',
                      static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    }
    return text;
}

// Strict about layout: the separators must be in their places and exactly seven fraction digits
// are needed. Text with Z or an offset comes back as Local time in the given zone, not as Utc, so
// the kind of a formatted Utc time is not kept.
std::optional<DateTime> ParseRoundTrip(std::string_view text, const TimeZone& zone) {
    constexpr size_t kBodyLength = 27;  // yyyy-MM-ddTHH:mm:ss.fffffff
    // The fixed positions indexed below all lie within this length.
    if (text.size() < kBodyLength) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.') {
        return std::nullopt;
    }
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    if (!ParseDigits(text, 0, 4, year) || !ParseDigits(text, 5, 2, month) ||
        !ParseDigits(text, 8, 2, day) || !ParseDigits(text, 11, 2, hour) ||
        !ParseDigits(text, 14, 2, minute) || !ParseDigits(text, 17, 2, second) ||
        !ParseDigits(text, 20, 7, fraction)) {
        return std::nullopt;
    }
    const auto wall = DateTime::TryFromCivil(
        static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
        static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), fraction);
    if (!wall) return std::nullopt;

    const std::string_view suffix = text.substr(kBodyLength);
    if (suffix.empty()) return wall;
    if (suffix == "Z") return LocalAtUtc(wall->ticks, zone);

    int64_t offsetHours = 0, offsetMinutes = 0;
    if (suffix.size() != 6 || (suffix[0] != '+' && suffix[0] != '-') || suffix[3] != ':' ||
        !ParseDigits(suffix, 1, 2, offsetHours) || !ParseDigits(suffix, 4, 2, offsetMinutes) ||
        offsetHours > 23 || offsetMinutes > 59) {
        return std::nullopt;
    }
    int64_t offset =
        offsetHours * DateTime::kTicksPerHour + offsetMinutes * DateTime::kTicksPerMinute;
    if (suffix[0] == '-') offset = -offset;
    // Subtracting the offset gives the UTC moment: 12:00 with +02:00 is 10:00 UTC, which a zone
    // one hour east shows as 11:00.
    return LocalAtUtc(wall->ticks - offset, zone);
}

const WallClock& WallClock::System() {
    static const SystemWallClock clock;
    return clock;
}

// Takes the ticks as UTC whatever the kind says, so convert a local time first.
void ManualWallClock::Set(DateTime utc) {
    ticks_ = ClampTicks(utc.ticks);
}

void ManualWallClock::Advance(double seconds) {
    // Goes through AddSeconds, so negative values turn the clock back, the calendar's ends hold,
    // and NaN leaves it unchanged.
    ticks_ = DateTime{ticks_, DateTimeKind::Utc}.AddSeconds(seconds).ticks;
}

DateTime LocalTime::UtcNow() const {
    // A null clock means the system's. The result is clamped because a supplied clock may return
    // any number.
    const WallClock& source = clock != nullptr ? *clock : WallClock::System();
    return DateTime{ClampTicks(source.UtcNowTicks()), DateTimeKind::Utc};
}

DateTime LocalTime::Now() const {
    // UtcNow is marked Utc, so ToLocal always applies the offset; a null zone means the system's.
    return ToLocal(UtcNow(), zone != nullptr ? *zone : TimeZone::System());
}

}  // namespace engine
