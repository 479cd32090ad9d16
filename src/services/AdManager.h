#pragma once
// The game's single ad controller: starts both ad SDKs with the platform's settings record,
// decides and shows interstitials (capping time, rotation or waterfall), rewarded videos,
// the banner and app-open ads, keeps one of each loaded with a bounded retry, logs the ad
// events, and may show an app-open ad when the app comes back to the foreground.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/DateTime.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Routine.h"
#include "services/AdsSetting.h"

class AdMediationSdk;
class AppOpenAdSdk;
class AppOpenAd;
class Analytics;
class Attribution;
struct AdError;

class AdManager : public engine::Component {
  public:
    static AdManager* Ins;

    // --- configuration and shared state ---------------------------------------------------
    AdsSetting androidSetting;
    AdsSetting iosSetting;
    AdsSetting curSetting;
    bool IsAdsInited = false;
    bool isAdsLeaveApp = false;
    bool IsHideBanner = false;
    int numInterShowed = 0;
    int numRewardShowed = 0;
    // On the ad clock: game-clock seconds that the app spent in the foreground.
    double lastTimeShowFull = 0;
    engine::DateTime lastTimeRefocusShow;

    // --- interstitials ----------------------------------------------------------------------
    bool isAutoLoadFull = true;
    int curRetryFull = 0;
    int maxFullRetryCount = 3;
    std::function<void()> OnFullClosed;
    int curCallNetworkTypeFull = 0;
    int curCallNumFull = 0;

    // --- rewarded ads -----------------------------------------------------------------------
    bool triggerCompleteMethod = false;
    int currentRetryRewardedVideo = 0;
    int maxRetryCount = 3;
    std::function<void(bool)> OnCompleteMethod;
    int curCallNetworkTypeVideo = 0;
    int curCallNumVideo = 0;

    // --- banner and app-open ads ------------------------------------------------------------
    int tierIndex = 1;
    std::shared_ptr<AppOpenAd> appOpen;
    bool showFirstOpen = false;
    bool isShowingAd = false;
    std::function<void()> OnAOAClosed;

    bool CanShowAds() const;
    bool IsAdsLeaveApp() const { return isAdsLeaveApp; }
    void SetIsAdsLeaveApp(bool value) { isAdsLeaveApp = value; }

    // `callback` runs once, one frame after the ad closes, or one frame after the call when
    // no ad is shown. The second form also says whether an interstitial was shown.
    void ShowFull(const std::string& location, std::function<void()> callback);
    void ShowFull(const std::string& location, std::function<void(bool shown)> callback);
    bool CanShowFull() const;
    void RequestFull();

    // `callback(false)` inside the call when nothing can be shown; otherwise true one frame
    // after the reward, false one frame after a close without reward.
    void ShowRewardedVideo(const std::string& location, const std::function<void(bool)>& callback);
    bool IsRewardVideoAvailable();
    void RequestRewardBasedVideo();

    void ShowBanner();
    void HideBanner();
    void ShowAppOpen(const std::string& pos, std::function<void()> callback);
    void RequestApplovinBanner();
    void RequestAppOpen();

    // The refocus rule; the app lifecycle's pause notice calls it (true = to the background).
    void OnApplicationPause(bool pause);

    // Game-clock seconds, not counting time the app spent paused in the background nor time
    // a full-screen advert was on screen.
    double AdClock() const;
    // A full-screen advert of ours is on screen (from its show until its close or failure).
    bool IsFullScreenAdUp() const { return adsOnScreen_ > 0; }

    static void Describe(engine::FieldList<AdManager>& f) {
        f.Field("androidSetting", &AdManager::androidSetting);
        f.Field("iosSetting", &AdManager::iosSetting);
        f.Field("isAutoLoadFull", &AdManager::isAutoLoadFull);
        f.Field("showFirstOpen", &AdManager::showFirstOpen);
        f.Field("maxFullRetryCount", &AdManager::maxFullRetryCount);
        f.Field("maxRetryCount", &AdManager::maxRetryCount);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    AdMediationSdk& Mediation();
    AppOpenAdSdk& AppOpenSdk();
    Analytics& GetAnalytics();
    Attribution& GetAttribution();
    void StartUp();
    void OnSdkInitialized();
    void SubscribeFullNotices();
    void SubscribeRewardNotices();

    void ShowFullSteps();
    void StartFullCompletion();
    void StartVideoCompletion(bool value);
    void StartAppOpenCompletion();

    void OnInterstitialLoadedEvent();
    void OnInterstitialClickedEvent();
    void OnInterstitialFailedEvent(int errorCode);
    void OnInterstitialShowEvent();
    void InterstitialFailedToDisplayEvent(const std::string& message);
    void OnInterstitialDismissedEvent();
    void FullMilestone();

    void OnRewardedAdLoadedEvent();
    void OnRewardedAdFailedEvent(int errorCode);
    void OnRewardedAdFailedToDisplayEvent(int errorCode);
    void OnRewardedAdDisplayedEvent();
    void OnRewardedAdClickedEvent();
    void OnRewardedAdDismissedEvent();
    void OnRewardedAdReceivedRewardEvent();
    void RewardMilestone();

    void OnAppOpenLoaded(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidRecordImpression();
    void HandlePaidEvent(const std::string& currency, int64_t value);
    void HandleAdFailedToPresentFullScreenContent(const AdError& error);
    void HandleAdDidDismissFullScreenContent();

    engine::Routine BannerWait();
    engine::Routine AppOpenWait();
    // Each answers only the request that was current when it started: a routine left over from
    // an earlier request must not answer a newer caller whose ad is still on screen.
    engine::Routine FullCompletion(int request);
    engine::Routine VideoCompletion(bool value, int request);
    engine::Routine AppOpenCompletion();

    void OnPauseChanged(bool pause);
    // The ad clock stands still while the app is away or a full-screen advert is up.
    void FullScreenAdShown();
    void FullScreenAdGone();
    void UpdateAdClock();
    // Ads of the mediation SDK: only once it has started are its notices heard, so only then
    // may anything of it be loaded or shown.
    bool FullReady();
    bool VideoReady();
    void LoadFull();
    void LoadVideo();

    int pauseSubscription_ = 0;
    bool paused_ = false;
    int adsOnScreen_ = 0;
    double stoppedAt_ = -1;  // game clock when the ad clock stopped; -1 while it runs
    double stoppedSeconds_ = 0;
    bool mediationStarted_ = false;
    bool bannerHidden_ = false;   // HideBanner was called in this run
    bool lastFullShown_ = false;  // the latest ShowFull started an interstitial
    int fullRequest_ = 0;         // counts ShowFull calls
    int videoRequest_ = 0;        // counts ShowRewardedVideo calls
};
