// Interstitials: the decision to show one, its load with bounded retries, and its events.

#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/World.h"
#include "services/AdManager.h"
#include "services/AdMediationSdk.h"
#include "services/AdRotation.h"
#include "services/Analytics.h"
#include "services/RemoteConfigManager.h"

namespace {
// Without it a sum such as 24.9999999 would miss a capping of 25 through rounding alone.
constexpr double kClockMargin = 1e-6;  // the game clock is a sum of frame steps
const char* TrueFalse(bool v) {
    return v ? "True" : "False";
}
}  // namespace

// Wraps the callback for the plain form and reads lastFullShown_ only when it runs. FullCompletion
// answers just the latest request, so the flag belongs to this call. If the controller is gone the
// answer is false.
void AdManager::ShowFull(const std::string& location, std::function<void(bool)> callback) {
    engine::Ref<AdManager> self(this);
    ShowFull(location, std::function<void()>([self, callback = std::move(callback)] {
                 AdManager* m = self.Get();
                 if (callback) callback(m && m->lastFullShown_);
             }));
}

void AdManager::ShowFull(const std::string& location, std::function<void()> callback) {
    // Replaces a callback still waiting from an earlier call, which then is not run; the new
    // number makes a completion already under way for that call do nothing.
    OnFullClosed = std::move(callback);
    ++fullRequest_;
    lastFullShown_ = false;
    GetAnalytics().LogEvent("show_interstitial_ads",
                            {{"has_ads", TrueFalse(FullReady())}, {"placement", location}});
    if (CanShowAds() && CanShowFull()) {
        const AdKind interstitials{[this] { return FullReady(); }, [this] { LoadFull(); },
                                   [this] { ShowFullSteps(); }};
        AdRotation rotation{curCallNetworkTypeFull, curCallNumFull};
        // With any result but Nothing, the callback waits for the hidden or display-failed notice.
        // Otherwise the completion below answers it on the next frame.
        if (OfferAd(curSetting, curSetting.FullNumShowAds, rotation, interstitials) !=
            AdOffered::Nothing)
            return;
    }
    StartFullCompletion();
}

// The started flag is tested first, so the SDK is not asked before its start-up notice has come.
bool AdManager::FullReady() {
    return mediationStarted_ && Mediation().IsInterstitialReady(curSetting.FULL_ID_APPLOVIN);
}

void AdManager::LoadFull() {
    if (mediationStarted_) Mediation().LoadInterstitial(curSetting.FULL_ID_APPLOVIN);
}

// Runs when the rotation picks the interstitial. The time is taken before the ad clock stops:
// shown at 40 and closed 30 seconds later, the clock still reads 40, and a capping of 25 is met at
// 65. All state is set before the SDK call, so a notice raised inside it finds the advert counted.
void AdManager::ShowFullSteps() {
    isAdsLeaveApp = true;
    lastTimeShowFull = AdClock();
    lastFullShown_ = true;
    FullScreenAdShown();
    Mediation().ShowInterstitial(curSetting.FULL_ID_APPLOVIN);
}

bool AdManager::CanShowFull() const {
    // Read on each call, so a value fetched after start-up takes effect at once; 25 applies when
    // there is no configuration manager.
    const float capping =
        RemoteConfigManager::Ins ? RemoteConfigManager::Ins->fullCappingTime : 25.0f;
    return AdClock() - lastTimeShowFull + kClockMargin >= capping;
}

void AdManager::StartFullCompletion() {
    GetWorld().StartRoutine(GetNode(), FullCompletion(fullRequest_));
}

engine::Routine AdManager::FullCompletion(int request) {
    engine::Log::Info("StartCompleteMethod");
    co_await engine::NextFrame{};
    // If a new ShowFull raises the number from 4 to 5 during the frame's wait, the routine for 4
    // leaves the newer callback alone.
    if (OnFullClosed && request == fullRequest_) {
        // Emptied before the call, because the callback may itself call ShowFull and store the
        // next one.
        auto call = std::move(OnFullClosed);
        OnFullClosed = nullptr;
        call();
    }
}

void AdManager::RequestFull() {
    if (!curSetting.IsUseApplovin) return;
    AdMediationSdk& sdk = Mediation();
    if (sdk.IsInterstitialReady(curSetting.FULL_ID_APPLOVIN)) return;
    sdk.LoadInterstitial(curSetting.FULL_ID_APPLOVIN);
}

// Hidden and DisplayFailed are the two endings that release the ad clock and answer the caller;
// the others log, mark a click or manage the retries.
void AdManager::SubscribeFullNotices() {
    auto& n = Mediation().Interstitial;
    n.Loaded.Subscribe(this, &AdManager::OnInterstitialLoadedEvent);
    n.Clicked.Subscribe(this, &AdManager::OnInterstitialClickedEvent);
    n.LoadFailed.Subscribe(this, &AdManager::OnInterstitialFailedEvent);
    n.Displayed.Subscribe(this, &AdManager::OnInterstitialShowEvent);
    n.DisplayFailed.Subscribe(this, &AdManager::InterstitialFailedToDisplayEvent);
    n.Hidden.Subscribe(this, &AdManager::OnInterstitialDismissedEvent);
}

void AdManager::OnInterstitialLoadedEvent() {
    // A successful load gives the next run of failures its full number of retries.
    curRetryFull = 0;
}

void AdManager::OnInterstitialClickedEvent() {
    isAdsLeaveApp = true;
}

void AdManager::OnInterstitialFailedEvent(int errorCode) {
    engine::Log::Info("Interstitial AppLovin load failed");
    if (errorCode == AdErrorCode::NoFill || errorCode == AdErrorCode::AdLoadFailed)
        GetAnalytics().LogEvent("Monetize_no_interstitial");
    else if (errorCode == AdErrorCode::NoNetwork)
        GetAnalytics().LogEvent("Monetize_interstitial_no_internet");
    // Retries at once, up to the limit: with 3, the first failure and three reloads make four
    // attempts. The count then stays at 3 until a load succeeds.
    if (curRetryFull < maxFullRetryCount) {
        ++curRetryFull;
        Mediation().LoadInterstitial(curSetting.FULL_ID_APPLOVIN);
    }
}

void AdManager::OnInterstitialShowEvent() {
    GetAnalytics().LogEvent("Monetize_interstitial_success");
}

void AdManager::InterstitialFailedToDisplayEvent(const std::string& message) {
    GetAnalytics().LogEvent("Monetize_interstitial_failed");
    engine::Log::Error(message);
    // The show was counted before the SDK was called, so a failed display has to take it back or
    // the ad clock would stand still.
    FullScreenAdGone();
    if (isAutoLoadFull) Mediation().LoadInterstitial(curSetting.FULL_ID_APPLOVIN);
    StartFullCompletion();
}

void AdManager::OnInterstitialDismissedEvent() {
    FullScreenAdGone();
    if (isAutoLoadFull) Mediation().LoadInterstitial(curSetting.FULL_ID_APPLOVIN);
    StartFullCompletion();
    // Counted before the caller's callback runs, since the completion started above waits a frame.
    FullMilestone();
}

// Counts closed interstitials up to 3 across runs and reports the third once. Going from 2 to 3
// sends both events; a stored 3 returns at the top in later runs.
void AdManager::FullMilestone() {
    if (numInterShowed >= 3) return;
    ++numInterShowed;
    GetWorld().Prefs().SetInt("NumInterShowed", numInterShowed);
    if (numInterShowed != 3) return;
    GetAnalytics().LogEvent("impdau_inter_passed", {{"ImpdauPassed", int64_t{3}}});
    GetAttribution().SendEvent("impdau_inter_passed", {{"ImpdauPassed", "3"}});
}
