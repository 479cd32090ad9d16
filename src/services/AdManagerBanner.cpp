// The banner and app-open ads: both wait for the remote configuration; app-open loads fall back
// through three tiers of ad unit ids.

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "services/AdManager.h"
#include "services/AdMediationSdk.h"
#include "services/Analytics.h"
#include "services/AppOpenAdSdk.h"
#include "services/RemoteConfigManager.h"

namespace {
// Also false while there is no configuration manager, so the routines waiting on it hold until one
// exists and has finished its fetch.
bool RemoteConfigApplied() {
    return RemoteConfigManager::Ins && RemoteConfigManager::Ins->IsFetchComplete;
}
}  // namespace

void AdManager::RequestApplovinBanner() {
    AdMediationSdk& sdk = Mediation();
    sdk.Banner.Loaded += [] {};
    sdk.Banner.LoadFailed += [](int) { engine::Log::Info("FailLoadBanner"); };
    // Marks the coming departure as caused by an ad, which the refocus rule checks on return.
    sdk.Banner.Clicked.Subscribe(this, [](AdManager& m) { m.isAdsLeaveApp = true; });
    sdk.CreateBanner(curSetting.BANNER_ID_APPLOVIN, BannerPosition::BottomCenter);
    // Zero alpha leaves the strip see-through.
    sdk.SetBannerBackgroundColor(curSetting.BANNER_ID_APPLOVIN, engine::Color{1, 1, 1, 0});
}

engine::Routine AdManager::BannerWait() {
    // HideBanner may be called during this wait, so the hidden flag is read after it and not
    // before.
    co_await engine::WaitUntil{RemoteConfigApplied};
    // Nothing shows the banner again after a hide, however early the hide came.
    if (bannerHidden_) {
        engine::Log::Info("The start-up banner stays hidden: it was hidden before it came");
        co_return;
    }
    ShowBanner();
}

void AdManager::ShowBanner() {
    const bool allowed = CanShowAds() && curSetting.IsShowBanner;
    // The event reports whether the SDK is really asked for a banner, so permission alone does not
    // make it True.
    GetAnalytics().LogEvent("banner_request",
                            {{"shown", allowed && curSetting.IsUseApplovin ? "True" : "False"}});
    if (allowed) {
        if (curSetting.IsUseApplovin) {
            engine::Log::Info("ShowBanner");
            Mediation().ShowBanner(curSetting.BANNER_ID_APPLOVIN);
        } else {
            engine::Log::Info("Banner not shown: the ad mediation SDK is not in use");
        }
        return;
    }
    engine::Log::Info("Can't Show Banner");
}

// Covers both sides of start-up: bannerHidden_ stops a BannerWait that is already waiting, while
// IsHideBanner, set before the ads are up, keeps that routine from being started at all.
void AdManager::HideBanner() {
    bannerHidden_ = true;
    if (IsAdsInited) {
        if (curSetting.IsUseApplovin) Mediation().HideBanner(curSetting.BANNER_ID_APPLOVIN);
        return;
    }
    IsHideBanner = true;
}

engine::Routine AdManager::AppOpenWait() {
    // RequestAppOpen gives up at once when CanShowAds is false, and that answer comes from the
    // configuration awaited here.
    co_await engine::WaitUntil{RemoteConfigApplied};
    RequestAppOpen();
}

// Loads one tier, the one in tierIndex. OnAppOpenLoaded calls back here with the next tier after a
// failure, so a single request can walk through all three.
void AdManager::RequestAppOpen() {
    if (!CanShowAds()) return;
    // The ad unit id is configuration and stays out of the log; its field name says which.
    const char* field = tierIndex == 3 ? "ID_TIER_3" : tierIndex == 2 ? "ID_TIER_2" : "ID_TIER_1";
    const std::string& id = tierIndex == 3   ? curSetting.ID_TIER_3
                            : tierIndex == 2 ? curSetting.ID_TIER_2
                                             : curSetting.ID_TIER_1;
    engine::Log::Info("Start request Open App Ads Tier " + std::to_string(tierIndex) + " " + field);
    GetAnalytics().LogEvent("app_open_request", {{"tier", int64_t{tierIndex}}});
    AppOpenAdSdk& sdk = AppOpenSdk();
    engine::Ref<AdManager> self(this);
    sdk.Load(id, ScreenOrientation::Portrait, sdk.BuildRequest(),
             [self](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                 if (AdManager* m = self.Get()) m->OnAppOpenLoaded(std::move(ad), std::move(error));
             });
}

// Failures move through tiers 1, 2 and 3; the third raises the index to 4, which resets it to 1
// and ends the walk until something requests again. A success at tier 2 also resets it, so the
// next request starts from tier 1.
void AdManager::OnAppOpenLoaded(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
    if (error || !ad) {
        const std::string reason = error ? error->message : "no ad";
        engine::Log::Info("Failed to load the ad. (reason: " + reason + "), tier " +
                          std::to_string(tierIndex));
        ++tierIndex;
        if (tierIndex > 3) {
            tierIndex = 1;
            return;
        }
        RequestAppOpen();
        return;
    }
    engine::Log::Info("OpenAdsLoaded");
    appOpen = std::move(ad);
    tierIndex = 1;
    // The first advert loaded is shown as soon as it arrives; later ones are kept in appOpen until
    // ShowAppOpen is called. A flag already set in the template keeps the first one waiting too.
    if (!showFirstOpen) {
        ShowAppOpen("first_open", nullptr);
        showFirstOpen = true;
    }
}

// When nothing can be shown the callback is dropped without being run, unlike ShowFull, which
// answers in either case.
void AdManager::ShowAppOpen(const std::string&, std::function<void()> callback) {
    if (!CanShowAds()) return;
    // The callback belongs to the advert this call shows: kept when nothing shows, it would
    // run when some other advert closes, and it would take the place of that advert's own.
    if (!appOpen || isShowingAd) return;
    OnAOAClosed = std::move(callback);
    engine::Log::Info("ShowOpenAds");
    // The handlers belong to this one ad object, so they are subscribed at the show; both endings
    // let the object go and a new load brings another.
    AppOpenAd& ad = *appOpen;
    ad.OnAdFullScreenContentClosed.Subscribe(this, &AdManager::HandleAdDidDismissFullScreenContent);
    ad.OnAdFullScreenContentFailed.Subscribe(this,
                                             &AdManager::HandleAdFailedToPresentFullScreenContent);
    ad.OnAdFullScreenContentOpened.Subscribe(this, &AdManager::HandleAdDidPresentFullScreenContent);
    ad.OnAdImpressionRecorded.Subscribe(this, &AdManager::HandleAdDidRecordImpression);
    ad.OnAdPaid.Subscribe(this, &AdManager::HandlePaidEvent);
    // Both are set before Show: the ad's screen may itself pause the app, and a close or failure
    // raised inside the call must find the advert already counted.
    isAdsLeaveApp = true;
    FullScreenAdShown();
    ad.Show();
}

void AdManager::HandleAdDidPresentFullScreenContent() {
    engine::Log::Info("Displayed app open ad");
    isShowingAd = true;
}

void AdManager::HandleAdDidRecordImpression() {
    engine::Log::Info("Recorded ad impression");
}

void AdManager::HandlePaidEvent(const std::string& currency, int64_t value) {
    engine::Log::Info("Received paid event. (currency: " + currency +
                      ", value: " + std::to_string(value));
}

void AdManager::HandleAdFailedToPresentFullScreenContent(const AdError& error) {
    engine::Log::Info("Failed to present the ad (reason: " + error.message + ")");
    FullScreenAdGone();
    // Let go before the new request, because a load that answers inside the call stores its ad
    // here and clearing afterwards would lose it.
    appOpen = nullptr;
    RequestAppOpen();
    StartAppOpenCompletion();
}

void AdManager::HandleAdDidDismissFullScreenContent() {
    engine::Log::Info("Closed app open ad");
    FullScreenAdGone();
    // The finished ad and the showing flag are cleared before the next load is requested, so that
    // an ad delivered inside that call is kept and can be shown.
    appOpen = nullptr;
    isShowingAd = false;
    RequestAppOpen();
    StartAppOpenCompletion();
}

void AdManager::StartAppOpenCompletion() {
    GetWorld().StartRoutine(GetNode(), AppOpenCompletion());
}

engine::Routine AdManager::AppOpenCompletion() {
    engine::Log::Info("StartCompleteMethod");
    // The callback runs a frame later, outside the SDK's own notice.
    co_await engine::NextFrame{};
    if (OnAOAClosed) {
        // Taken out before the call, because the callback may show another ad and store a new one.
        // The explicit null is needed since a moved-from std::function has an unspecified state.
        auto call = std::move(OnAOAClosed);
        OnAOAClosed = nullptr;
        call();
    }
}
