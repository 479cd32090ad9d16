/*
 * Serves canned replies from one background thread, which polls the listening socket, reads a
 * request up to the end of its headers, looks its path up in routes_ and closes the connection.
 * Connections are handled one after another, so a delayed reply also holds up the next one. mutex_
 * guards routes_, which a test may change while the thread runs.
 */
#include "support/LocalHttpServer.h"

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

LocalHttpServer::LocalHttpServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return;
    const int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back for Url.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 8) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Loop(); });
}

LocalHttpServer::~LocalHttpServer() {
    stopping_ = true;
    stopped_.notify_all();
    // The socket is closed only after the join, so the loop cannot poll a closed descriptor.
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
}

void LocalHttpServer::Serve(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::Loop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short time-out lets the loop look at stopping_ about every 20 ms when nobody
        // connects.
        if (poll(&p, 1, 20) <= 0) continue;
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        Answer(fd);
        close(fd);
    }
}

void LocalHttpServer::Answer(int fd) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) return;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    ++requests_;
    // In "GET /a HTTP/1.1" the path starts at 4 and the next space is at 6, giving "/a"; a query
    // string would stay part of it.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Reply reply{404, "not found", 0};
    {
        std::unique_lock lock(mutex_);
        if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
        // wait_for releases the mutex while it waits, so a delay does not block Serve.
        if (reply.delaySeconds > 0)
            stopped_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds),
                              [this] { return stopping_.load(); });
    }
    if (stopping_) return;
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                             " X\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    const std::string all = head + reply.body;
    size_t sent = 0;
    while (sent < all.size()) {
        // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE,
        // which by default ends the program.
        const ssize_t n = send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace testing_support
