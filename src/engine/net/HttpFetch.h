#pragma once
// Fetches one document over HTTPS on a worker thread and hands the result back on the main
// thread, inside a frame. Certificates are checked; plain http is accepted only for this
// machine's loopback addresses, a file: address only when the caller allows it. Bodies over the
// size limit are refused. A world service: world.Service<engine::HttpFetcher>().

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

struct FetchOptions {
    double connectTimeoutSeconds = 10;
    double totalTimeoutSeconds = 20;
    size_t maxBodyBytes = 1 << 20;
    bool allowFile = false;
};

struct FetchResult {
    bool ok = false;      // a 2xx answer (or a readable file) within the limits
    long httpStatus = 0;  // 0 when no answer came
    std::string body;
    std::string error;  // why it failed; never contains the address's query or credentials
};

// Why an address may not be fetched, or empty when it may.
std::string CheckFetchAddress(std::string_view address, bool allowFile);
// Whether this build can fetch over HTTPS at all.
bool HttpsSupported();
// The address without credentials, path or query: fit for a log line.
std::string AddressForLog(std::string_view address);

class HttpFetcher : public FrameSystem {
  public:
    using Done = std::function<void(FetchResult)>;

    explicit HttpFetcher(World& world);
    ~HttpFetcher() override;
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // `done` runs on the main thread in a later frame, exactly once (not at all if the
    // fetcher is destroyed first).
    void Fetch(std::string address, FetchOptions options, Done done);
    size_t InFlight() const;

    void Tick(World& world) override;

  private:
    struct Job;
    void Run(const std::shared_ptr<Job>& job);

    World& world_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Job>> jobs_;
};

}  // namespace engine
