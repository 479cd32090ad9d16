#pragma once
// A world with the remote configuration controller and the ad controller started over scripted
// services, as the start scene creates them.

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "services/AdManager.h"
#include "services/RemoteConfigManager.h"
#include "services/ServiceFakes.h"
#include "services/ServiceHub.h"
#include "support/TestWorld.h"

namespace testing_support {

struct AdTestRig {
    TestWorld tw;
    std::shared_ptr<ScriptedAdSdk> sdk = std::make_shared<ScriptedAdSdk>(*tw);
    std::shared_ptr<RecordingAnalytics> events = std::make_shared<RecordingAnalytics>();
    AdsSetting setting = DefaultSetting();
    nlohmann::json remote = {{"ads", true}, {"capping", 25}};
    bool isAutoLoadFull = true;
    bool showFirstOpen = false;
    // Leaves both ad SDKs to the built-in network instead of the scripted one.
    bool useHouseNetwork = false;
    AdManager* ads = nullptr;

    static AdsSetting DefaultSetting() {
        AdsSetting s;
        s.IsUseApplovin = true;
        s.SDK_KEY_APPLOVIN = "sdk-key";
        s.FULL_ID_APPLOVIN = "full-unit";
        s.REWARD_ID_APPLOVIN = "reward-unit";
        s.BANNER_ID_APPLOVIN = "banner-unit";
        s.ID_TIER_1 = "open-1";
        s.ID_TIER_2 = "open-2";
        s.ID_TIER_3 = "open-3";
        return s;
    }

    // Installs the services and creates both controllers; `settle` frames let the SDK start
    // and the remote values arrive.
    void Start(int settle = 6) {
        ServiceHub& hub = tw->Service<ServiceHub>();
        if (!useHouseNetwork) {
            hub.SetMediation(sdk);
            hub.SetAppOpen(sdk);
        }
        hub.SetAnalytics(events);
        hub.SetAttribution(events);
        hub.SetRemoteConfig(std::make_unique<FixedRemoteConfig>(*tw, remote));

        auto config = tw->CreateDetached("RemoteConfigManager");
        auto* rc = config->AddComponent<RemoteConfigManager>();
        rc->LevelPlayKey = "level_play";
        rc->AdsShowedKey = "ads_showed";
        rc->FullCappingTimeKey = "capping";
        rc->FullAdsKey = "ads";
        rc->SexyLevelKey = "level_order";
        tw->AddRoot(std::move(config));

        auto node = tw->CreateDetached("AdManager");
        ads = node->AddComponent<AdManager>();
        ads->iosSetting = setting;
        ads->androidSetting = setting;
        ads->isAutoLoadFull = isAutoLoadFull;
        ads->showFirstOpen = showFirstOpen;
        tw->AddRoot(std::move(node));
        tw.Step(settle);
    }
};

}  // namespace testing_support
