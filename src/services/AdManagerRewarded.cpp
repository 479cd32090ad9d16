// Rewarded videos: showing one on the player's request, its load with bounded retries, the
// answer to the caller and the events.

#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/World.h"
#include "services/AdManager.h"
#include "services/AdMediationSdk.h"
#include "services/AdRotation.h"
#include "services/Analytics.h"

// Stores the callback, a new request number and triggerCompleteMethod before making the offer,
// because the notices of the opened video read them later. A new request replaces a stored
// callback that is still waiting.
void AdManager::ShowRewardedVideo(const std::string& location,
                                  const std::function<void(bool)>& callback) {
    OnCompleteMethod = callback;
    ++videoRequest_;
    triggerCompleteMethod = true;
    GetAnalytics().LogEvent("show_rewarded_ads", {{"has_ads", VideoReady() ? "True" : "False"},
                                                  {"placement", location}});
    const AdKind videos{[this] { return VideoReady(); }, [this] { LoadVideo(); },
                        [this] {
                            // FullScreenAdShown here is matched by FullScreenAdGone in the
                            // handlers for dismissal and for a failed display.
                            isAdsLeaveApp = true;
                            FullScreenAdShown();
                            Mediation().ShowRewardedAd(curSetting.REWARD_ID_APPLOVIN);
                        }};
    // The rotation holds references to the manager's counters, so its progress outlives this local
    // object.
    AdRotation rotation{curCallNetworkTypeVideo, curCallNumVideo};
    switch (OfferAd(curSetting, curSetting.RewardNumShowAds, rotation, videos)) {
        case AdOffered::ByWaterfall:
            // The placement's own event is the waterfall's alone.
            GetAnalytics().LogEvent(location);
            return;
        case AdOffered::ByRotation:
            return;
        case AdOffered::Nothing:
            break;
    }
    // No video was opened, so no dismissal or reward will follow; the caller hears false before
    // this method returns.
    if (callback) callback(false);
}

bool AdManager::VideoReady() {
    return mediationStarted_ && Mediation().IsRewardedAdReady(curSetting.REWARD_ID_APPLOVIN);
}

void AdManager::LoadVideo() {
    if (mediationStarted_) Mediation().LoadRewardedAd(curSetting.REWARD_ID_APPLOVIN);
}

bool AdManager::IsRewardVideoAvailable() {
    return VideoReady();
}

void AdManager::StartVideoCompletion(bool value) {
    // The request number is copied now, so the answer stays tied to the request that was current
    // when the notice arrived.
    GetWorld().StartRoutine(GetNode(), VideoCompletion(value, videoRequest_));
}

engine::Routine AdManager::VideoCompletion(bool value, int request) {
    co_await engine::NextFrame{};
    // A newer ShowRewardedVideo during the waiting frame raises videoRequest_, and the older
    // answer is dropped instead of reaching the new callback: with 4 waiting and videoRequest_ at
    // 5, nothing is called.
    if (OnCompleteMethod && request == videoRequest_) {
        // The callback is moved out and the member cleared before the call, so a callback that
        // asks for another video can store a new one without losing it.
        auto call = std::move(OnCompleteMethod);
        OnCompleteMethod = nullptr;
        call(value);
    }
}

void AdManager::RequestRewardBasedVideo() {
    if (!curSetting.IsUseApplovin) return;
    AdMediationSdk& sdk = Mediation();
    if (sdk.IsRewardedAdReady(curSetting.REWARD_ID_APPLOVIN)) return;
    sdk.LoadRewardedAd(curSetting.REWARD_ID_APPLOVIN);
}

void AdManager::SubscribeRewardNotices() {
    auto& n = Mediation().Rewarded;
    n.Loaded.Subscribe(this, &AdManager::OnRewardedAdLoadedEvent);
    n.LoadFailed.Subscribe(this, &AdManager::OnRewardedAdFailedEvent);
    n.DisplayFailed.Subscribe(this, &AdManager::OnRewardedAdFailedToDisplayEvent);
    n.Displayed.Subscribe(this, &AdManager::OnRewardedAdDisplayedEvent);
    n.Clicked.Subscribe(this, &AdManager::OnRewardedAdClickedEvent);
    n.Hidden.Subscribe(this, &AdManager::OnRewardedAdDismissedEvent);
    n.RewardReceived.Subscribe(this, &AdManager::OnRewardedAdReceivedRewardEvent);
}

void AdManager::OnRewardedAdLoadedEvent() {
    currentRetryRewardedVideo = 0;
}

void AdManager::OnRewardedAdFailedEvent(int errorCode) {
    if (errorCode == AdErrorCode::NoFill || errorCode == AdErrorCode::AdLoadFailed)
        GetAnalytics().LogEvent("Monetize_no_reward");
    else if (errorCode == AdErrorCode::NoNetwork)
        GetAnalytics().LogEvent("Monetize_reward_no_internet");
    engine::Log::Info("Rewarded ad failed to load with error code: " + AdErrorCodeName(errorCode));
    // Retries at once, without a wait. With maxRetryCount at 3, three failures in a row each
    // request again and the fourth does not; the counter returns to 0 when a load succeeds.
    if (currentRetryRewardedVideo < maxRetryCount) {
        ++currentRetryRewardedVideo;
        Mediation().LoadRewardedAd(curSetting.REWARD_ID_APPLOVIN);
    }
}

void AdManager::OnRewardedAdFailedToDisplayEvent(int errorCode) {
    GetAnalytics().LogEvent("Monetize_reward_failed");
    FullScreenAdGone();
    engine::Log::Info("Rewarded ad failed to display with error code: " +
                      AdErrorCodeName(errorCode));
    Mediation().LoadRewardedAd(curSetting.REWARD_ID_APPLOVIN);
}

void AdManager::OnRewardedAdDisplayedEvent() {
    GetAnalytics().LogEvent("Monetize_reward_success");
}

void AdManager::OnRewardedAdClickedEvent() {
    isAdsLeaveApp = true;
}

void AdManager::OnRewardedAdDismissedEvent() {
    FullScreenAdGone();
    Mediation().LoadRewardedAd(curSetting.REWARD_ID_APPLOVIN);
    // A reward has already cleared the flag, so closing the advert after it does not follow the
    // true answer with a false one.
    if (triggerCompleteMethod) StartVideoCompletion(false);
}

void AdManager::OnRewardedAdReceivedRewardEvent() {
    triggerCompleteMethod = false;
    Mediation().LoadRewardedAd(curSetting.REWARD_ID_APPLOVIN);
    StartVideoCompletion(true);
    RewardMilestone();
}

// Both events go out on the one call that moves the count from 2 to 3. The new count is saved
// first, and at 3 the first line returns, so nothing more is counted or sent.
void AdManager::RewardMilestone() {
    if (numRewardShowed >= 3) return;
    ++numRewardShowed;
    GetWorld().Prefs().SetInt("NumRewardShowed", numRewardShowed);
    if (numRewardShowed != 3) return;
    GetAnalytics().LogEvent("impdau_reward_passed", {{"ImpdauPassed", int64_t{3}}});
    GetAttribution().SendEvent("impdau_reward_passed", {{"ImpdauPassed", "3"}});
}
