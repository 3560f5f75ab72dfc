#include "platform/loopback_server.h"

// cpp-httplib's whole header, in a namespace of its own: a program that also links Debian's
// compiled library (the tests' servers and clients, built with TLS) never has the two meet.
// The header includes <iostream> and uses none of its standard streams; <iostream> would
// have every start of the program set up those streams and the C++ locale (a quarter of a
// megabyte of the C++ library's pages) for a server that starts only at a live preview.
// With libstdc++ that header is taken as included, the stream classes it needs are.
#include <istream>
#include <ostream>
#ifdef __GLIBCXX__
#define _GLIBCXX_IOSTREAM 1
#endif
#define httplib zova_httplib
#include <httplib.h>
#undef httplib

#include <atomic>
#include <thread>

namespace zova::platform {

namespace {

// An idle kept-alive connection holds its thread this long; the server's end waits for it.
constexpr time_t kKeepAliveSeconds = 1;
// A client that stops reading holds a write (and so the server's end) this long at most.
constexpr time_t kWriteSeconds = 2;

}  // namespace

struct LoopbackServer::State {
    zova_httplib::Server server;
    std::thread listener;
    std::atomic<bool> listenerEnded{false};
    int port = 0;
};

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::port() const { return state_ ? state_->port : 0; }

bool LoopbackServer::start(LoopbackHandler handler, int connections, std::string* problem)
{
    stop();
    auto state = std::make_unique<State>();
    zova_httplib::Server& server = state->server;
    const std::size_t threads = static_cast<std::size_t>(connections > 1 ? connections : 1);
    server.new_task_queue = [threads] { return new zova_httplib::ThreadPool(threads); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_write_timeout(kWriteSeconds);
    server.set_payload_max_length(64 * 1024);
    server.set_pre_routing_handler(
        [handler = std::move(handler)](const zova_httplib::Request& request, zova_httplib::Response& response) {
            LoopbackRequest asked;
            asked.method = request.method;
            asked.path = request.path;
            const std::size_t question = request.target.find('?');
            if (question != std::string::npos) asked.query = request.target.substr(question + 1);
            asked.host = request.get_header_value("Host");
            asked.hasOrigin = request.has_header("Origin");
            asked.origin = request.get_header_value("Origin");
            asked.lastEventId = request.get_header_value("Last-Event-ID");
            LoopbackResponse answer = handler(asked);
            response.status = answer.status;
            for (const auto& [name, value] : answer.headers)
                response.set_header(name, value);
            if (answer.stream) {
                auto stream = std::move(answer.stream);
                response.set_chunked_content_provider(
                    answer.contentType, [stream](std::size_t, zova_httplib::DataSink& sink) {
                        stream([&sink](std::string_view part) { return sink.write(part.data(), part.size()); });
                        sink.done();
                        return true;
                    });
            } else if (!answer.contentType.empty()) {
                response.set_content(answer.body, answer.contentType.c_str());
            }
            return zova_httplib::Server::HandlerResponse::Handled;
        });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        if (problem != nullptr) *problem = "no port to listen on at 127.0.0.1";
        return false;
    }
    state->port = port;
    State& running = *state;
    running.listener = std::thread([&running] {
        running.server.listen_after_bind();
        running.listenerEnded = true;
    });
    // Until the listener runs, the server's stop would find nothing to stop.
    while (!running.server.is_running() && !running.listenerEnded)
        std::this_thread::yield();
    if (running.listenerEnded) {
        running.listener.join();
        if (problem != nullptr) *problem = "the server at 127.0.0.1 stopped at once";
        return false;
    }
    state_ = std::move(state);
    return true;
}

void LoopbackServer::stop()
{
    if (!state_) return;
    state_->server.stop();
    if (state_->listener.joinable()) state_->listener.join();
    state_.reset();
}

}  // namespace zova::platform
