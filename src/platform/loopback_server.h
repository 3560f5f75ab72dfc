// A small HTTP/1.1 server on the loopback interface (127.0.0.1, a port the system picks),
// for pages that the program serves to the browsers of this machine. Every request goes
// to one handler of the caller's, which decides everything: this layer only puts the
// answer on the wire. The server is cpp-httplib's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zova::platform {

struct LoopbackRequest {
    std::string method;  // as sent: "GET", "POST" ...
    std::string path;    // the target's path, without its query
    std::string query;   // the part after "?", without it; empty when none
    std::string host;    // the Host header, empty when none
    bool hasOrigin = false;
    std::string origin;       // the Origin header
    std::string lastEventId;  // the Last-Event-ID header of an event stream's reconnection
};

// Writes a part of a streamed body at once; false when the client has gone.
using StreamWrite = std::function<bool(std::string_view)>;

struct LoopbackResponse {
    int status = 404;
    std::string contentType;  // empty: no body
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body is streamed instead (chunked): the function runs on the
    // connection's thread and writes until it returns.
    std::function<void(const StreamWrite&)> stream;
};

using LoopbackHandler = std::function<LoopbackResponse(const LoopbackRequest&)>;

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();  // stops
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on 127.0.0.1 at a port the system picks and answers every request with
    // `handler`, called on the server's threads (up to `connections` at once; a streamed
    // answer holds its thread). False with the reason when it cannot listen.
    bool start(LoopbackHandler handler, int connections, std::string* problem);
    int port() const;  // 0 unless started
    // Closes the listening socket and the connections and waits for the server's
    // threads; streams still running must return first (the caller ends them).
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zova::platform
