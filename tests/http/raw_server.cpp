#include "raw_server.h"

#include "test_socket.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zova::test {

using namespace sockets;

namespace {

constexpr int kPollMilliseconds = 20;

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Content-Length of a request head, 0 when there is none.
std::size_t contentLength(const std::string& head) {
    const std::string lower = lowerCase(head);
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // Lower-casing keeps every offset, so the position found in the copy also fits the original.
    // The 17 skips CR LF (2), the field name (14) and the colon (1); stoul skips the blank after
    // it.
    return std::stoul(head.substr(at + 17));
}

}  // namespace

RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = boundSocket(64, port_);
    if (listenFd_ == kNoSocket) throw std::runtime_error("bind/listen");
    // Started last, because the loop uses the listening socket at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& worker : workers_)
        worker.join();
    closeSocket(listenFd_);
}

std::string RawServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawServer::acceptLoop() {
    while (!stopping_) {
        if (!readable(listenFd_, kPollMilliseconds)) continue;
        const Socket fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd == kNoSocket) continue;
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void RawServer::serve(Socket fd) {
    std::string received;
    std::size_t headEnd = std::string::npos;
    bool complete = false;
    char buffer[4096];
    while (!stopping_ && !complete) {
        if (!readable(fd, kPollMilliseconds)) continue;
        const long n = receiveSome(fd, buffer, sizeof buffer);
        // The client left or the read failed: an incomplete request is neither recorded nor
        // answered.
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) headEnd = received.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // The 4 is the blank line's CR LF CR LF. With headEnd 100 and a Content-Length of 5,
            // the request is complete at 109 bytes.
            complete = received.size() >= headEnd + 4 + contentLength(received.substr(0, headEnd + 2));
        }
    }
    if (complete) {
        {
            // Recorded before answering, so a client that has its answer finds its request in
            // requests(). The lock ends before the handler runs, and handlers of several
            // connections may overlap.
            std::lock_guard lock(mutex_);
            requests_.push_back(received);
        }
        const std::optional<std::string> answer = handler_(received);
        if (answer) {
            std::size_t sent = 0;
            // One send may take only part of the answer. An empty answer sends nothing and just
            // closes the connection, unlike nullopt.
            while (sent < answer->size()) {
                const long n = sendSome(fd, answer->data() + sent, answer->size() - sent);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        } else {
            // Hold the connection open, never answering, until the client leaves.
            while (!stopping_) {
                if (readable(fd, kPollMilliseconds) && receiveSome(fd, buffer, sizeof buffer) <= 0) break;
            }
        }
    }
    ::shutdown(fd, kShutBoth);
    closeSocket(fd);
}

std::string RawServer::response(const std::string& status, const std::vector<std::string>& headers,
                                const std::string& body) {
    std::string text = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& header : headers)
        text += header + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return text;
}

std::string RawServer::target(const std::string& request) {
    const std::size_t first = request.find(' ');
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, which gives the 4 characters from 4.
    // Without any space, npos + 1 wraps to 0 and this search fails too.
    const std::size_t second = request.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return {};
    return request.substr(first + 1, second - first - 1);
}

}  // namespace zova::test
