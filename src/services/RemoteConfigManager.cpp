/*
 * Loads the remote configuration as a chain of callbacks: the dependency check leads to
 * registering defaults, then to a fetch, to activation, and at last to copying the values into the
 * public fields. Each completion holds an engine::Ref and tests it first, so the chain ends
 * quietly when the manager is gone. A failed fetch skips activation but still applies values,
 * while a failed dependency check or unusable keys stop the chain and leave the fields and
 * IsFetchComplete as they were.
 */
#include "services/RemoteConfigManager.h"

#include <algorithm>
#include <limits>
#include <set>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "services/HttpRemoteConfigService.h"
#include "services/ServiceHub.h"

RemoteConfigManager* RemoteConfigManager::Ins = nullptr;

namespace {
// Clamps before the cast, so a value outside int lands on the nearest limit instead of wrapping:
// with a 32-bit int, 3000000000 becomes 2147483647.
int NarrowToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
// Casting a double beyond the range of float is undefined, so 1e300 is first brought down to the
// largest float.
float NarrowToFloat(double v) {
    constexpr double most = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -most, most));
}
const char* BoolText(bool v) {
    return v ? "True" : "False";
}
}  // namespace

void RemoteConfigManager::OnCreated() {
    // The first instance is kept across scenes, so a later scene may bring a second one. That one
    // destroys the whole tree it sits in, not just its own node, and returns before it takes Ins
    // or starts a fetch.
    if (Ins != nullptr && Ins != this) {
        GetNode().Root()->Destroy();
        return;
    }
    Ins = this;
    GetWorld().KeepAcrossScenes(GetNode());
    engine::Ref<RemoteConfigManager> self(this);
    Service().CheckAndFixDependencies([self](DependencyStatus status) {
        if (RemoteConfigManager* m = self.Get()) m->OnDependenciesChecked(static_cast<int>(status));
    });
}

void RemoteConfigManager::OnDestroyed() {
    // A duplicate being destroyed must not clear the pointer to the instance that stays.
    if (Ins == this) Ins = nullptr;
}

RemoteConfigService& RemoteConfigManager::Service() {
    ServiceHub& hub = GetWorld().Service<ServiceHub>();
    // The address and time-outs are read only while the hub has no service. Changing the fields
    // later has no effect, and a service installed beforehand is used as it is.
    if (!hub.RemoteConfig()) {
        HttpRemoteConfigService::Endpoint endpoint;
        endpoint.address = configAddress;
        endpoint.allowFile = allowFileAddress;
        // A time-out that is not a positive number would fail every fetch: keep the defaults.
        if (connectTimeoutSeconds > 0)
            endpoint.connectTimeoutSeconds = connectTimeoutSeconds;
        else
            engine::Log::Warning("connectTimeoutSeconds must be positive; using the default");
        if (totalTimeoutSeconds > 0)
            endpoint.totalTimeoutSeconds = totalTimeoutSeconds;
        else
            engine::Log::Warning("totalTimeoutSeconds must be positive; using the default");
        // Joining an empty directory with the file name would give a relative path in the working
        // directory, so the empty path is passed on instead.
        const auto store =
            hub.dataDir.empty() ? std::filesystem::path() : hub.dataDir / "remote_config.json";
        hub.SetRemoteConfig(
            std::make_unique<HttpRemoteConfigService>(GetWorld(), std::move(endpoint), store));
    }
    return *hub.RemoteConfig();
}

// An entry under one of the five configured keys does not last: RegisterDefaults overwrites it
// with the matching field.
void RemoteConfigManager::SetDefault(const std::string& key, engine::Value value) {
    if (defaultsRegistered_) return;
    defaults[key] = std::move(value);
}

void RemoteConfigManager::OnDependenciesChecked(int status) {
    if (static_cast<DependencyStatus>(status) != DependencyStatus::Available) {
        engine::Log::Error("FirebaseInitFalse");
        return;
    }
    engine::Log::Info("FirebaseInitComplete");
    RegisterDefaults();
}

bool RemoteConfigManager::KeysAreUsable() const {
    std::set<std::string> seen;
    // insert gives false for a key already seen. Two equal keys would share one entry in defaults,
    // and the later field would replace the earlier one.
    for (const std::string* key :
         {&LevelPlayKey, &AdsShowedKey, &FullCappingTimeKey, &FullAdsKey, &SexyLevelKey}) {
        if (key->empty() || !seen.insert(*key).second) return false;
    }
    return true;
}

void RemoteConfigManager::RegisterDefaults() {
    if (!KeysAreUsable()) {
        engine::Log::Error(
            "Remote configuration keys must be five distinct, non-empty texts; the remote "
            "configuration is off for this run");
        return;
    }
    // The fields serve as defaults first and as results later, so they must be read here before
    // ApplyValues overwrites them.
    defaults[LevelPlayKey] = numLevelPlay;
    defaults[AdsShowedKey] = numAdsShowed;
    defaults[FullCappingTimeKey] = fullCappingTime;
    defaults[FullAdsKey] = IsAdsOn;
    defaults[SexyLevelKey] = IsSexyLevelOn;
    defaultsRegistered_ = true;
    engine::Ref<RemoteConfigManager> self(this);
    Service().SetDefaults(defaults, [self] {
        if (RemoteConfigManager* m = self.Get()) m->FetchValues();
    });
}

void RemoteConfigManager::FetchValues() {
    engine::Ref<RemoteConfigManager> self(this);
    Service().Fetch(0, [self] {
        if (RemoteConfigManager* m = self.Get()) m->OnFetchCompleted();
    });
}

void RemoteConfigManager::OnFetchCompleted() {
    engine::Log::Info("Firebase Fetch Complete");
    // Without a successful fetch there is nothing new to activate, so the values are read as they
    // stand.
    if (Service().GetLastFetchStatus() != LastFetchStatus::Success) {
        ApplyValues();
        return;
    }
    engine::Ref<RemoteConfigManager> self(this);
    Service().Activate([self] {
        if (RemoteConfigManager* m = self.Get()) m->ApplyValues();
    });
}

void RemoteConfigManager::ApplyValues() {
    if (IsFetchComplete) return;  // the values are read once per run
    RemoteConfigService& service = Service();
    IsFetchComplete = true;
    numLevelPlay = NarrowToInt(service.GetValue(LevelPlayKey).LongValue());
    numAdsShowed = NarrowToInt(service.GetValue(AdsShowedKey).LongValue());
    fullCappingTime = NarrowToFloat(service.GetValue(FullCappingTimeKey).DoubleValue());
    IsAdsOn = service.GetValue(FullAdsKey).BooleanValue();
    IsSexyLevelOn = service.GetValue(SexyLevelKey).BooleanValue();
    // This only labels the log line and the event. It tells how the fetch ended, so a key absent
    // from the fetched document is still reported under "fetched".
    const bool fetched = service.GetLastFetchStatus() == LastFetchStatus::Success;
    engine::Log::Info(std::string("Remote configuration applied from ") +
                      (fetched ? "the fetched document" : "defaults and earlier values") +
                      ": numLevelPlay " + std::to_string(numLevelPlay) + ", numAdsShowed " +
                      std::to_string(numAdsShowed) + ", fullCappingTime " +
                      std::to_string(fullCappingTime) + ", IsAdsOn " + BoolText(IsAdsOn) +
                      ", IsSexyLevelOn " + BoolText(IsSexyLevelOn));
    GetWorld().Service<ServiceHub>().GetAnalytics().LogEvent(
        "remote_config_applied", {{"source", fetched ? "fetched" : "defaults"}});
}
