#pragma once
// What the game asks of the ad mediation SDK: start-up with a key, and interstitial, rewarded
// and banner ads addressed by ad unit id. Every notice is raised on the main thread inside a
// frame; the game subscribes with `sdk.Interstitial.Loaded += ...`.

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Notice.h"

// Load failure codes of the mediation SDK; other numbers may arrive too.
namespace AdErrorCode {
inline constexpr int NoFill = 204;
inline constexpr int AdLoadFailed = -5001;
inline constexpr int NoNetwork = -1009;
}  // namespace AdErrorCode

// The SDK's own name of an error code, for log lines.
std::string AdErrorCodeName(int code);

enum class BannerPosition { BottomCenter };

class AdMediationSdk {
  public:
    virtual ~AdMediationSdk() = default;

    // Raised once after InitializeSdk, when ads can be loaded.
    engine::Notice SdkInitialized;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void InitializeSdk() = 0;

    struct InterstitialNotices {
        engine::Notice Loaded;
        engine::Notice Clicked;
        engine::Event<int> LoadFailed;  // error code
        engine::Notice Displayed;
        engine::Event<std::string> DisplayFailed;  // error message
        engine::Notice Hidden;
    } Interstitial;
    virtual bool IsInterstitialReady(const std::string& adUnitId) = 0;
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;

    struct RewardedNotices {
        engine::Notice Loaded;
        engine::Event<int> LoadFailed;     // error code
        engine::Event<int> DisplayFailed;  // error code
        engine::Notice Displayed;
        engine::Notice Clicked;
        engine::Notice Hidden;
        engine::Notice RewardReceived;
    } Rewarded;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) = 0;
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

    struct BannerNotices {
        engine::Notice Loaded;
        engine::Event<int> LoadFailed;  // error code
        engine::Notice Clicked;
    } Banner;
    // The banner loads itself and stays invisible until shown.
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
};
