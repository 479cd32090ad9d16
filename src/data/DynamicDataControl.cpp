#include "data/DynamicDataControl.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/JsonDateTime.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "ui/CanvasManager.h"
#include "ui/UIConfig.h"

DynamicDataControl* DynamicDataControl::Ins = nullptr;

namespace {
constexpr int kFirstRunLamps = 50;
constexpr int kCalendarDays = 7;
}  // namespace

void DynamicDataControl::OnCreated() {
    Ins = this;
}

void DynamicDataControl::OnDestroyed() {
    if (Ins == this) Ins = nullptr;
}

void DynamicDataControl::OnFirstActive() {
    Load();
}

void DynamicDataControl::Load() {
    engine::PrefStore& prefs = GetWorld().Prefs();
    NowDay = GetWorld().LocalNow().Day();
    curDaily = prefs.GetInt("CurDaily", 1);
    dayClaimDaily = prefs.GetInt("DayClaimDaily", 0);
    AdvanceCalendarIfNewDay();
    daySpin = prefs.GetInt("DaySpin", 0);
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
    IsLoaded = true;

    if (!opensLoadingScreen) return;
    if (CanvasManager::Ins) {
        CanvasManager::Ins->UIPath = "UI/";
        CanvasManager::Ins->OpenUI(UIConfig::LoadingPanel, {}, CanvasManager::kOnTop);
    } else {
        engine::Log::Error("No screen manager in the scene: the loading screen cannot open");
    }
}

// The calendar moves on when the game starts on a day of the month other than the last claim
// day, and at most once on any such day: "DayAdvanceDaily" remembers the day of the last
// advance, so a second start on the same day does not skip a reward.
void DynamicDataControl::AdvanceCalendarIfNewDay() {
    if (dayClaimDaily == 0 || dayClaimDaily == NowDay) return;
    engine::PrefStore& prefs = GetWorld().Prefs();
    if (prefs.GetInt("DayAdvanceDaily", 0) == NowDay) return;
    SetCurDaily(curDaily + 1);
    prefs.SetInt("DayAdvanceDaily", NowDay);
}

void DynamicDataControl::SetCurLevel(int v) {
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
    dayClaimDaily = v;
    GetWorld().Prefs().SetInt("DayClaimDaily", v);
}

void DynamicDataControl::SetLamp(int v) {
    lamp = v;
    GetWorld().Prefs().SetInt("Lamp", v);
}

void DynamicDataControl::AddLamp(int count) {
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
    const auto decoded = stored->ToDateTime(GetWorld().GetTimeZone());
    if (!decoded) {
        engine::Log::Warning("Stored date-time '" + std::string(key) +
                             "' is outside the calendar; using the default");
        return defaultValue;
    }
    return *decoded;
}
