#pragma once
// The desktop remote config service: one JSON object of key -> value fetched from a configured
// address. Activated values are kept in a file and are the current values of later runs until
// the next activation. No address, no network, an HTTP error or a malformed document make the
// fetch fail; the current values then stay as they were.
//
// Documents (the fetched one, and the stored one at the start) are parsed on a worker thread and
// handed to the main thread in a later frame, so a large document never stalls a frame; a value
// asked for before the stored document is in waits for it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/RemoteConfigService.h"

namespace engine {
class World;
}

class HttpRemoteConfigService : public RemoteConfigService {
  public:
    struct Endpoint {
        std::string address;
        bool allowFile = false;
        double connectTimeoutSeconds = 10;
        double totalTimeoutSeconds = 20;
    };

    // Told the size of every document parsed and whether it was parsed on the main thread (the
    // thread that made the service); called on the thread that parsed it.
    using ParseObserver = std::function<void(size_t bytes, bool onMainThread)>;

    // `storeFile` keeps the activated values between runs; empty keeps them in memory only.
    HttpRemoteConfigService(engine::World& world, Endpoint endpoint,
                            std::filesystem::path storeFile, ParseObserver parseObserver = {});

    // Replaces the dependency check (by default: whether this build can fetch over HTTPS).
    void SetDependencyProbe(std::function<DependencyStatus()> probe) { probe_ = std::move(probe); }

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void SetDefaults(const std::map<std::string, engine::Value>& defaults,
                     std::function<void()> done) override;
    void Fetch(double cacheExpirationSeconds, std::function<void()> done) override;
    LastFetchStatus GetLastFetchStatus() const override { return lastFetch_; }
    void Activate(std::function<void()> done) override;
    ConfigValue GetValue(const std::string& key) const override;

    // The keys and values of a fetched document, or nullopt (with the reason) when it is not
    // a JSON object.
    static std::optional<nlohmann::json> ParseDocument(const std::string& text,
                                                       std::string* why = nullptr);

    // The largest document a fetch accepts.
    static constexpr size_t kMaxDocumentBytes = size_t{1} << 20;
    // What the store adds to a document: the line end after it.
    static constexpr size_t kStoreAddsBytes = 1;
    // The largest stored file read back: whatever was accepted, as the store writes it.
    static constexpr size_t kMaxStoreBytes = kMaxDocumentBytes + kStoreAddsBytes;
    // How an accepted document is stored: compact, or as it came when that is shorter (numbers
    // written out in full can be longer than the server's short forms), so it is never longer
    // than what was accepted.
    static std::string StoredForm(const nlohmann::json& doc, const std::string& accepted);

  private:
    // A document parsed on a worker: its values (or why not) and the form to store it in.
    struct Parsed {
        std::optional<nlohmann::json> doc;
        std::string why;
        std::string stored;
    };
    using ParseJob = std::shared_future<std::shared_ptr<Parsed>>;
    ParseJob ParseAway(std::string text, bool wantStoredForm);
    // Calls `then` on the main thread in the first frame after `job` is done.
    void WhenParsed(ParseJob job, std::function<void(Parsed&)> then);
    void Post(std::function<void()> call);
    void LoadStore();
    // Takes the stored document in once it is parsed; waits for it when `wait`.
    void SettleStore(bool wait) const;
    void SaveStore(const std::string& text) const;

    engine::World& world_;
    Endpoint endpoint_;
    std::filesystem::path storeFile_;
    std::function<DependencyStatus()> probe_;
    std::map<std::string, engine::Value> defaults_;
    // The stored document may still be on its way from the worker when a value is asked for.
    mutable nlohmann::json active_ = nlohmann::json::object();
    mutable std::optional<ParseJob> storeJob_;
    std::optional<nlohmann::json> fetched_;
    std::string fetchedStored_;   // how the fetched document is stored once activated
    std::vector<ParseJob> jobs_;  // every parse started; waited for on destruction
    std::thread::id mainThread_ = std::this_thread::get_id();
    ParseObserver parseObserver_;  // set once, before any worker starts
    LastFetchStatus lastFetch_ = LastFetchStatus::Pending;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  public:
    ~HttpRemoteConfigService() override;
};
