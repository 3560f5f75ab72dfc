// Ending a transfer from another thread, the body limit, and what a call tells about how
// the exchange went (status, failure).
#include "http/http_request.h"
#include "raw_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using zova::HttpOptions;
using zova::HttpRequest;
using zova::Text;
using zova::test::RawServer;

namespace {

// Waits until `count` requests reached the server (or 20 s passed).
bool waitForRequests(const RawServer& server, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.requests().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A server that never answers: only the cancel flag can end the call before its
// 60-second stall time-out, so the call returning with "cancelled" shows the flag works.
TEST(HttpCancelTest, CancelEndsATransferThatWaitsForAnAnswer) {
    RawServer silent([](const std::string&) { return std::optional<std::string>(); });
    std::atomic<bool> cancel{false};
    HttpOptions options;
    options.cancel = &cancel;
    options.responseHeaders = "stale";
    std::string body = "untouched";
    std::thread caller([&] { body = HttpRequest(silent.base() + "/wait", options); });
    ASSERT_TRUE(waitForRequests(silent, 1));
    cancel = true;
    caller.join();
    EXPECT_EQ(body, "");
    EXPECT_EQ(options.failure, "cancelled");
    EXPECT_EQ(options.status, 0);
    EXPECT_EQ(options.responseHeaders, Text());
}

// A flag already set: no connection is made at all.
TEST(HttpCancelTest, ACancelledCallSendsNothing) {
    RawServer server(
        [](const std::string&) { return std::optional<std::string>(RawServer::response("200 OK", {}, "x")); });
    std::atomic<bool> cancel{true};
    HttpOptions options;
    options.cancel = &cancel;
    EXPECT_EQ(HttpRequest(server.base() + "/", options), "");
    EXPECT_EQ(options.failure, "cancelled");

    // The same call without the flag set runs to its end.
    cancel = false;
    EXPECT_EQ(HttpRequest(server.base() + "/", options), "x");
    EXPECT_EQ(options.failure, "");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpCancelTest, StatusAndFailureDescribeTheExchange) {
    RawServer server([](const std::string& request) {
        const std::string target = RawServer::target(request);
        if (target == "/big")
            return std::optional<std::string>(RawServer::response("200 OK", {}, std::string(5000, 'b')));
        if (target == "/ok") return std::optional<std::string>(RawServer::response("200 OK", {}, "fine"));
        return std::optional<std::string>(RawServer::response("404 Not Found", {}, "gone"));
    });
    const struct {
        const char* path;
        std::size_t limit;
        const char* body;
        int status;
        const char* failure;
        const char* description;
    } cases[] = {
        {"/ok", 0, "fine", 200, "", ": status 200, 4 bytes"},
        {"/missing", 0, "gone", 404, "", ": status 404, 4 bytes"},
        {"/ok", 4, "fine", 200, "", ": status 200, 4 bytes"},
        {"/big", 4999, "", 200, "the body is larger than 4999 bytes", ": failed (the body is larger than 4999 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
        HttpOptions options;
        options.maximumBodyBytes = c.limit;
        const Text url(server.base() + c.path);
        const std::string body = HttpRequest(url, options);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(options.status, c.status);
        EXPECT_EQ(options.failure, c.failure);
        EXPECT_EQ(zova::describeExchange(url, options, body.size()), url.bytes() + c.description);
    }

    // Nothing to connect to, and an address that cannot be used at all.
    HttpOptions options;
    options.connectTimeoutSeconds = 2;
    EXPECT_EQ(HttpRequest("http://127.0.0.1:0/", options), "");
    EXPECT_EQ(options.failure, "the address cannot be used");
    EXPECT_EQ(HttpRequest("http://no-such-host.invalid/", options), "");
    EXPECT_EQ(options.status, 0);
    EXPECT_NE(options.failure, "");
}

// The kind of a failure comes across the helper boundary as a kind, whatever language the
// system words its text in.
TEST(HttpCancelTest, FailuresArriveByTheirKind) {
    RawServer server([](const std::string& request) {
        if (RawServer::target(request) == "/big")
            return std::optional<std::string>(RawServer::response("200 OK", {}, std::string(5000, 'b')));
        return std::optional<std::string>();  // never answers
    });
    const std::atomic<bool> raised{true};
    const struct {
        const char* name;
        std::string url;
        std::size_t limit;
        const std::atomic<bool>* cancel;
        zova::HttpFailure kind;
    } cases[] = {
        {"an answer too large", server.base() + "/big", 4999, nullptr, zova::HttpFailure::TooLarge},
        {"no answer in time", server.base() + "/silent", 0, nullptr, zova::HttpFailure::TimedOut},
        {"nothing listens", "http://127.0.0.1:1/a.png", 0, nullptr, zova::HttpFailure::CannotConnect},
        {"no such host", "http://no-such-host.invalid/", 0, nullptr, zova::HttpFailure::HostNotFound},
        {"an address of no use", "http://127.0.0.1:0/", 0, nullptr, zova::HttpFailure::BadAddress},
        {"cancelled", server.base() + "/big", 0, &raised, zova::HttpFailure::Cancelled},
    };
    for (const auto& c : cases) {
        HttpOptions options;
        options.connectTimeoutSeconds = 1;
        options.stallTimeoutSeconds = 1;
        options.maximumBodyBytes = c.limit;
        options.cancel = c.cancel;
        HttpRequest(Text(c.url), options);
        EXPECT_EQ(options.failureKind, c.kind) << c.name << ": " << options.failure;
    }
    HttpOptions fine;
    HttpRequest(Text(server.base() + "/big"), fine);
    EXPECT_EQ(fine.failureKind, zova::HttpFailure::None);
}

}  // namespace
