// The records the program and the network helper exchange, and how a call ends when the
// helper is missing or ends without answering.
#include "http/exchange_record.h"
#include "http/http_request.h"
#include "raw_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zova::HttpOptions;
using zova::HttpRequest;
using zova::Text;
using zova::test::RawServer;

namespace {

void expectSameInputs(const HttpOptions& a, const HttpOptions& b) {
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.postText, b.postText);
    EXPECT_EQ(a.cookies, b.cookies);
    EXPECT_EQ(a.extraHeaders, b.extraHeaders);
    EXPECT_EQ(a.noRedirect, b.noRedirect);
    EXPECT_EQ(a.postBytes, b.postBytes);
    EXPECT_EQ(a.proxy, b.proxy);
    EXPECT_EQ(a.receivedCookies, b.receivedCookies);
    EXPECT_EQ(a.responseHeaders, b.responseHeaders);
    EXPECT_EQ(a.connectTimeoutSeconds, b.connectTimeoutSeconds);
    EXPECT_EQ(a.stallTimeoutSeconds, b.stallTimeoutSeconds);
    EXPECT_EQ(a.testCaFile, b.testCaFile);
    EXPECT_EQ(a.maximumBodyBytes, b.maximumBodyBytes);
}

// Every input of a call, and the outputs as they stood, arrive as they were sent; so does
// every output of the answer. Bytes of any value, empty fields and large ones included.
TEST(ExchangeRecord, RequestsAndAnswersArriveWhole) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    std::vector<HttpOptions> table(3);
    table[1].method = 1;
    table[1].postText = "a=1\xb0\xa1";
    table[1].cookies = Text("k=v; k2=v2");
    table[1].extraHeaders = "User-Agent: x\r\nX-Y: z";
    table[1].noRedirect = true;
    table[1].postBytes = allBytes;
    table[1].proxy = "127.0.0.1:3128";
    table[1].receivedCookies = "old=1";
    table[1].responseHeaders = "stale";
    table[1].connectTimeoutSeconds = 7;
    table[1].stallTimeoutSeconds = 9;
    table[1].testCaFile = "/tmp/ca.pem";
    table[1].maximumBodyBytes = 4096;
    table[2].method = 2;
    table[2].cookies = Text();  // supplied but empty is not the same as not supplied
    table[2].postBytes = std::string(1 << 20, 'p');
    std::atomic<bool> cancel{true};
    table[2].cancel = &cancel;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        const auto request = zova::decodeRequest(zova::encodeRequest("http://h/p?q", table[i]));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->url, Text("http://h/p?q"));
        EXPECT_EQ(request->cancelled, i == 2);
        expectSameInputs(request->options, table[i]);

        HttpOptions after = table[i];
        after.status = 302;
        after.failure = i == 1 ? "cancelled" : "";
        after.failureKind = i == 1 ? zova::HttpFailure::Cancelled : zova::HttpFailure::None;
        after.receivedCookies = "n=1";
        after.responseHeaders = "HTTP/1.1 302 Found\r\n\r\n";
        const std::string body = i == 1 ? allBytes : std::string(3 << 20, 'b');
        auto answer = zova::decodeAnswer(zova::encodeAnswer(body, after));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, body);
        HttpOptions applied;
        applied.cookies = Text("to be replaced");
        zova::applyAnswer(std::move(*answer), applied);
        EXPECT_EQ(applied.cookies, after.cookies);
        EXPECT_EQ(applied.receivedCookies, after.receivedCookies);
        EXPECT_EQ(applied.responseHeaders, after.responseHeaders);
        EXPECT_EQ(applied.status, 302);
        EXPECT_EQ(applied.failure, after.failure);
        EXPECT_EQ(applied.failureKind, after.failureKind);
    }
    // A kind this side does not know is no answer.
    HttpOptions unknown;
    unknown.failureKind = static_cast<zova::HttpFailure>(static_cast<int>(zova::HttpFailure::Other) + 1);
    EXPECT_FALSE(zova::decodeAnswer(zova::encodeAnswer("", unknown)));
}

// A record cut anywhere, with a byte too many, or of the other kind is refused.
TEST(ExchangeRecord, PartialOrForeignRecordsAreRefused) {
    HttpOptions options;
    options.cookies = Text("c=1");
    options.postText = "body";
    const std::string request = zova::encodeRequest("http://h/", options);
    const std::string answer = zova::encodeAnswer("body", options);
    for (std::size_t length = 0; length < request.size(); ++length)
        EXPECT_FALSE(zova::decodeRequest(std::string_view(request).substr(0, length))) << length;
    for (std::size_t length = 0; length < answer.size(); ++length)
        EXPECT_FALSE(zova::decodeAnswer(std::string_view(answer).substr(0, length))) << length;
    EXPECT_FALSE(zova::decodeRequest(request + "c"));
    EXPECT_FALSE(zova::decodeAnswer(answer + "c"));
    EXPECT_FALSE(zova::decodeRequest(answer));
    EXPECT_FALSE(zova::decodeAnswer(request));
    // A length that claims more than the record holds.
    std::string lying = answer;
    lying[8] = '\xff';
    EXPECT_FALSE(zova::decodeAnswer(lying));
}

class HelperCandidates : public ::testing::Test {
protected:
    void TearDown() override { zova::setHttpHelperCandidates({ZOVA_FETCH_HELPER}); }
};

// Without a helper that runs, or with one that ends without answering, the call fails at
// once with a reason and an empty body; the first candidate that runs is the one used.
TEST_F(HelperCandidates, AMissingOrSilentHelperFailsTheCallWithAReason) {
    RawServer server(
        [](const std::string&) { return std::optional<std::string>(RawServer::response("200 OK", {}, "x")); });
    const struct {
        std::vector<std::string> candidates;
        const char* body;
        const char* failure;
    } cases[] = {
        {{}, "", "no network helper (zova-fetch) among: none"},
        {{"/nonexistent/zova-fetch"}, "", "no network helper (zova-fetch) among: /nonexistent/zova-fetch"},
        {{ZOVA_SILENT_PROGRAM}, "", "the network helper ended without an answer"},
        {{"/nonexistent/zova-fetch", ZOVA_FETCH_HELPER}, "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        zova::setHttpHelperCandidates(c.candidates);
        HttpOptions options;
        options.status = 99;
        EXPECT_EQ(HttpRequest(server.base() + "/", options), c.body);
        EXPECT_EQ(options.failure, c.failure);
        EXPECT_EQ(options.failureKind, *c.failure ? zova::HttpFailure::Helper : zova::HttpFailure::None);
        EXPECT_EQ(options.status, *c.failure ? 0 : 200);
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
