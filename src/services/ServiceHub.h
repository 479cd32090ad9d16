#pragma once
// Where the game's controllers find the outside services of this world. Anything not installed
// is made on first use: the built-in ad network for both ad SDKs, and no analytics. Tests install
// their own. A world service: world.Service<ServiceHub>().

#include <filesystem>
#include <memory>

#include "services/AdMediationSdk.h"
#include "services/Analytics.h"
#include "services/AppOpenAdSdk.h"
#include "services/RemoteConfigService.h"

namespace engine {
class World;
}
class HouseAdNetwork;

class ServiceHub {
  public:
    explicit ServiceHub(engine::World& world);
    ~ServiceHub();
    ServiceHub(const ServiceHub&) = delete;
    ServiceHub& operator=(const ServiceHub&) = delete;

    // Where services keep their files; empty keeps everything in memory.
    std::filesystem::path dataDir;

    AdMediationSdk& Mediation();
    AppOpenAdSdk& AppOpen();
    // The built-in network, made on first use; the default behind both ad SDKs.
    HouseAdNetwork& House();
    Analytics& GetAnalytics();
    Attribution& GetAttribution();
    // Null until someone installs one; the remote configuration controller installs the
    // fetching service from its scene values when there is none.
    RemoteConfigService* RemoteConfig() const { return remoteConfig_.get(); }

    void SetMediation(std::shared_ptr<AdMediationSdk> sdk) { mediation_ = std::move(sdk); }
    void SetAppOpen(std::shared_ptr<AppOpenAdSdk> sdk) { appOpen_ = std::move(sdk); }
    void SetAnalytics(std::shared_ptr<Analytics> analytics) { analytics_ = std::move(analytics); }
    void SetAttribution(std::shared_ptr<Attribution> attribution) {
        attribution_ = std::move(attribution);
    }
    void SetRemoteConfig(std::unique_ptr<RemoteConfigService> service) {
        remoteConfig_ = std::move(service);
    }

  private:
    engine::World& world_;
    std::shared_ptr<HouseAdNetwork> house_;
    std::shared_ptr<AdMediationSdk> mediation_;
    std::shared_ptr<AppOpenAdSdk> appOpen_;
    std::shared_ptr<Analytics> analytics_;
    std::shared_ptr<Attribution> attribution_;
    std::unique_ptr<RemoteConfigService> remoteConfig_;
};

// The desktop build's services: analytics and attribution as JSON lines in `dataDir`, the
// built-in ad network (its ads close by themselves when `headless`), fetched configuration
// kept in `dataDir`. Call before the start scene loads.
void InstallDesktopServices(engine::World& world, const std::filesystem::path& dataDir,
                            bool headless = true);
