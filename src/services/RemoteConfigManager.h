#pragma once
// Fetches, once per run, the values operators may change without a release (the ads switch, the
// interstitial capping time, the level order), registers the game's defaults for them, and
// copies the applied values into public fields that the ad and gameplay controllers read.

#include <map>
#include <string>

#include "engine/core/Args.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class RemoteConfigService;

class RemoteConfigManager : public engine::Component {
  public:
    static RemoteConfigManager* Ins;

    bool IsFetchComplete = false;
    std::string LevelPlayKey;
    std::string AdsShowedKey;
    std::string FullCappingTimeKey;
    std::string FullAdsKey;
    std::string SexyLevelKey;
    int numLevelPlay = 5;
    int numAdsShowed = 4;
    float fullCappingTime = 25;
    bool IsAdsOn = false;
    bool IsSexyLevelOn = false;
    std::map<std::string, engine::Value> defaults;

    // Where the configuration document comes from: https (http only on this machine), or a
    // file: address when `allowFileAddress` says so. Empty: no address, the fetch fails.
    std::string configAddress;
    bool allowFileAddress = false;
    float connectTimeoutSeconds = 10;
    float totalTimeoutSeconds = 20;

    // Only has an effect before the defaults are registered.
    void SetDefault(const std::string& key, engine::Value value);

    static void Describe(engine::FieldList<RemoteConfigManager>& f) {
        f.Field("LevelPlayKey", &RemoteConfigManager::LevelPlayKey);
        f.Field("AdsShowedKey", &RemoteConfigManager::AdsShowedKey);
        f.Field("FullCappingTimeKey", &RemoteConfigManager::FullCappingTimeKey);
        f.Field("FullAdsKey", &RemoteConfigManager::FullAdsKey);
        f.Field("SexyLevelKey", &RemoteConfigManager::SexyLevelKey);
        f.Field("numLevelPlay", &RemoteConfigManager::numLevelPlay);
        f.Field("numAdsShowed", &RemoteConfigManager::numAdsShowed);
        f.Field("fullCappingTime", &RemoteConfigManager::fullCappingTime);
        f.Field("IsAdsOn", &RemoteConfigManager::IsAdsOn);
        f.Field("IsSexyLevelOn", &RemoteConfigManager::IsSexyLevelOn);
        f.Field("configAddress", &RemoteConfigManager::configAddress);
        f.Field("allowFileAddress", &RemoteConfigManager::allowFileAddress);
        f.Field("connectTimeoutSeconds", &RemoteConfigManager::connectTimeoutSeconds);
        f.Field("totalTimeoutSeconds", &RemoteConfigManager::totalTimeoutSeconds);
    }

  protected:
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    RemoteConfigService& Service();
    void OnDependenciesChecked(int status);
    void RegisterDefaults();
    void FetchValues();
    void OnFetchCompleted();
    void ApplyValues();
    bool KeysAreUsable() const;

    bool defaultsRegistered_ = false;
};
