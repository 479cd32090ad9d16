#pragma once
// What the game asks of the remote config service: a dependency check, registered defaults, one
// fetch, activation, and typed reads. Every completion arrives on the main thread inside a frame.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Args.h"

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableMissing,
    UnavailableOther
};
enum class LastFetchStatus { Success, Failure, Pending };

// One configuration value as read back: the activated value of the key when there is one, else
// the registered default. A value of another type than asked falls back to the default with one
// log line.
class ConfigValue {
  public:
    ConfigValue(std::string key, std::optional<nlohmann::json> remote, engine::Value fallback)
        : key_(std::move(key)), remote_(std::move(remote)), default_(std::move(fallback)) {}

    int64_t LongValue() const;
    double DoubleValue() const;
    bool BooleanValue() const;
    // The activated value was used, as opposed to the default.
    bool FromRemote() const { return remote_.has_value(); }

  private:
    void ReportWrongType(const char* wanted) const;

    std::string key_;
    std::optional<nlohmann::json> remote_;
    engine::Value default_;
};

class RemoteConfigService {
  public:
    virtual ~RemoteConfigService() = default;

    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    virtual void SetDefaults(const std::map<std::string, engine::Value>& defaults,
                             std::function<void()> done) = 0;
    // A cache expiration of zero always asks the server.
    virtual void Fetch(double cacheExpirationSeconds, std::function<void()> done) = 0;
    virtual LastFetchStatus GetLastFetchStatus() const = 0;
    // Fetched values become the current values (and stay so in later runs).
    virtual void Activate(std::function<void()> done) = 0;
    virtual ConfigValue GetValue(const std::string& key) const = 0;
};
