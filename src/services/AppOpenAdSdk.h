#pragma once
// What the game asks of the app-open ad SDK: start-up, loading an ad for an ad unit id, and the
// notices of one loaded ad. Every callback and notice arrives on the main thread inside a frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Notice.h"

enum class ScreenOrientation { Portrait };

struct AdRequest {};

struct AdError {
    std::string message;
};

// One loaded app-open ad.
class AppOpenAd {
  public:
    virtual ~AppOpenAd() = default;

    engine::Notice OnAdFullScreenContentClosed;
    engine::Event<AdError> OnAdFullScreenContentFailed;
    engine::Notice OnAdFullScreenContentOpened;
    engine::Notice OnAdImpressionRecorded;
    engine::Event<std::string, int64_t> OnAdPaid;  // currency code, amount

    // Later opened then closed, or failed.
    virtual void Show() = 0;
};

class AppOpenAdSdk {
  public:
    using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError>)>;

    virtual ~AppOpenAdSdk() = default;
    // `onReady` runs once when the SDK is ready.
    virtual void Initialize(std::function<void()> onReady) = 0;
    virtual AdRequest BuildRequest() { return {}; }
    // `done` runs once, with an ad or with an error.
    virtual void Load(const std::string& adUnitId, ScreenOrientation orientation,
                      const AdRequest& request, LoadCallback done) = 0;
};
