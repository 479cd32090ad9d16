/*
 * Drives the spin button as a three-state machine around the stored time of the last free spin.
 * SetTimeCountDown compares that time with the clock and picks the free state, or the ad state
 * with a countdown. An accepted click leads to Spin, which turns the button off, draws the sector
 * and gives the wheel EndSpin as its callback; EndSpin pays the lamps and sets the button again.
 * While spinning_ is set, Init, a resume and the countdown's end leave the button's state alone.
 */
#include "menus/LuckySpinControl.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/DateTime.h"
#include "engine/scene/World.h"
#include "menus/HomePanelControl.h"
#include "services/AdManager.h"

namespace {

constexpr const char* kSpinLastTime = "SpinLastTime";
constexpr int64_t kFreeSpinEvery = 86400;  // seconds
constexpr int kSectors = 6;

constexpr engine::Color kFreeOutline{0.1f, 0.5f, 0.1f, 1};
constexpr engine::Color kAdsOutline{0.3f, 0.5f, 0.9f, 1};
constexpr engine::Color kOffOutline{0.3f, 0.3f, 0.3f, 1};

// Gives the index into SpinSprite and SpinColor, whose order is not the enum's: enableAds has the
// value 1 but face 2.
size_t FaceOf(StatusSpinBtn s) {
    switch (s) {
        case StatusSpinBtn::enableFree:
            return 0;
        case StatusSpinBtn::notEnable:
            return 1;
        case StatusSpinBtn::enableAds:
            return 2;
    }
    return 1;
}

// Saturates at the int limits, where a plain cast could turn a huge wait into a negative one.
int Clamp32(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void LuckySpinControl::OnCreated() {
    resumeSubscription_ = GetWorld().Service<engine::AppLifecycle>().ApplicationPause.Subscribe(
        this, [](LuckySpinControl& popup, bool paused) {
            // A resume during a spin is skipped, since SetTimeCountDown would switch the button
            // back on while the wheel turns.
            if (!paused && !popup.spinning_) popup.SetTimeCountDown();
        });
}

void LuckySpinControl::OnDestroyed() {
    // Unlike in OnCreated, the service is looked up with a null test, so teardown also works when
    // it is no longer there.
    if (auto* lifecycle = GetWorld().FindService<engine::AppLifecycle>())
        lifecycle->ApplicationPause -= resumeSubscription_;
}

void LuckySpinControl::OnFirstActive() {
    WireButton(CloseButton, &LuckySpinControl::CloseBtnOnClick);
    WireButton(SpinButton, &LuckySpinControl::SpinBtnOnClick);
}

void LuckySpinControl::Init(const engine::Args&) {
    closing_ = false;
    if (!spinning_) SetTimeCountDown();
    OpenAnimated("LuckySpinControl: no open animation; the popup is shown at once");
    if (lampFrame) lampFrame->UpdateLamp();
}

void LuckySpinControl::OnOpened() {
    IsAnimRuning = spinning_;
}

void LuckySpinControl::OnBackClick() {
    CloseBtnOnClick();
}

void LuckySpinControl::SetTimeCountDown() {
    const DynamicDataControl* data = DynamicDataControl::Ins;
    if (!data) engine::Log::Warning("LuckySpinControl: no player data store; the spin is free");
    const engine::DateTime last =
        data ? data->GetDateTime(kSpinLastTime, engine::DateTime{}) : engine::DateTime{};
    // With 3600 seconds elapsed, 86400 - 3600 = 82800 are left to wait; with 90000 elapsed the
    // result is -3600, and the free spin is due.
    const int64_t elapsed =
        (GetWorld().LocalNow().ticks - last.ticks) / engine::DateTime::kTicksPerSecond;
    // An elapsed time beyond 32 bits counts as the largest one; a clock set far back, the other
    // way, waits as long as a countdown can.
    const int64_t seconds = kFreeSpinEvery - Clamp32(elapsed);
    if (seconds <= 0) {
        countingDown_ = false;
        if (timerCount) timerCount->StopCountDown(true);
        ChangeStatusBtnSpin(StatusSpinBtn::enableFree);
        if (timeFrame) timeFrame->SetActive(false);
        return;
    }
    if (timeFrame) timeFrame->SetActive(true);
    ChangeStatusBtnSpin(StatusSpinBtn::enableAds);
    if (!timerCount) {
        engine::Log::Warning("LuckySpinControl: no countdown; the free spin waits for a restart");
        return;
    }
    countingDown_ = true;
    engine::Ref<LuckySpinControl> self(this);
    // Clamped a second time because subtracting a negative elapsed time can pass the int range:
    // the lowest elapsed value gives 86400 + 2147483648, which is cut to 2147483647.
    timerCount->CountDown(Clamp32(seconds), [self] {
        LuckySpinControl* popup = self.Get();
        if (!popup) return;
        popup->countingDown_ = false;
        if (popup->timeFrame) popup->timeFrame->SetActive(false);
        // During a spin the button stays off; the spin's end hands over the free spin.
        if (!popup->spinning_) popup->ChangeStatusBtnSpin(StatusSpinBtn::enableFree);
    });
}

void LuckySpinControl::ChangeStatusBtnSpin(StatusSpinBtn s) {
    statusSpinBtn = s;
    ShowButtonFace(SpinButton, SpinSprite, SpinColor, FaceOf(s));
    switch (s) {
        case StatusSpinBtn::enableFree:
            if (outLineSpinText) outLineSpinText->outlineColor = kFreeOutline;
            if (adsIcon) adsIcon->SetActive(false);
            break;
        case StatusSpinBtn::enableAds:
            if (outLineSpinText) outLineSpinText->outlineColor = kAdsOutline;
            if (adsIcon) adsIcon->SetActive(true);
            break;
        // adsIcon is left as the previous state set it, so the button keeps or lacks the icon
        // throughout the spin.
        case StatusSpinBtn::notEnable:
            if (outLineSpinText) outLineSpinText->outlineColor = kOffOutline;
            break;
    }
}

void LuckySpinControl::SpinBtnOnClick() {
    // A wheel set turning as the popup shrinks away would pay lamps behind the home screen's
    // counter, which the close has already refreshed.
    if (closing_) {
        engine::Log::Info("LuckySpinControl: closing; no spin");
        return;
    }
    switch (statusSpinBtn) {
        case StatusSpinBtn::notEnable:
            engine::Log::Info("notEnable");
            return;
        case StatusSpinBtn::enableAds: {
            engine::Log::Info("enableads");
            const float spinSeconds = animSpin ? animSpin->spinTime + animSpin->spinTime2 : 0;
            // Too close to the free spin: it must not fall due while an ad spin runs.
            const int left = timerCount ? timerCount->CurrentSecond() : 0;
            // With a 10 second turn and a 3 second settle, 15 seconds must be left: at 14 the tap
            // does nothing. Without a timer, left is 0 and ad spins are refused as well.
            if (spinSeconds + 2 > static_cast<float>(left)) return;
            if (!AdManager::Ins) {
                engine::Log::Warning("LuckySpinControl: no ad controller; no ad spin");
                return;
            }
            // The video's result arrives later, when the popup may be gone, hence the Ref. The
            // button's state does not change until a reward is reported.
            engine::Ref<LuckySpinControl> self(this);
            AdManager::Ins->ShowRewardedVideo("spin_ads", [self](bool rewarded) {
                LuckySpinControl* popup = self.Get();
                if (popup && rewarded) popup->Spin(SpinPath::Ad);
            });
            return;
        }
        case StatusSpinBtn::enableFree:
            engine::Log::Info("enablefree");
            // Stored before the wheel turns, so the day counts from the tap; EndSpin then reads
            // this time back through SetTimeCountDown to start the countdown.
            if (DynamicDataControl::Ins)
                DynamicDataControl::Ins->SetDateTime(kSpinLastTime, GetWorld().LocalNow());
            else
                engine::Log::Warning(
                    "LuckySpinControl: no player data store; the free spin is "
                    "not remembered");
            Spin(SpinPath::Free);
            return;
    }
}

void LuckySpinControl::Spin(SpinPath path) {
    // Both flags go up before anything else because, without animSpin, EndSpin runs inside this
    // same call and has to be the one that lowers them.
    IsAnimRuning = true;
    spinning_ = true;
    ChangeStatusBtnSpin(StatusSpinBtn::notEnable);
    // The result is fixed here, before the wheel moves; the animation only shows it, and the same
    // sector is passed on to EndSpin for the payment.
    const int sector = GetWorld().GetRandom().Range(0, kSectors);
    if (SoundManager::Ins) SoundManager::Ins->PlaySFX(SoundEffect::WheelSpin);
    if (!animSpin) {
        engine::Log::Warning("LuckySpinControl: no wheel animation; the reward comes at once");
        EndSpin(sector, path);
        return;
    }
    engine::Ref<LuckySpinControl> self(this);
    animSpin->PlaySpinAnim(sector, [self, sector, path] {
        if (LuckySpinControl* popup = self.Get()) popup->EndSpin(sector, path);
    });
}

void LuckySpinControl::EndSpin(int sector, SpinPath path) {
    // The list may be shorter than kSectors or hold a null entry. Either way nothing is paid, but
    // the spin still ends and the button comes back.
    const ::stackSpin* won =
        sector < static_cast<int>(stackSpin.size()) ? stackSpin[sector] : nullptr;
    if (!won)
        engine::Log::Warning("LuckySpinControl: no sector " + std::to_string(sector) +
                             " on the wheel; no lamps");
    if (DynamicDataControl* data = DynamicDataControl::Ins; data && won) data->AddLamp(won->count);
    if (lampFrame) lampFrame->PlusLampEffect(won ? won->icon : nullptr);
    IsAnimRuning = false;
    spinning_ = false;
    // A free spin has stored a new start time, so the countdown must be worked out afresh. An ad
    // spin leaves that time alone: its countdown kept running during the spin, and only the
    // button's state has to be chosen.
    if (path == SpinPath::Free) {
        SetTimeCountDown();
    } else {
        ChangeStatusBtnSpin(countingDown_ ? StatusSpinBtn::enableAds : StatusSpinBtn::enableFree);
    }
}

void LuckySpinControl::CloseBtnOnClick() {
    if (!AcceptTap()) return;
    if (HomePanelControl::Ins && HomePanelControl::Ins->lampFrame)
        HomePanelControl::Ins->lampFrame->UpdateLamp();
    // Raised before the box starts to shrink, so that SpinBtnOnClick refuses taps from here on. It
    // is lowered when the animation ends, or by Init if the popup is opened again first.
    closing_ = true;
    CloseAnimated([self = engine::Ref<LuckySpinControl>(this)] {
        if (LuckySpinControl* popup = self.Get()) popup->closing_ = false;
    });
}
