#pragma once
// The player data store: reads progress, lamps and daily-calendar state from the preference
// store when the game starts, keeps them for every other controller, and writes each value back
// the moment it changes. Once loaded it opens the first screen.

#include <functional>
#include <string>
#include <string_view>

#include "engine/platform/DateTime.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class DynamicDataControl : public engine::Component {
  public:
    static DynamicDataControl* Ins;

    // Scene values: the number of levels of each mode, the upper bounds of progress.
    int totalLevelNum = 0;
    int findItemTotalLevelNum = 0;

    // Day of the month of the device's local date when the store loaded.
    int NowDay = 0;
    // That whole local date, as the number yyyymmdd (20261229).
    int NowDate = 0;
    // Plays handed to the IQ meter of the next-level popup; not stored.
    int countPlay = 0;
    bool IsLoaded = false;
    // Scenes without the game's screens (the developer's level frame) say false.
    bool opensLoadingScreen = true;
    // Opens the game's first screen once the data is loaded. The store knows no screens: the
    // app hands this down when it registers the game's components.
    static inline std::function<void(engine::World&)> OpenFirstScreen;

    int CurLevel() const { return curLevel; }
    // Only moves forward, and never past the last level.
    void SetCurLevel(int v);
    int FindItemCurLevel() const { return findItemCurLevel; }
    void SetFindItemCurLevel(int v);
    int CurPlayingLevel() const { return curPlayingLevel; }
    // A level past the last one wraps to 1.
    void SetCurPlayingLevel(int v);
    int FindItemCurPlayingLevel() const { return findItemCurPlayingLevel; }
    void SetFindItemCurPlayingLevel(int v);
    int CurDaily() const { return curDaily; }
    // Only moves forward; a day past 7 wraps to 1.
    void SetCurDaily(int v);
    int DayClaimDaily() const { return dayClaimDaily; }
    // The day of the month of the last claim (0: none). Today's day stands for today's date;
    // any other day leaves only the day of the month known, as an earlier build stored it.
    void SetDayClaimDaily(int v);
    // Whether the daily reward was claimed on today's date (on today's day of the month, for a
    // claim stored by an earlier build, which kept no more than that).
    bool ClaimedToday() const;
    // Stores today as the date of the last claim.
    void ClaimToday() { SetDayClaimDaily(NowDay); }
    int Lamp() const { return lamp; }
    void SetLamp(int v);
    // Lamps won: added and stored; a count near the top of the range (a damaged store) stays
    // at the top instead of wrapping.
    void AddLamp(int count);
    int DaySpin() const { return daySpin; }
    void SetDaySpin(int v);

    // Stores a date-time under `key` as its one-member JSON text.
    void SetDateTime(std::string_view key, engine::DateTime dateTime);
    // The date-time stored under `key`; `defaultValue` when there is none or it cannot be read.
    engine::DateTime GetDateTime(std::string_view key, engine::DateTime defaultValue) const;

    static void Describe(engine::FieldList<DynamicDataControl>& f) {
        f.Field("totalLevelNum", &DynamicDataControl::totalLevelNum);
        f.Field("findItemTotalLevelNum", &DynamicDataControl::findItemTotalLevelNum);
        f.Field("opensLoadingScreen", &DynamicDataControl::opensLoadingScreen);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    void Load();
    void AdvanceCalendarIfNewDay();

    int curLevel = 1;
    int findItemCurLevel = 1;
    int curPlayingLevel = -1;
    int findItemCurPlayingLevel = -1;
    int curDaily = 1;
    int dayClaimDaily = 0;
    int dateClaimDaily = 0;  // yyyymmdd; 0 when only the day of the month is known
    int lamp = 0;
    int daySpin = 0;
};
