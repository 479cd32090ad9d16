/*
 * Holds the player's progress, lamps and daily-calendar state in memory and writes changes through
 * to the preference store. Load reads today's date first, because the calendar step compares it
 * with the stored claim and advance dates, and opens the first screen last, when the stored values
 * are in place. The level and calendar setters apply their own bounds, so changes should go
 * through them. Date-times are stored as JsonDateTime text, and unreadable ones give the caller's
 * default.
 */
#include "data/DynamicDataControl.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/JsonDateTime.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

DynamicDataControl* DynamicDataControl::Ins = nullptr;

namespace {
constexpr int kFirstRunLamps = 50;
constexpr int kCalendarDays = 7;

// Beside the days of the month of earlier builds ("DayClaimDaily", "DayAdvanceDaily"), the whole
// dates of the last claim and the last advance: a month later the day of the month comes back.
constexpr const char* kDateClaimDaily = "DateClaimDaily";
constexpr const char* kDateAdvanceDaily = "DateAdvanceDaily";
constexpr const char* kDayAdvanceDaily = "DayAdvanceDaily";

// Gives each date its own number, so equality is enough to compare: 5 March 2026 is 20260305, 5
// April is 20260405.
int DateNumber(const engine::DateTime& t) {
    return t.Year() * 10000 + t.Month() * 100 + t.Day();
}
}  // namespace

void DynamicDataControl::OnCreated() {
    Ins = this;
}

void DynamicDataControl::OnDestroyed() {
    // If a later store has taken over Ins, the older one must not clear it.
    if (Ins == this) Ins = nullptr;
}

void DynamicDataControl::OnFirstActive() {
    Load();
}

void DynamicDataControl::Load() {
    engine::PrefStore& prefs = GetWorld().Prefs();
    const engine::DateTime today = GetWorld().LocalNow();
    NowDay = today.Day();
    NowDate = DateNumber(today);
    curDaily = prefs.GetInt("CurDaily", 1);
    dayClaimDaily = prefs.GetInt("DayClaimDaily", 0);
    dateClaimDaily = prefs.GetInt(kDateClaimDaily, 0);
    // Needs today's date, curDaily and both claim values read above; it may change curDaily and
    // store it.
    AdvanceCalendarIfNewDay();
    daySpin = prefs.GetInt("DaySpin", 0);
    // The starting lamps are written once: isFirst is 1 from then on, so later starts keep the
    // stored balance, even one of 0.
    if (prefs.GetInt("isFirst", 0) == 0) {
        prefs.SetInt("isFirst", 1);
        prefs.SetInt("Lamp", kFirstRunLamps);
    }
    lamp = prefs.GetInt("Lamp", 0);
    curLevel = prefs.GetInt("CurLevel", 1);
    findItemCurLevel = prefs.GetInt("FindItemCurLevel", 1);
    curPlayingLevel = prefs.GetInt("CurPlayingLevel", -1);
    findItemCurPlayingLevel = prefs.GetInt("FindItemCurPlayingLevel", -1);
    // In memory only: the key stays absent until the first real write.
    if (curPlayingLevel == -1) curPlayingLevel = curLevel;
    if (findItemCurPlayingLevel == -1) findItemCurPlayingLevel = findItemCurLevel;
    // Set before the first screen opens, so code run by that call already sees the store as
    // loaded.
    IsLoaded = true;

    if (!opensLoadingScreen) return;
    if (OpenFirstScreen)
        OpenFirstScreen(GetWorld());
    else
        engine::Log::Error("No first screen was handed to the data store: nothing opens");
}

// The calendar moves on when the game starts on another date than that of the last claim, and
// at most once on any such date: the date of the last advance is kept, so a second start on the
// same day does not skip a reward. Where only the days of the month are stored (an earlier
// build), they are compared instead.
void DynamicDataControl::AdvanceCalendarIfNewDay() {
    // Until a first reward is claimed, the calendar stays on its day however many days pass.
    if (dayClaimDaily == 0 && dateClaimDaily == 0) return;
    if (ClaimedToday()) return;
    engine::PrefStore& prefs = GetWorld().Prefs();
    const bool advancedToday = prefs.HasKey(kDateAdvanceDaily)
                                   ? prefs.GetInt(kDateAdvanceDaily, 0) == NowDate
                                   : prefs.GetInt(kDayAdvanceDaily, 0) == NowDay;
    // With curDaily 3 and a claim on 5 March 2026, a start on 6 March moves to 4 and stores
    // 20260306; a second start that day stops here.
    if (advancedToday) return;
    // From day 7 this passes 8, which is above curDaily and so gets past the forward-only check,
    // then wraps to 1.
    SetCurDaily(curDaily + 1);
    prefs.SetInt(kDayAdvanceDaily, NowDay);
    prefs.SetInt(kDateAdvanceDaily, NowDate);
}

bool DynamicDataControl::ClaimedToday() const {
    // A known whole date decides alone: a claim of 20260305 does not count on 20260405, though
    // both are day 5.
    if (dateClaimDaily != 0) return dateClaimDaily == NowDate;
    return dayClaimDaily != 0 && dayClaimDaily == NowDay;
}

void DynamicDataControl::SetCurLevel(int v) {
    // Out-of-range values are ignored, not clamped: with 100 levels and curLevel 12, 13 is stored
    // while 12 and 101 change nothing.
    if (v > totalLevelNum || v <= curLevel) return;
    curLevel = v;
    GetWorld().Prefs().SetInt("CurLevel", v);
}

void DynamicDataControl::SetFindItemCurLevel(int v) {
    if (v > findItemTotalLevelNum || v <= findItemCurLevel) return;
    findItemCurLevel = v;
    GetWorld().Prefs().SetInt("FindItemCurLevel", v);
}

void DynamicDataControl::SetCurPlayingLevel(int v) {
    engine::Log::Info("Level Value " + std::to_string(v));
    if (v > totalLevelNum) v = 1;
    curPlayingLevel = v;
    GetWorld().Prefs().SetInt("CurPlayingLevel", v);
}

void DynamicDataControl::SetFindItemCurPlayingLevel(int v) {
    if (v > findItemTotalLevelNum) v = 1;
    findItemCurPlayingLevel = v;
    GetWorld().Prefs().SetInt("FindItemCurPlayingLevel", v);
}

void DynamicDataControl::SetCurDaily(int v) {
    if (v <= curDaily) return;
    curDaily = v <= kCalendarDays ? v : 1;
    GetWorld().Prefs().SetInt("CurDaily", curDaily);
}

void DynamicDataControl::SetDayClaimDaily(int v) {
    engine::PrefStore& prefs = GetWorld().Prefs();
    dayClaimDaily = v;
    prefs.SetInt("DayClaimDaily", v);
    dateClaimDaily = v != 0 && v == NowDay ? NowDate : 0;
    // An old whole date must not stay stored: after the next load ClaimedToday would go by it and
    // ignore the new day of the month.
    if (dateClaimDaily != 0)
        prefs.SetInt(kDateClaimDaily, dateClaimDaily);
    else
        prefs.DeleteKey(kDateClaimDaily);
}

void DynamicDataControl::SetLamp(int v) {
    lamp = v;
    GetWorld().Prefs().SetInt("Lamp", v);
}

void DynamicDataControl::AddLamp(int count) {
    // Added in 64 bits, because an int sum could overflow before the clamp sees it.
    const int64_t sum = static_cast<int64_t>(lamp) + count;
    SetLamp(static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max())));
}

void DynamicDataControl::SetDaySpin(int v) {
    daySpin = v;
    GetWorld().Prefs().SetInt("DaySpin", v);
}

void DynamicDataControl::SetDateTime(std::string_view key, engine::DateTime dateTime) {
    GetWorld().Prefs().SetString(key,
                                 JsonDateTime::From(dateTime, GetWorld().GetTimeZone()).ToJson());
}

engine::DateTime DynamicDataControl::GetDateTime(std::string_view key,
                                                 engine::DateTime defaultValue) const {
    const std::string text = GetWorld().Prefs().GetString(key, "");
    if (text.empty()) return defaultValue;
    std::string error;
    const auto stored = JsonDateTime::FromJson(text, &error);
    if (!stored) {
        engine::Log::Warning("Stored date-time '" + std::string(key) + "' cannot be read (" +
                             error + "); using the default");
        return defaultValue;
    }
    // Text that parses can still hold a number that is no valid date, hence this second check.
    const auto decoded = stored->ToDateTime(GetWorld().GetTimeZone());
    if (!decoded) {
        engine::Log::Warning("Stored date-time '" + std::string(key) +
                             "' is outside the calendar; using the default");
        return defaultValue;
    }
    return *decoded;
}
