#pragma once
// The ad configuration shipped with the app, one record per platform: which SDKs are used,
// their key and ad unit ids, the banner switches and the order in which ad networks are asked.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Fields.h"

enum class AdNetworkType { ADMOB = 0, VELLO = 1 };

template <>
struct engine::EnumNames<AdNetworkType> {
    static constexpr std::array<std::string_view, 2> names{"ADMOB", "VELLO"};
};

// One entry of a rotation: `numShow` ads in a row from `type`, then the next entry.
struct NumShowAds {
    AdNetworkType type = AdNetworkType::ADMOB;
    int numShow = 0;

    NumShowAds() = default;
    NumShowAds(AdNetworkType t, int n) : type(t), numShow(n) {}

    static void Describe(engine::FieldList<NumShowAds>& f) {
        f.Field("type", &NumShowAds::type);
        f.Field("numShow", &NumShowAds::numShow);
    }
};

struct AdsSetting {
    bool IsUseApplovin = false;
    // Keys and ad unit ids are configuration: they never go to the log.
    std::string SDK_KEY_APPLOVIN;
    std::string BANNER_ID_APPLOVIN;
    std::string FULL_ID_APPLOVIN;
    std::string REWARD_ID_APPLOVIN;
    std::string ID_TIER_1;
    std::string ID_TIER_2;
    std::string ID_TIER_3;
    bool IsShowBanner = false;
    bool IsBannerInStart = false;
    int TimeBetweenRefocusShow = 5;  // seconds
    bool IsUseWaterFall = false;
    std::vector<AdNetworkType> WaterFallAds{AdNetworkType::ADMOB, AdNetworkType::VELLO};
    std::vector<NumShowAds> FullNumShowAds{{AdNetworkType::ADMOB, 2}, {AdNetworkType::VELLO, 1}};
    std::vector<NumShowAds> RewardNumShowAds{{AdNetworkType::ADMOB, 2}, {AdNetworkType::VELLO, 1}};
    bool IsRefocusShowAds = true;

    static void Describe(engine::FieldList<AdsSetting>& f) {
        f.Field("IsUseApplovin", &AdsSetting::IsUseApplovin);
        f.Field("SDK_KEY_APPLOVIN", &AdsSetting::SDK_KEY_APPLOVIN);
        f.Field("BANNER_ID_APPLOVIN", &AdsSetting::BANNER_ID_APPLOVIN);
        f.Field("FULL_ID_APPLOVIN", &AdsSetting::FULL_ID_APPLOVIN);
        f.Field("REWARD_ID_APPLOVIN", &AdsSetting::REWARD_ID_APPLOVIN);
        f.Field("ID_TIER_1", &AdsSetting::ID_TIER_1);
        f.Field("ID_TIER_2", &AdsSetting::ID_TIER_2);
        f.Field("ID_TIER_3", &AdsSetting::ID_TIER_3);
        f.Field("IsShowBanner", &AdsSetting::IsShowBanner);
        f.Field("IsBannerInStart", &AdsSetting::IsBannerInStart);
        f.Field("TimeBetweenRefocusShow", &AdsSetting::TimeBetweenRefocusShow);
        f.Field("IsUseWaterFall", &AdsSetting::IsUseWaterFall);
        f.Field("WaterFallAds", &AdsSetting::WaterFallAds);
        f.Field("FullNumShowAds", &AdsSetting::FullNumShowAds);
        f.Field("RewardNumShowAds", &AdsSetting::RewardNumShowAds);
        f.Field("IsRefocusShowAds", &AdsSetting::IsRefocusShowAds);
    }
};
