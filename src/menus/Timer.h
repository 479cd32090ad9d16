#pragma once
// A countdown text: counts whole seconds down to zero, once a second, shows what is left in one
// of three formats and calls back at zero. The countdown runs on the player data store's
// long-lived node, so it keeps counting while the screen showing it is hidden.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Routine.h"

enum class TimerType { hour = 0, minute = 1, second = 2 };

template <>
struct engine::EnumNames<TimerType> {
    static constexpr std::array<std::string_view, 3> names{"hour", "minute", "second"};
};

class Timer : public engine::Component {
  public:
    TimerType type = TimerType::hour;
    // The text of this node, found when the node is first active.
    engine::Text* countDownText = nullptr;
    engine::RoutineHandle ieCountDown;
    bool isStop = false;
    int currentSecond = 0;
    // Raised once for every second shown.
    std::function<void()> Tick;

    int CurrentSecond() const { return currentSecond; }

    // Counts `second` down, ending any countdown of this timer first (its `finish` is dropped).
    void CountDown(int second, std::function<void()> finish);
    // `completely`: end the countdown now, without `finish`; otherwise pause it.
    void StopCountDown(bool completely);
    void ContinueCountDown();

    static std::string GetCountDownFormat(int second, TimerType type);
    static std::string GetHourFormat(int second);    // 01:00:00
    static std::string GetMinuteFormat(int second);  // 01:05
    static std::string GetSecondFormat(int second);  // 07

    // Written "timerType" in templates, where "type" names the component.
    static void Describe(engine::FieldList<Timer>& f) { f.Field("timerType", &Timer::type); }

  protected:
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    static engine::Routine CountDownRoutine(engine::Ref<Timer> self, int run,
                                            std::function<void()> finish);
    void EndRunning();

    int run_ = 0;  // which countdown is the current one; moves on whenever one is ended
};
