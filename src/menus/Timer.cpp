/*
 * Runs a countdown as a routine that checks on each round whether it is still the timer's current
 * one. CountDown ends the previous run, takes the new run number and starts the routine, which
 * raises Tick, writes the text, lowers currentSecond and sleeps, then calls finish at zero.
 * Stopping completely or destroying the timer moves run_ on, so an older routine returns without
 * finish. A pause only holds the routine at its wait through isStop.
 */
#include "menus/Timer.h"

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace {

// Pads 0 to 9 with one zero and leaves other values alone: 7 gives 07, 125 gives 125.
std::string Two(int v) {
    return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

// Parameters by value: the routine outlives this call, and the timer may go before it does.
// `run` tells it whether it is still the timer's countdown: Tick may end or restart it.
engine::Routine Timer::CountDownRoutine(engine::Ref<Timer> self, int run,
                                        std::function<void()> finish) {
    for (;;) {
        Timer* timer = self.Get();
        if (!timer || timer->run_ != run) co_return;
        // A start at zero or below calls finish without Tick or text. From 2, the rounds show 2
        // and 1, and finish comes after the wait that follows 1.
        if (timer->currentSecond <= 0) {
            if (finish) finish();
            co_return;
        }
        if (timer->Tick) timer->Tick();
        // Tick may also destroy the timer, so the pointer is fetched again before the text is
        // touched.
        if (!(timer = self.Get()) || timer->run_ != run) co_return;
        if (timer->countDownText)
            timer->countDownText->SetText(
                Timer::GetCountDownFormat(timer->currentSecond, timer->type));
        --timer->currentSecond;
        co_await engine::WaitSeconds{1};
        // A pause takes hold only after the second under way has passed. A vanished timer ends
        // this wait too, so that the check at the top can return.
        co_await engine::WaitUntil{[self] {
            const Timer* t = self.Get();
            return !t || !t->isStop;
        }};
    }
}

void Timer::OnCreated() {
    countDownText = GetNode().GetComponent<engine::Text>();
}

void Timer::OnDestroyed() {
    EndRunning();
}

void Timer::EndRunning() {
    if (ieCountDown) GetWorld().StopRoutine(ieCountDown);
    ieCountDown = {};
    // Moves on even when no handle is held: a countdown can be ended from its own first step,
    // before CountDown has stored its handle.
    ++run_;
}

void Timer::CountDown(int second, std::function<void()> finish) {
    currentSecond = second;
    EndRunning();
    if (!countDownText) countDownText = GetNode().GetComponent<engine::Text>();
    engine::Node* host = DynamicDataControl::Ins ? &DynamicDataControl::Ins->GetNode() : nullptr;
    if (!host) {
        engine::Log::Warning("Timer: no player data store to count on; counting on the timer");
        host = &GetNode();
    }
    // Read after EndRunning has moved the number on and before the routine starts, since its first
    // step may move it again.
    const int run = run_;
    const engine::RoutineHandle started =
        GetWorld().StartRoutine(*host, CountDownRoutine(this, run, std::move(finish)));
    // Its first step may have ended it and started another countdown (from `finish` or Tick),
    // whose handle must not be lost.
    if (run_ == run) ieCountDown = started;
}

void Timer::StopCountDown(bool completely) {
    if (completely) {
        EndRunning();
    } else {
        isStop = true;
    }
}

void Timer::ContinueCountDown() {
    isStop = false;
}

std::string Timer::GetCountDownFormat(int second, TimerType type) {
    switch (type) {
        case TimerType::hour:
            return GetHourFormat(second);
        case TimerType::minute:
            return GetMinuteFormat(second);
        case TimerType::second:
            return std::to_string(second);
    }
    return std::to_string(second);
}

// 3725 gives 01:02:05. Hours do not wrap at 24.
std::string Timer::GetHourFormat(int second) {
    return Two(second / 3600) + ":" + Two(second % 3600 / 60) + ":" + Two(second % 60);
}

// Minutes are not carried into hours: 3725 gives 62:05.
std::string Timer::GetMinuteFormat(int second) {
    return Two(second / 60) + ":" + Two(second % 60);
}

std::string Timer::GetSecondFormat(int second) {
    return Two(second);
}
