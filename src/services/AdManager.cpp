/*
 * Brings up the ad SDKs and keeps the two timing rules that showing ads depends on. OnCreated
 * makes one instance the controller, picks the platform's settings and runs StartUp, which
 * restores the last refocus time and then either waits for the mediation SDK's notice or goes
 * straight on to the banner. Interstitial capping is measured on the ad clock, which pauses and
 * full-screen adverts stop and restart through UpdateAdClock. The refocus rule measures local wall
 * time instead, and its last show is kept in the preferences so that it holds across runs.
 */
#include "services/AdManager.h"

#include <algorithm>

#include "common/StaticClass.h"
#include "engine/core/Log.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "services/AdMediationSdk.h"
#include "services/AppOpenAdSdk.h"
#include "services/RemoteConfigManager.h"
#include "services/ServiceHub.h"

AdManager* AdManager::Ins = nullptr;

namespace {
// Default for a missing preference; it is compared before parsing, so the marker itself never
// reaches the date parser.
constexpr const char* kNeverShown = "O";
constexpr float kDefaultCappingTime = 25;
}  // namespace

AdMediationSdk& AdManager::Mediation() {
    return GetWorld().Service<ServiceHub>().Mediation();
}
AppOpenAdSdk& AdManager::AppOpenSdk() {
    return GetWorld().Service<ServiceHub>().AppOpen();
}
Analytics& AdManager::GetAnalytics() {
    return GetWorld().Service<ServiceHub>().GetAnalytics();
}
Attribution& AdManager::GetAttribution() {
    return GetWorld().Service<ServiceHub>().GetAttribution();
}

void AdManager::OnCreated() {
    if (Ins != nullptr && Ins != this) {
        // A second controller removes its whole tree before it has subscribed or started anything.
        // The Ins checks in OnFirstActive and OnDestroyed keep it away from the first one's state.
        GetNode().Root()->Destroy();
        return;
    }
    Ins = this;
    GetWorld().KeepAcrossScenes(GetNode());
    curSetting = StaticClass::IsAndroid() ? androidSetting : iosSetting;
    pauseSubscription_ = GetWorld().Service<engine::AppLifecycle>().ApplicationPause.Subscribe(
        this, &AdManager::OnPauseChanged);
    StartUp();
}

void AdManager::OnDestroyed() {
    if (Ins != this) return;
    Ins = nullptr;
    if (auto* lifecycle = GetWorld().FindService<engine::AppLifecycle>())
        lifecycle->ApplicationPause -= pauseSubscription_;
}

void AdManager::OnFirstActive() {
    if (Ins != this) return;
    engine::PrefStore& prefs = GetWorld().Prefs();
    // Stored counts outside 0..3 cannot come from our own writes; keep them inside.
    numInterShowed = std::clamp(prefs.GetInt("NumInterShowed", 0), 0, 3);
    numRewardShowed = std::clamp(prefs.GetInt("NumRewardShowed", 0), 0, 3);
}

void AdManager::StartUp() {
    engine::Log::Info("InitAds");
    engine::World& world = GetWorld();
    const std::string stored = world.Prefs().GetString("LastTimeRefocusShow", kNeverShown);
    // Starting value when no usable time is stored: a day back satisfies any refocus interval of
    // up to 86400 seconds.
    lastTimeRefocusShow = world.LocalNow().AddDays(-1);
    if (stored != kNeverShown) {
        const auto parsed = engine::ParseRoundTrip(stored, world.GetTimeZone());
        if (!parsed)
            engine::Log::Warning(
                "The stored LastTimeRefocusShow cannot be read; counting it as never");
        else if (parsed->ticks > world.LocalNow().ticks)
            // Only a clock set back since the show gives this; kept, it would hold back every
            // refocus ad until that moment came round again.
            engine::Log::Warning(
                "The stored LastTimeRefocusShow lies in the future; counting it as never");
        else
            lastTimeRefocusShow = *parsed;
    }

    float capping = kDefaultCappingTime;
    if (RemoteConfigManager::Ins)
        capping = RemoteConfigManager::Ins->fullCappingTime;
    else
        engine::Log::Error("No remote configuration controller before the ad controller");
    // Set one capping time back so that the first interstitial need not wait: at clock 2 with
    // capping 25 this is -23, and 2 - (-23) is 25. If the configured capping later grows to 30,
    // the extra 5 seconds still have to pass.
    lastTimeShowFull = AdClock() - capping;
    engine::Log::Info("AdsInited");

    // The SDK may answer after the controller is gone, so the callback holds a Ref and checks it.
    AppOpenSdk().Initialize([self = engine::Ref<AdManager>(this)] {
        if (AdManager* m = self.Get()) m->GetWorld().StartRoutine(m->GetNode(), m->AppOpenWait());
    });

    if (curSetting.IsUseApplovin) {
        // On this way out IsAdsInited and mediationStarted_ both stay false, so FullReady keeps
        // reporting no interstitial.
        if (curSetting.SDK_KEY_APPLOVIN.empty()) {
            engine::Log::Warning("No SDK key for the ad mediation SDK: its ads stay off this run");
            return;
        }
        // Subscribed before InitializeSdk, so that a notice raised inside that call is heard.
        Mediation().SdkInitialized.Subscribe(this, &AdManager::OnSdkInitialized);
        Mediation().SetSdkKey(curSetting.SDK_KEY_APPLOVIN);
        Mediation().InitializeSdk();
        return;
    }
    if (curSetting.IsBannerInStart && !IsHideBanner) {
        engine::Log::Info("IsBannerInStart");
        GetWorld().StartRoutine(GetNode(), BannerWait());
    }
    IsAdsInited = true;
}

void AdManager::OnSdkInitialized() {
    // FullReady and LoadFull treat the SDK as absent until this is set.
    mediationStarted_ = true;
    // Subscribed here whatever isAutoLoadFull says: a shown ad must always reach its hidden
    // handler, or the caller waiting for the close would never be answered.
    SubscribeRewardNotices();
    SubscribeFullNotices();
    RequestRewardBasedVideo();
    if (isAutoLoadFull) RequestFull();
    // Creates the banner that BannerWait shows later, so it has to come before that routine
    // starts.
    RequestApplovinBanner();
    if (curSetting.IsBannerInStart && !IsHideBanner) {
        engine::Log::Info("IsBannerInStart");
        GetWorld().StartRoutine(GetNode(), BannerWait());
    }
    IsAdsInited = true;
}

bool AdManager::CanShowAds() const {
    return RemoteConfigManager::Ins && RemoteConfigManager::Ins->IsAdsOn;
}

// Game time less all finished stops and the one still running, so the result stands still during a
// stop. With 10 seconds of earlier stops and a stop since 90, both 95 - 10 - 5 and 100 - 10 - 10
// give 80.
double AdManager::AdClock() const {
    const double now = GetWorld().GetClock().Time();
    const double stopped = stoppedAt_ >= 0 ? now - stoppedAt_ : 0;
    return now - stoppedSeconds_ - stopped;
}

// Acts only when the clock changes between running and stopped, so overlapping reasons count once:
// an advert up from 50 to 80 with a pause from 60 to 70 adds 30 seconds, not 40.
void AdManager::UpdateAdClock() {
    const double now = GetWorld().GetClock().Time();
    const bool stop = paused_ || adsOnScreen_ > 0;
    if (stop && stoppedAt_ < 0) {
        stoppedAt_ = now;
    } else if (!stop && stoppedAt_ >= 0) {
        stoppedSeconds_ += now - stoppedAt_;
        stoppedAt_ = -1;
    }
}

void AdManager::FullScreenAdShown() {
    ++adsOnScreen_;
    UpdateAdClock();
}

void AdManager::FullScreenAdGone() {
    // A close that no show of ours started (an SDK's stray notice) changes nothing.
    if (adsOnScreen_ > 0) --adsOnScreen_;
    UpdateAdClock();
}

void AdManager::OnPauseChanged(bool pause) {
    paused_ = pause;
    // Settled before the refocus rule runs, because that rule may show an ad and stop the clock
    // again.
    UpdateAdClock();
    OnApplicationPause(pause);
}

void AdManager::OnApplicationPause(bool pause) {
    if (!curSetting.IsRefocusShowAds) return;
    engine::World& world = GetWorld();
    const engine::DateTime now = world.LocalNow();
    const double elapsed = static_cast<double>(now.ticks - lastTimeRefocusShow.ticks) /
                           static_cast<double>(engine::DateTime::kTicksPerSecond);
    if (elapsed < curSetting.TimeBetweenRefocusShow) return;
    if (pause) return;
    // An ad's click or its own screen may have caused this departure; the flag is used up here so
    // that the return is not answered with another ad.
    if (isAdsLeaveApp) {
        isAdsLeaveApp = false;
        return;
    }
    ShowAppOpen("app_unpause", nullptr);
    lastTimeRefocusShow = now;
    world.Prefs().SetString("LastTimeRefocusShow",
                            engine::FormatRoundTrip(now, world.GetTimeZone()));
}
