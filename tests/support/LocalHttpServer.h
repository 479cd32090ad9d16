#pragma once
// A tiny HTTP server on 127.0.0.1 for tests that fetch: each path answers with a fixed status
// and body, optionally only after a delay (for time-outs). Unknown paths answer 404.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class LocalHttpServer {
  public:
    struct Reply {
        int status = 200;
        std::string body;
        double delaySeconds = 0;  // the answer waits this long (or until the server stops)
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void Serve(const std::string& path, Reply reply);
    // "http://127.0.0.1:<port><path>"
    std::string Url(const std::string& path) const;
    int Requests() const { return requests_; }
    bool Running() const { return listenFd_ >= 0; }

  private:
    void Loop();
    void Answer(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, Reply> routes_;
    std::thread thread_;
};

}  // namespace testing_support
