#pragma once
// Calendar date-times as the game stores them (100 ns ticks since 0001-01-01, proleptic
// Gregorian, plus a kind), time zones, the packed binary and round-trip text forms, and an
// injectable wall clock so that anything depending on "now" can be tested.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind : int { Unspecified = 0, Utc = 1, Local = 2 };

struct DateTime {
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
    // 9999-12-31 23:59:59.9999999, the last representable instant.
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
    // 1970-01-01 00:00:00, where system_clock and time_t count from.
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    // Fields out of range (month 13, 30 February, year 0, ...) give nullopt.
    static std::optional<DateTime> TryFromCivil(int year, int month, int day, int hour = 0,
                                                int minute = 0, int second = 0,
                                                int64_t subSecondTicks = 0,
                                                DateTimeKind kind = DateTimeKind::Unspecified);
    // For dates written in code: invalid fields log an error and give 0001-01-01 00:00.
    static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int64_t subSecondTicks = 0,
                              DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime FromUnixMicroseconds(int64_t micros, DateTimeKind kind = DateTimeKind::Utc);
    int64_t ToUnixMicroseconds() const;

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int64_t SubSecondTicks() const;
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const;
    // Midnight of the same day, same kind.
    DateTime Date() const;

    // Results are clamped to 0 ... kMaxTicks: a date-time never leaves the calendar.
    DateTime AddTicks(int64_t delta) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddDays(int days) const;

    // Ordering and equality look at the ticks only, whatever the kind.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
        return a.ticks <=> b.ticks;
    }
};

// Maps UTC moments to local wall-clock time. Offsets are local minus UTC, in ticks.
class TimeZone {
  public:
    virtual ~TimeZone() = default;
    virtual int64_t OffsetTicksAtUtc(int64_t utcTicks) const = 0;
    // The offset in force at a local wall-clock time. Times in a gap or an overlap resolve the
    // way the C library's mktime does with tm_isdst = -1.
    virtual int64_t OffsetTicksAtLocal(int64_t localTicks) const = 0;

    // The device's zone, through localtime_r and mktime.
    static const TimeZone& System();
};

// A zone that never changes offset; minutes east of UTC, clamped to +-23:59.
class FixedOffsetZone : public TimeZone {
  public:
    explicit FixedOffsetZone(int minutesEast);
    int64_t OffsetTicksAtUtc(int64_t) const override { return offsetTicks_; }
    int64_t OffsetTicksAtLocal(int64_t) const override { return offsetTicks_; }

  private:
    int64_t offsetTicks_;
};

// Unspecified is taken as local here, as the stored data does.
DateTime ToUniversal(DateTime time, const TimeZone& zone);
// Unspecified is taken as UTC here.
DateTime ToLocal(DateTime time, const TimeZone& zone);

// The packed 64-bit form: kind in bits 62-63, ticks in bits 0-61; a local time stores its UTC
// moment so that it survives a change of zone.
int64_t ToBinary(DateTime time, const TimeZone& zone);
// nullopt when the value does not decode to a date-time inside the calendar.
std::optional<DateTime> FromBinary(int64_t binary, const TimeZone& zone);

// yyyy-MM-ddTHH:mm:ss.fffffff, then +hh:mm / -hh:mm for local, Z for UTC, nothing otherwise.
std::string FormatRoundTrip(DateTime time, const TimeZone& zone);
// Accepts exactly the shapes FormatRoundTrip writes. Text carrying an offset or Z comes back
// as a Local time in `zone`; text without one comes back Unspecified.
std::optional<DateTime> ParseRoundTrip(std::string_view text, const TimeZone& zone);

// Where "now" comes from; injected so that time-dependent code is testable without sleeping.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual int64_t UtcNowTicks() const = 0;

    static const WallClock& System();
};

// A clock that only moves when told to.
class ManualWallClock : public WallClock {
  public:
    ManualWallClock() = default;
    explicit ManualWallClock(DateTime utc) { Set(utc); }
    int64_t UtcNowTicks() const override { return ticks_; }
    // A Local or Unspecified time is stored as given: the caller means it as UTC.
    void Set(DateTime utc);
    void Advance(double seconds);

  private:
    int64_t ticks_ = DateTime::kUnixEpochTicks;
};

// What the game holds to ask for the local date-time now. Null members mean the system ones.
struct LocalTime {
    const WallClock* clock = nullptr;
    const TimeZone* zone = nullptr;

    DateTime Now() const;     // kind Local
    DateTime UtcNow() const;  // kind Utc
};

}  // namespace engine
