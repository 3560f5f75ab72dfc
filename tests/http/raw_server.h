// A small HTTP server on 127.0.0.1 that records every request byte for byte and answers
// with whatever bytes the test gives it. Each connection carries one request and is
// closed after the answer.
#pragma once

#include "test_socket.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zova::test {

class RawServer {
public:
    // Gets the complete request (head and body) and returns the raw answer; nullopt
    // keeps the connection open without answering until the client gives up or the
    // server stops.
    using Handler = std::function<std::optional<std::string>(const std::string& request)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string base() const;  // "http://127.0.0.1:PORT"
    std::vector<std::string> requests() const;

    // A simple answer: status line, the given header lines (each without CR LF), a
    // Content-Length and the body.
    static std::string response(const std::string& status, const std::vector<std::string>& headers,
                                const std::string& body);
    // The request target of a request ("/path?query").
    static std::string target(const std::string& request);

private:
    void acceptLoop();
    void serve(sockets::Socket fd);

    Handler handler_;
    sockets::Socket listenFd_ = sockets::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace zova::test
