/*
 * Lets a test play the ad network, the config server and the event collectors. Notices of a
 * finished start-up and of config steps go through the world's MainThreadQueue, so they run when
 * that queue is worked off and not inside the call that asked. App-open loads differ:
 * ScriptedAdSdk keeps their callbacks until AnswerAppOpen is called. Fill flags, counters and
 * recorded events are public, so a test sets them, steps the world and reads the results.
 * ScriptedAdSdk and FixedRemoteConfig hold the world by reference, so it must outlive them.
 */
#pragma once
// Stand-ins for the outside services that a test scripts step by step: an ad SDK whose fills and
// notices the test decides, a remote config service with fixed values, and analytics that
// remember every event.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/World.h"
#include "services/AdMediationSdk.h"
#include "services/Analytics.h"
#include "services/AppOpenAdSdk.h"
#include "services/MainThreadQueue.h"
#include "services/RemoteConfigService.h"

namespace testing_support {

struct RecordedEvent {
    std::string name;
    std::map<std::string, std::string> values;  // integers as decimal text
};

class RecordingAnalytics : public Analytics, public Attribution {
  public:
    std::vector<RecordedEvent> analytics, attribution;

    // A parameter that holds no string is read as int64_t, and std::get throws if it holds
    // neither. The values land in a map, so a name given twice keeps its last value: level 3 and
    // then level 4 is recorded as "4".
    void LogEvent(const std::string& name,
                  const std::vector<AnalyticsParameter>& parameters) override {
        RecordedEvent e{name, {}};
        for (const auto& p : parameters)
            e.values[p.name] = std::holds_alternative<std::string>(p.value)
                                   ? std::get<std::string>(p.value)
                                   : std::to_string(std::get<int64_t>(p.value));
        analytics.push_back(std::move(e));
    }
    void SendEvent(const std::string& name,
                   const std::map<std::string, std::string>& values) override {
        attribution.push_back({name, values});
    }
    int Count(const std::vector<RecordedEvent>& list, const std::string& name) const {
        int n = 0;
        for (const auto& e : list) n += e.name == name;
        return n;
    }
    int Analytics(const std::string& name) const { return Count(analytics, name); }
    int Attribution(const std::string& name) const { return Count(attribution, name); }
};

class ScriptedAppOpenAd : public AppOpenAd {
  public:
    int shows = 0;
    void Show() override { ++shows; }
};

// Ads are ready only when the test says so; loads and shows are counted; notices are raised by
// the test itself.
class ScriptedAdSdk : public AdMediationSdk, public AppOpenAdSdk {
  public:
    explicit ScriptedAdSdk(engine::World& world) : world_(world) {}

    std::string key;
    bool fullReady = false, rewardReady = false;
    int fullLoads = 0, rewardLoads = 0, fullShows = 0, rewardShows = 0;
    bool bannerCreated = false, bannerVisible = false;
    bool appOpenInitialized = false;
    struct AppOpenRequest {
        std::string adUnitId;
        LoadCallback done;
    };
    std::vector<AppOpenRequest> appOpenRequests;

    void SetSdkKey(const std::string& k) override { key = k; }
    // The notice is only queued here, so a caller can still subscribe to SdkInitialized between
    // this call and the run of the queue. The lambda keeps a bare this: the fake must still be
    // alive when it runs.
    void InitializeSdk() override {
        world_.Service<MainThreadQueue>().Post([this] { SdkInitialized.Raise(); });
    }
    bool IsInterstitialReady(const std::string&) override { return fullReady; }
    void LoadInterstitial(const std::string&) override { ++fullLoads; }
    // A show uses up the fill, so the test must set fullReady again before another advert counts
    // as ready. No notice is raised here.
    void ShowInterstitial(const std::string&) override {
        ++fullShows;
        fullReady = false;
    }
    bool IsRewardedAdReady(const std::string&) override { return rewardReady; }
    void LoadRewardedAd(const std::string&) override { ++rewardLoads; }
    void ShowRewardedAd(const std::string&) override {
        ++rewardShows;
        rewardReady = false;
    }
    void CreateBanner(const std::string&, BannerPosition) override { bannerCreated = true; }
    void SetBannerBackgroundColor(const std::string&, engine::Color) override {}
    void ShowBanner(const std::string&) override { bannerVisible = true; }
    void HideBanner(const std::string&) override { bannerVisible = false; }

    void Initialize(std::function<void()> onReady) override {
        appOpenInitialized = true;
        world_.Service<MainThreadQueue>().Post(std::move(onReady));
    }
    void Load(const std::string& adUnitId, ScreenOrientation, const AdRequest&,
              LoadCallback done) override {
        appOpenRequests.push_back({adUnitId, std::move(done)});
    }
    // Answers the latest app-open request; returns the ad it handed over, if any.
    std::shared_ptr<ScriptedAppOpenAd> AnswerAppOpen(bool filled) {
        // Needs at least one request. The callback leaves the vector before it runs, because it
        // may lead to another Load, whose push_back can move the elements. Clearing the slot
        // beforehand also makes sure that the answered request is cleared and not a newer one.
        auto done = std::move(appOpenRequests.back().done);
        appOpenRequests.back().done = nullptr;
        if (!filled) {
            done(nullptr, AdError{"No fill"});
            return nullptr;
        }
        auto ad = std::make_shared<ScriptedAppOpenAd>();
        done(ad, std::nullopt);
        return ad;
    }

  private:
    engine::World& world_;
};

// Every completion comes a frame later through the main-thread queue, as with the real one.
class FixedRemoteConfig : public RemoteConfigService {
  public:
    FixedRemoteConfig(engine::World& world, nlohmann::json values,
                      DependencyStatus status = DependencyStatus::Available)
        : world_(world), values_(std::move(values)), status_(status) {}

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
        Post([done, s = status_] { done(s); });
    }
    void SetDefaults(const std::map<std::string, engine::Value>& d,
                     std::function<void()> done) override {
        // The defaults count at once; only the completion waits for the queue.
        defaults_ = d;
        Post(std::move(done));
    }
    void Fetch(double, std::function<void()> done) override { Post(std::move(done)); }
    LastFetchStatus GetLastFetchStatus() const override { return LastFetchStatus::Success; }
    void Activate(std::function<void()> done) override { Post(std::move(done)); }
    // The constructor's values are visible even without a Fetch or Activate. With values {"speed":
    // 2} and a default speed of 1, ConfigValue gets both 2 and 1; for a key found in neither, it
    // gets an empty optional and a default-built Value.
    ConfigValue GetValue(const std::string& key) const override {
        std::optional<nlohmann::json> remote;
        // The const operator[] of the json type needs an existing key, hence the check.
        if (values_.contains(key)) remote = values_[key];
        auto it = defaults_.find(key);
        return ConfigValue(key, remote, it != defaults_.end() ? it->second : engine::Value());
    }

  private:
    void Post(std::function<void()> f) { world_.Service<MainThreadQueue>().Post(std::move(f)); }
    engine::World& world_;
    nlohmann::json values_;
    DependencyStatus status_;
    std::map<std::string, engine::Value> defaults_;
};

}  // namespace testing_support
