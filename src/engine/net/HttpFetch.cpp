/*
 * Fetches documents through libcurl, one thread for each accepted request, and hands results back
 * on the thread that ticks the world. Fetch checks the address; a refused one becomes a job that
 * is finished from the start, so its callback also waits for Tick. Run fills the job's result and
 * sets `finished` last; Tick then takes the job off the list, joins its thread and calls back. The
 * destructor raises `stopping_`, which running transfers poll, and joins what is left without
 * calling back.
 */
#include "engine/net/HttpFetch.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>

#include <curl/curl.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

std::once_flag curlInit;

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string host;
    bool valid = false;
};

// With flags 0 curl guesses nothing: text without a scheme, such as a bare host and path, stays
// invalid, and so does a scheme this curl does not support. `valid` means a scheme was found;
// `host` may still be empty, as for file addresses.
UrlParts Parse(std::string_view address) {
    UrlParts parts;
    CURLU* url = curl_url();
    if (!url) return parts;
    const std::string text(address);
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
            parts.scheme = Lower(scheme);
            parts.valid = true;
            if (curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) parts.host = Lower(host);
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(url);
    return parts;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos) end = host.size();
        const std::string part = host.substr(start, end - start);
        // Length and digits are tested before stoi, which throws on text that is no number.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(),
                         [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

}  // namespace

// An empty result means accepted; any other text is the reason for the refusal.
std::string CheckFetchAddress(std::string_view address, bool allowFile) {
    if (address.empty()) return "no address is configured";
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const UrlParts parts = Parse(address);
    if (!parts.valid) return "the address cannot be read";
    if (parts.scheme == "https") return "";
    if (parts.scheme == "http")
        return IsLoopbackHost(parts.host) ? "" : "plain http is accepted only for this machine";
    if (parts.scheme == "file") return allowFile ? "" : "file addresses are not allowed here";
    return "the scheme \"" + parts.scheme + "\" is not supported";
}

bool HttpsSupported() {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL) != 0;
}

// Keeps scheme and host only, so that user names, passwords, paths and query values stay out of
// the log.
std::string AddressForLog(std::string_view address) {
    const UrlParts parts = Parse(address);
    if (!parts.valid) return "(unreadable address)";
    if (parts.scheme == "file") return "file:";
    return parts.scheme + "://" + parts.host;
}

// Shared by the worker thread and the one that ticks: `result` belongs to the worker until
// `finished` is true, and to Tick afterwards. Destroying a joinable std::thread ends the program,
// so a job is joined before it is let go.
struct HttpFetcher::Job {
    std::string address;
    FetchOptions options;
    Done done;
    FetchResult result;
    std::atomic<bool> finished{false};
    std::thread thread;
};

HttpFetcher::HttpFetcher(World& world) : world_(world) {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    world_.AddSystem(this, FrameSystem::Phase::BeforeFrame);
}

HttpFetcher::~HttpFetcher() {
    world_.RemoveSystem(this);
    stopping_ = true;  // running transfers notice it within a progress tick
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& job : jobs)
        if (job->thread.joinable()) job->thread.join();
}

size_t HttpFetcher::InFlight() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void HttpFetcher::Fetch(std::string address, FetchOptions options, Done done) {
    auto job = std::make_shared<Job>();
    job->address = std::move(address);
    job->options = options;
    job->done = std::move(done);
    const std::string refused = CheckFetchAddress(job->address, options.allowFile);
    if (!refused.empty()) {
        job->result.error = refused;
        job->finished = true;
    } else {
        job->thread = std::thread([this, job] { Run(job); });
    }
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

void HttpFetcher::Tick(World&) {
    // Finished jobs leave the list first and their callbacks run without the lock: a callback may
    // call Fetch, which locks the same mutex and appends to the list.
    std::vector<std::shared_ptr<Job>> ready;
    {
        std::lock_guard lock(mutex_);
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if ((*it)->finished) {
                ready.push_back(*it);
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& job : ready) {
        if (job->thread.joinable()) job->thread.join();
        if (job->done) job->done(std::move(job->result));
    }
}

namespace {

struct Transfer {
    std::string* body;
    size_t limit;
    bool tooLarge = false;
    const std::atomic<bool>* stopping;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Returning fewer bytes than given makes curl abort. With a limit of 1000 and 900 bytes held,
    // 100 more fit and 200 more stop the transfer; `tooLarge` tells Run the reason, since curl
    // reports only a write error.
    if (t->body->size() + n > t->limit) {
        t->tooLarge = true;
        return 0;  // stops the transfer
    }
    t->body->append(data, n);
    return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

long Millis(double seconds) {
    // A day at most: larger values would not fit the conversion.
    constexpr double kMostSeconds = 24 * 60 * 60;
    // curl reads a timeout of 0 as its default or as no limit, so zero, negative and NaN inputs
    // become 1 ms here.
    if (!(seconds > 0)) return 1;
    return static_cast<long>(std::min(seconds, kMostSeconds) * 1000 + 0.5);
}

}  // namespace

void HttpFetcher::Run(const std::shared_ptr<Job>& job) {
    FetchResult& result = job->result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "the transfer library could not start";
        job->finished = true;
        return;
    }
    Transfer transfer{&result.body, job->options.maxBodyBytes, false, &stopping_};
    curl_easy_setopt(curl, CURLOPT_URL, job->address.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR,
                     job->options.allowFile ? "https,http,file" : "https,http");
#else
    // curl before 7.85 (Ubuntu 22.04 has 7.81) takes the protocols as bits.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTPS | CURLPROTO_HTTP |
                                       (job->options.allowFile ? CURLPROTO_FILE : 0)));
#endif
    // A redirect could lead anywhere the address check would have refused.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Millis(job->options.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Millis(job->options.totalTimeoutSeconds));
    // Stops early when the size is announced; a body of unknown length is caught by WriteBody.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(job->options.maxBodyBytes));
    // Keeps curl from using signals for timeouts, which do not go well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Without this curl does not call Progress, and the destructor's stop would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lamplit");

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    result.httpStatus = status;
    // A file transfer has no HTTP status, so `status` stays 0 and must not count as a failure.
    const bool isFile = Parse(job->address).scheme == "file";
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the document is larger than the limit";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        result.error = "timed out";
    } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else if (!isFile && (status < 200 || status >= 300)) {
        // curl counts a complete answer as success whatever its status, so a 404 ends here, and so
        // does a 302, as redirects are not followed.
        result.error = "the server answered " + std::to_string(status);
    } else {
        result.ok = true;
    }
    // Part of a body or a server's error page is dropped, so a failed result carries only its
    // error and status.
    if (!result.ok) result.body.clear();
    job->finished = true;
}

}  // namespace engine
