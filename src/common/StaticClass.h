#pragma once
// App links and platform questions shared by the screens: the store page (rate, more games,
// share), which platform this is, and the names of stored flags other parts read.

#include <string>

namespace engine {
class World;
}

class StaticClass {
  public:
    // Stored-flag key names.
    static inline const std::string RATE = "IsRate";
    static inline const std::string MORE_GAME = "MoreGame";
    static inline const std::string ADS_SETTING = "AdsSetting";
    static inline const std::string ALARM_SETTING = "AlarmSetting";

    // Store page prefix and app identifier; set from the start scene (AppLinkSettings).
    static inline std::string storePageAddress;
    static inline std::string appIdentifier;
    // The world whose preference store the links use; the start scene's settings set it.
    static void Attach(engine::World* world) { world_ = world; }
    static engine::World* AttachedWorld() { return world_; }

    // The store page of this app: the prefix with the identifier appended.
    static std::string StorePageLink() { return storePageAddress + appIdentifier; }

    static void RateApp();
    static void MoreGame();
    static std::string MoreGameLink();
    static void SetMoreGameLink(const std::string& link);

    void ShareApp();
    static bool IsAndroid();
    static bool IsIOS() { return false; }
    static bool IsIpad();

  private:
    static inline engine::World* world_ = nullptr;
};
