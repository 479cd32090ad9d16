/*
 * Holds the services of a world and makes missing ones on demand: the getters here fill an empty
 * pointer on first use and return a reference, so callers need no null check. A Set call replaces
 * the pointer, so a reference taken earlier should not be kept across it.
 */
#include "services/ServiceHub.h"

#include "engine/scene/World.h"
#include "services/HouseAdNetwork.h"
#include "services/JsonLinesLog.h"

ServiceHub::ServiceHub(engine::World& world) : world_(world) {}
ServiceHub::~ServiceHub() = default;

HouseAdNetwork& ServiceHub::House() {
    if (!house_) house_ = std::make_shared<HouseAdNetwork>(world_);
    return *house_;
}

AdMediationSdk& ServiceHub::Mediation() {
    // The pointer is built with an empty owner: it is non-null but shares no ownership, and house_
    // alone keeps the network alive.
    if (!mediation_)
        mediation_ = std::shared_ptr<AdMediationSdk>(std::shared_ptr<void>(), &House());
    return *mediation_;
}

AppOpenAdSdk& ServiceHub::AppOpen() {
    if (!appOpen_) appOpen_ = std::shared_ptr<AppOpenAdSdk>(std::shared_ptr<void>(), &House());
    return *appOpen_;
}

Analytics& ServiceHub::GetAnalytics() {
    if (!analytics_) analytics_ = std::make_shared<NoAnalytics>();
    return *analytics_;
}

Attribution& ServiceHub::GetAttribution() {
    if (!attribution_) attribution_ = std::make_shared<NoAnalytics>();
    return *attribution_;
}

void InstallDesktopServices(engine::World& world, const std::filesystem::path& dataDir,
                            bool headless) {
    ServiceHub& hub = world.Service<ServiceHub>();
    hub.dataDir = dataDir;
    hub.SetAnalytics(std::make_shared<JsonLinesAnalytics>(world, dataDir / "analytics.jsonl"));
    hub.SetAttribution(
        std::make_shared<JsonLinesAttribution>(world, dataDir / "attribution.jsonl"));
    // Calling House() creates the network now rather than at the first ad.
    hub.House().SetAutoClose(headless);
}
