/*
 * Holds a set of current key values that starts from a stored file and is replaced when a fetched
 * document is activated. A fetch passes its body to a worker for parsing, then a call re-queued on
 * the main thread collects the result and parks it until Activate makes it current and writes it
 * to the file. Reading a value looks in the current document and adds the default for the same
 * key. The stored document takes the same worker path, and SettleStore takes it in exactly once,
 * before any activation or read goes ahead.
 */
#include "services/HttpRemoteConfigService.h"

#include <chrono>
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
                                                 std::filesystem::path storeFile,
                                                 ParseObserver parseObserver)
    : world_(world),
      endpoint_(std::move(endpoint)),
      storeFile_(std::move(storeFile)),
      parseObserver_(std::move(parseObserver)) {
    // Starts a worker and queues a call, so it needs the observer, the thread id and the alive
    // flag to be initialised already.
    LoadStore();
}

HttpRemoteConfigService::~HttpRemoteConfigService() {
    *alive_ = false;
    // Queued calls are now dead, but a worker may still be parsing and about to call the observer;
    // waiting keeps that call from coming after destruction.
    for (const ParseJob& job : jobs_) job.wait();
}

HttpRemoteConfigService::ParseJob HttpRemoteConfigService::ParseAway(std::string text,
                                                                     bool wantStoredForm) {
    // Finished jobs are dropped here so the list doesn't grow with each fetch; a pending
    // WhenParsed holds its own copy of the job, so its result survives.
    std::erase_if(jobs_, [](const ParseJob& job) {
        return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The worker touches only what it is given: the text, and the observer it shares.
    ParseJob job = std::async(std::launch::async, [text = std::move(text), wantStoredForm,
                                                   observer = parseObserver_, main = mainThread_] {
                       auto parsed = std::make_shared<Parsed>();
                       parsed->doc = ParseDocument(text, &parsed->why);
                       if (parsed->doc && wantStoredForm)
                           parsed->stored = StoredForm(*parsed->doc, text);
                       // Runs on the worker before the job counts as ready, so the observer has
                       // been told by the time the result is used.
                       if (observer) observer(text.size(), std::this_thread::get_id() == main);
                       return parsed;
                   }).share();
    jobs_.push_back(job);
    return job;
}

void HttpRemoteConfigService::WhenParsed(ParseJob job, std::function<void(Parsed&)> then) {
    // Looked at once a frame on the main thread until the worker is done.
    Post([this, job = std::move(job), then = std::move(then)]() mutable {
        if (job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            WhenParsed(std::move(job), std::move(then));
            return;
        }
        // The result is shared by all copies of the job, so whatever `then` moves out of it is
        // gone for the others.
        then(*job.get());
    });
}

void HttpRemoteConfigService::Post(std::function<void()> call) {
    world_.Service<MainThreadQueue>().Post([alive = alive_, call = std::move(call)] {
        // The flag is held by a shared copy, so it can still be read after the service is
        // destroyed; an empty `call` is simply skipped, which lets callers pass on an optional
        // `done`.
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
    // The status is settled now, but `done` hears it from the queue, not from inside this call.
    Post([done = std::move(done), status] {
        if (done) done(status);
    });
}

void HttpRemoteConfigService::SetDefaults(const std::map<std::string, engine::Value>& defaults,
                                          std::function<void()> done) {
    defaults_ = defaults;
    Post(std::move(done));
}

namespace {

// Whether the brackets of `text` nest deeper than `limit`, those inside strings not counted: one
// pass over the text before it is parsed (a malformed text is refused by the parser after).
bool NestedDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so in "a\"[" the inner quote doesn't end the string and
            // the bracket after it isn't counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 64, the 64th open bracket still passes and the 65th stops the scan.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> HttpRemoteConfigService::ParseDocument(const std::string& text,
                                                                     std::string* why) {
    if (NestedDeeperThan(text, kMaxDepth)) {
        if (why) *why = "it is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, tested next,
    // instead of a throw on the worker.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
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

// The cache time is ignored: each call goes to the fetcher. The status stays Pending through both
// download and parsing, and a failure leaves an earlier fetched but not yet activated document in
// place.
void HttpRemoteConfigService::Fetch(double, std::function<void()> done) {
    lastFetch_ = LastFetchStatus::Pending;
    engine::FetchOptions options;
    options.connectTimeoutSeconds = endpoint_.connectTimeoutSeconds;
    options.totalTimeoutSeconds = endpoint_.totalTimeoutSeconds;
    options.allowFile = endpoint_.allowFile;
    options.maxBodyBytes = kMaxDocumentBytes;
    const std::string where = endpoint_.address.empty() ? std::string("no address")
                                                        : engine::AddressForLog(endpoint_.address);
    auto failed = [this, where](const std::string& why) {
        lastFetch_ = LastFetchStatus::Failure;
        engine::Log::Warning("Remote configuration fetch failed (" + where + "): " + why);
    };
    auto finish = [this, alive = alive_, where, failed,
                   done = std::move(done)](engine::FetchResult r) mutable {
        // This callback goes to the fetcher without passing through Post, so it checks the flag
        // itself before touching any member; `done` is then not called.
        if (!*alive) return;
        if (!r.ok) {
            failed(r.error);
            if (done) done();
            return;
        }
        WhenParsed(ParseAway(std::move(r.body), true),
                   [this, where, failed, done = std::move(done)](Parsed& parsed) {
                       if (parsed.doc) {
                           // Only parked here: GetValue doesn't see it until Activate, and a later
                           // successful fetch before that replaces it.
                           fetched_ = std::move(parsed.doc);
                           fetchedStored_ = std::move(parsed.stored);
                           lastFetch_ = LastFetchStatus::Success;
                           engine::Log::Info("Remote configuration fetched from " + where);
                       } else {
                           failed(parsed.why);
                       }
                       if (done) done();
                   });
    };
    // The fetcher answers on the main thread, inside a frame, even when it refuses at once.
    world_.Service<engine::HttpFetcher>().Fetch(endpoint_.address, options, std::move(finish));
}

void HttpRemoteConfigService::Activate(std::function<void()> done) {
    SettleStore(true);  // a stored document arriving later must not undo this one
    if (fetched_) {
        active_ = std::move(*fetched_);
        // Moving the document out leaves the optional engaged, so without the reset a second
        // Activate would overwrite the current values with an emptied document.
        fetched_.reset();
        SaveStore(fetchedStored_);
        fetchedStored_.clear();
    }
    Post(std::move(done));
}

ConfigValue HttpRemoteConfigService::GetValue(const std::string& key) const {
    // Without this wait, a read early in a run would get the default although a stored value
    // exists.
    SettleStore(true);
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
    // The size is checked before anything is read. A document of 1,048,576 bytes is stored with
    // its line end as 1,048,577, which just passes.
    if (!ec && size <= kMaxStoreBytes) {
        std::ifstream in(storeFile_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // No stored form is asked for, since this text is already what the file holds.
        storeJob_ = ParseAway(text.str(), false);
        // Taken in as soon as it is parsed, without waiting for anyone to ask.
        WhenParsed(*storeJob_, [this](Parsed&) { SettleStore(false); });
        return;
    }
    engine::Log::Warning("Ignoring the stored remote configuration " + storeFile_.string() + ": " +
                         why);
}

// Called by the queued callback and by reads and activations, whichever comes first; clearing
// `storeJob_` turns the later calls into no-ops. If the document is refused, the current values
// stay an empty object and the defaults answer.
void HttpRemoteConfigService::SettleStore(bool wait) const {
    if (!storeJob_) return;
    if (!wait && storeJob_->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // Copies the pointer, because the reset on the next line may drop the last job that holds the
    // result.
    const std::shared_ptr<Parsed> parsed = storeJob_->get();
    storeJob_.reset();
    if (parsed->doc) {
        active_ = std::move(*parsed->doc);
        return;
    }
    engine::Log::Warning("Ignoring the stored remote configuration " + storeFile_.string() + ": " +
                         parsed->why);
}

std::string HttpRemoteConfigService::StoredForm(const nlohmann::json& doc,
                                                const std::string& accepted) {
    std::string compact = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // For example, {"a":1e9} has 9 bytes but dumps as {"a":1000000000.0} with 18, so the accepted
    // text is kept; at equal length the compact form wins.
    if (!accepted.empty() && accepted.size() < compact.size()) return accepted;
    return compact;
}

void HttpRemoteConfigService::SaveStore(const std::string& text) const {
    if (storeFile_.empty()) return;
    // Written beside and renamed over, so a crash never leaves half a file.
    const auto temp = storeFile_.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // This line end is the one byte kStoreAddsBytes allows for; writing more would make a
        // largest-size document too big to be read back.
        out << text << '\n';
        if (!out) {
            engine::Log::Error("Cannot keep the remote configuration in " + temp);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, storeFile_, ec);
    // The new values stay active for this run, but the next one starts from whatever the store
    // file held before.
    if (ec) engine::Log::Error("Cannot keep the remote configuration in " + storeFile_.string());
}
