#include "services/HttpRemoteConfigService.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/net/HttpFetch.h"
#include "engine/scene/World.h"
#include "services/MainThreadQueue.h"

namespace {
// A document of key -> value needs only a few levels; far deeper nesting is hostile, and
// copying or writing out such a value would recurse through all of its levels.
constexpr int kMaxDepth = 64;
}  // namespace

HttpRemoteConfigService::HttpRemoteConfigService(engine::World& world, Endpoint endpoint,
                                                 std::filesystem::path storeFile)
    : world_(world), endpoint_(std::move(endpoint)), storeFile_(std::move(storeFile)) {
    LoadStore();
}

void HttpRemoteConfigService::Post(std::function<void()> call) {
    world_.Service<MainThreadQueue>().Post([alive = alive_, call = std::move(call)] {
        if (*alive && call) call();
    });
}

void HttpRemoteConfigService::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    DependencyStatus status = DependencyStatus::Available;
    if (probe_) {
        status = probe_();
    } else {
        if (!engine::HttpsSupported()) status = DependencyStatus::UnavailableMissing;
    }
    Post([done = std::move(done), status] {
        if (done) done(status);
    });
}

void HttpRemoteConfigService::SetDefaults(const std::map<std::string, engine::Value>& defaults,
                                          std::function<void()> done) {
    defaults_ = defaults;
    Post(std::move(done));
}

std::optional<nlohmann::json> HttpRemoteConfigService::ParseDocument(const std::string& text,
                                                                     std::string* why) {
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthCheck =
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kMaxDepth) tooDeep = true;
            return !tooDeep;
        };
    nlohmann::json doc = nlohmann::json::parse(text, depthCheck, false);
    if (tooDeep) {
        if (why) *why = "it is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    if (doc.is_discarded()) {
        if (why) *why = "it is not JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        if (why) *why = "it is not a JSON object";
        return std::nullopt;
    }
    return doc;
}

void HttpRemoteConfigService::Fetch(double, std::function<void()> done) {
    lastFetch_ = LastFetchStatus::Pending;
    engine::FetchOptions options;
    options.connectTimeoutSeconds = endpoint_.connectTimeoutSeconds;
    options.totalTimeoutSeconds = endpoint_.totalTimeoutSeconds;
    options.allowFile = endpoint_.allowFile;
    options.maxBodyBytes = kMaxDocumentBytes;
    const std::string where = endpoint_.address.empty() ? std::string("no address")
                                                        : engine::AddressForLog(endpoint_.address);
    auto finish = [this, alive = alive_, where, done = std::move(done)](engine::FetchResult r) {
        if (!*alive) return;
        std::string why = r.error;
        std::optional<nlohmann::json> doc;
        if (r.ok) doc = ParseDocument(r.body, &why);
        if (doc) {
            fetched_ = std::move(doc);
            fetchedText_ = std::move(r.body);
            lastFetch_ = LastFetchStatus::Success;
            engine::Log::Info("Remote configuration fetched from " + where);
        } else {
            lastFetch_ = LastFetchStatus::Failure;
            engine::Log::Warning("Remote configuration fetch failed (" + where + "): " + why);
        }
        if (done) done();
    };
    // The fetcher answers on the main thread, inside a frame, even when it refuses at once.
    world_.Service<engine::HttpFetcher>().Fetch(endpoint_.address, options, std::move(finish));
}

void HttpRemoteConfigService::Activate(std::function<void()> done) {
    if (fetched_) {
        active_ = std::move(*fetched_);
        fetched_.reset();
        SaveStore(StoredForm(active_, fetchedText_));
        fetchedText_.clear();
    }
    Post(std::move(done));
}

ConfigValue HttpRemoteConfigService::GetValue(const std::string& key) const {
    std::optional<nlohmann::json> remote;
    if (auto it = active_.find(key); it != active_.end()) remote = *it;
    engine::Value fallback;
    if (auto it = defaults_.find(key); it != defaults_.end()) fallback = it->second;
    return ConfigValue(key, std::move(remote), std::move(fallback));
}

void HttpRemoteConfigService::LoadStore() {
    if (storeFile_.empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(storeFile_, ec)) return;
    const auto size = std::filesystem::file_size(storeFile_, ec);
    std::string why = "it is larger than the limit";
    if (!ec && size <= kMaxStoreBytes) {
        std::ifstream in(storeFile_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (auto doc = ParseDocument(text.str(), &why)) {
            active_ = std::move(*doc);
            return;
        }
    }
    engine::Log::Warning("Ignoring the stored remote configuration " + storeFile_.string() + ": " +
                         why);
}

std::string HttpRemoteConfigService::StoredForm(const nlohmann::json& doc,
                                                const std::string& accepted) {
    std::string compact = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!accepted.empty() && accepted.size() < compact.size()) return accepted;
    return compact;
}

void HttpRemoteConfigService::SaveStore(const std::string& text) const {
    if (storeFile_.empty()) return;
    // Written beside and renamed over, so a crash never leaves half a file.
    const auto temp = storeFile_.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        if (!out) {
            engine::Log::Error("Cannot keep the remote configuration in " + temp);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, storeFile_, ec);
    if (ec) engine::Log::Error("Cannot keep the remote configuration in " + storeFile_.string());
}
