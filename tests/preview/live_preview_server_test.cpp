// The live preview's server against a real HTTP client on 127.0.0.1: who gets in, what
// the page and the script are, and how modules reach the open streams.
#include "preview/live_preview_server.h"
#include "preview/preview_page.h"
#include "support/event_stream.h"
#include "support/texts.h"
#include "text/charset.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

namespace zova {
namespace {

using testing::Stream;

// Runs the live preview server on a real port and talks to it as a browser would, with single
// requests and with streams held open on /events. The port and the token are cut out of the
// address the server reports after its start, and the requests are built from them. Modules are
// numbered from 1 as they are published, and that number ties page and stream together: the page
// carries it in data-module, and a stream names the last one it has so as to get only later ones.
struct Address {
    int port = 0;
    std::string token;
};

Address parts(const std::string& address)
{
    std::smatch match;
    Address out;
    if (std::regex_match(address, match, std::regex("http://127\\.0\\.0\\.1:(\\d+)/([0-9a-f]+)/"))) {
        out.port = std::stoi(match[1]);
        out.token = match[2];
    }
    return out;
}

// Each test gets a fixture and a server of its own, so its first module has the number 1. A failed
// assertion in SetUp keeps the test body from running.
class LivePreviewServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(server.start(&problem)) << problem;
        at = parts(server.address());
        ASSERT_NE(at.port, 0) << server.address();
        own = "127.0.0.1:" + std::to_string(at.port);
    }
    httplib::Client client() { return httplib::Client(std::string("127.0.0.1"), at.port); }

    LivePreviewServer server;
    Address at;
    // Host and port as the server expects them in the Host header, without a scheme; the Origin
    // cases put one in front.
    std::string own;
};

TEST_F(LivePreviewServerTest, OnlyGetWithTheTokenAtItsOwnAddressFromItsOwnPagesGetsIn)
{
    server.publish(utf8ToLocal("<div>模块</div>"));
    const std::string page = "/" + at.token + "/";
    struct Case {
        const char* what;
        std::string method, path;
        httplib::Headers headers;
        int status;
    };
    // As long as the real token but different from its first character on, so the length alone
    // cannot give it away: "a" repeated, or "b" if the token starts with "a".
    const std::string wrongToken = std::string(at.token.size(), at.token[0] == 'a' ? 'b' : 'a');
    // The cases also fix which refusal wins. A wrong method is 405 even without the token, so it
    // is judged before the path. The 403 cases all use the right path, so only their Host or
    // Origin can be the cause.
    const std::vector<Case> cases = {
        {"the page", "GET", page, {}, 200},
        {"the script", "GET", page + "live.js", {}, 200},
        {"from its own page", "GET", page + "live.js", {{"Origin", "http://" + own}}, 200},
        {"no token", "GET", "/", {}, 404},
        {"no token, the script's name", "GET", "/live.js", {}, 404},
        {"another token", "GET", "/" + wrongToken + "/", {}, 404},
        {"the token cut short", "GET", "/" + at.token.substr(0, 31) + "/", {}, 404},
        {"the token without its slash", "GET", "/" + at.token, {}, 404},
        {"the token as a query", "GET", "/?" + at.token, {}, 404},
        {"another path under the token", "GET", page + "page.html", {}, 404},
        {"a file of the disk", "GET", page + "../../etc/passwd", {}, 404},
        {"another host name (rebinding)", "GET", page, {{"Host", "shop.example:" + std::to_string(at.port)}}, 403},
        {"localhost", "GET", page, {{"Host", "localhost:" + std::to_string(at.port)}}, 403},
        {"another port", "GET", page, {{"Host", "127.0.0.1:" + std::to_string(at.port + 1)}}, 403},
        {"no port", "GET", page, {{"Host", "127.0.0.1"}}, 403},
        {"another site's page", "GET", page, {{"Origin", "http://shop.example"}}, 403},
        {"an opaque origin", "GET", page, {{"Origin", "null"}}, 403},
        {"https at the same address", "GET", page, {{"Origin", "https://" + own}}, 403},
        {"POST", "POST", page, {}, 405},
        {"PUT", "PUT", page, {}, 405},
        {"DELETE", "DELETE", page, {}, 405},
        {"HEAD", "HEAD", page, {}, 405},
        {"OPTIONS", "OPTIONS", page, {}, 405},
        {"POST without the token", "POST", "/", {}, 405},
    };
    for (const Case& c : cases) {
        // A new client for each case, so no connection or header is carried over from the one
        // before.
        httplib::Client http = client();
        const char* path = c.path.c_str();
        // A method without a branch here is sent as OPTIONS, so a new one in the table needs its
        // own branch.
        httplib::Result result = c.method == "GET"      ? http.Get(path, c.headers)
                                 : c.method == "HEAD"   ? http.Head(path, c.headers)
                                 : c.method == "POST"   ? http.Post(path, c.headers, "x", "text/plain")
                                 : c.method == "PUT"    ? http.Put(path, c.headers, "x", "text/plain")
                                 : c.method == "DELETE" ? http.Delete(path, c.headers)
                                                        : http.Options(path, c.headers);
        // A refusal must be a proper HTTP answer; a dropped connection gives no result and fails
        // here.
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what;
        if (c.status != 200) {
            EXPECT_EQ(result->body.find("模块"), std::string::npos) << c.what;
        }
    }
}

TEST_F(LivePreviewServerTest, ThePageIsTheComposedPageWithTheScriptOfThePreviewAfterIt)
{
    const Text module = utf8ToLocal("<div class=\"m\">第一个模块</div>");
    server.publish(module);
    httplib::Client http = client();
    auto page = http.Get(("/" + at.token + "/").c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=GBK");
    // The token must not go to the pictures' and links' servers.
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    const std::string composed(composePreviewPage(module).view());
    // Comes before the cuts below, since substr throws when its start lies past the end of the
    // body.
    ASSERT_GT(page->body.size(), composed.size());
    EXPECT_EQ(page->body.substr(0, composed.size()), composed);
    EXPECT_EQ(page->body.substr(composed.size()),
              "\n<script src=\"/" + at.token + "/live.js\" data-module=\"1\"></script>\n");

    // The newest module is in a page asked for later.
    server.publish(utf8ToLocal("<div>第二个</div>"));
    auto later = http.Get(("/" + at.token + "/").c_str());
    ASSERT_TRUE(later);
    // The page goes out as GBK, so the text is converted before it is looked for in the bytes.
    EXPECT_NE(later->body.find(std::string(utf8ToLocal("<div>第二个</div>").view())), std::string::npos);
    EXPECT_NE(later->body.find("data-module=\"2\""), std::string::npos);

    auto script = http.Get(("/" + at.token + "/live.js").c_str());
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    // The stored page in it as UTF-8, for finding the module area; the notice in Chinese.
    EXPECT_NE(script->body.find("EventSource"), std::string::npos);
    EXPECT_NE(script->body.find(kPreviewMarker), std::string::npos);
    EXPECT_NE(script->body.find(kLivePreviewEndedNotice), std::string::npos);
    EXPECT_EQ(script->body.find("</script"), std::string::npos);
}

TEST(LiveModuleEvent, CarriesTheModuleAsOneJsonStringOfUtf8)
{
    // GBK text, quotes, backslashes, CR LF, a tab and a closing script tag.
    const Text module = utf8ToLocal("<p title=\"标题\">a\\b\r\n\tc</p><script>x()</script>");
    EXPECT_EQ(liveModuleEvent(module, 7),
              "id: 7\nevent: module\ndata: \"\\u003cp title=\\\"标题\\\"\\u003ea\\\\b\\u000d\\u000a\\u0009c"
              "\\u003c/p\\u003e\\u003cscript\\u003ex()\\u003c/script\\u003e\"\n\n");
}

TEST_F(LivePreviewServerTest, EveryStreamGetsTheNewestModuleAndTheEndAtTheStop)
{
    const std::string events = "/" + at.token + "/events";
    server.publish(utf8ToLocal("<i>一</i>"));
    // A page that shows module 1 already waits for the next; one that shows none takes 1.
    // Browsers accept compressed answers: a stream must come all the same, event by event.
    Stream first(at.port, events + "?after=1", {{"Accept-Encoding", "gzip, deflate, br"}});
    Stream second(at.port, events);
    EXPECT_EQ(first.status(), 200);
    EXPECT_EQ(first.type(), "text/event-stream");
    ASSERT_TRUE(second.waitFor("id: 1\n"));
    // This stream has no module due yet, so the retry line is the sign that it is open before the
    // next module is published.
    ASSERT_TRUE(first.waitFor("retry: "));

    server.publish(utf8ToLocal("<i>二</i>"));
    const std::string two = liveModuleEvent(utf8ToLocal("<i>二</i>"), 2);
    ASSERT_TRUE(first.waitFor(two));
    ASSERT_TRUE(second.waitFor(two));
    // Looked at only after module 2 has come: an unwanted module 1 would already stand before it
    // in the text.
    EXPECT_EQ(first.text().find("id: 1\n"), std::string::npos);

    // A reconnection names the last event it had: nothing older comes again.
    Stream again(at.port, events, {{"Last-Event-ID", "2"}});
    ASSERT_TRUE(again.waitFor("retry: "));
    server.publish(utf8ToLocal("<i>三</i>"));
    ASSERT_TRUE(again.waitFor("id: 3\n"));
    EXPECT_EQ(again.text().find("id: 2\n"), std::string::npos);

    // Stopped while three streams are still open: each must be told of the end and then closed.
    server.stop();
    for (Stream* stream : {&first, &second, &again}) {
        EXPECT_TRUE(stream->waitFor("event: end\n"));
        EXPECT_TRUE(stream->waitClosed());
    }
    // Nothing answers at the address any more.
    httplib::Client http = client();
    // Bounds the wait if the connection attempt is not refused at once.
    http.set_connection_timeout(std::chrono::seconds(5));
    EXPECT_FALSE(http.Get(("/" + at.token + "/").c_str()));
}

TEST_F(LivePreviewServerTest, ABurstOfModulesEndsWithTheNewestInEveryStream)
{
    const std::string events = "/" + at.token + "/events";
    Stream stream(at.port, events);
    ASSERT_TRUE(stream.waitFor("retry: "));
    // A stream may skip modules of the burst, since only the newest matters to a page; the test
    // asks for number 200 and not for each one before it.
    for (int i = 1; i <= 200; ++i)
        server.publish(utf8ToLocal("<b>" + std::to_string(i) + "</b>"));
    ASSERT_TRUE(stream.waitFor(liveModuleEvent(utf8ToLocal("<b>200</b>"), 200)));
    // Ids only grow along the stream.
    const std::string text = stream.text();
    std::uint64_t last = 0;
    // "id: " is four characters long, so the number starts at at + 4 and stoull stops at the line
    // feed. Ids 1, 5, 200 pass, while 1, 5, 5 fail. This at is a position in the text and hides
    // the fixture's address.
    for (std::size_t at = text.find("id: "); at != std::string::npos; at = text.find("id: ", at + 1)) {
        const std::uint64_t id = std::stoull(text.substr(at + 4));
        EXPECT_GT(id, last);
        last = id;
    }
}

TEST(LivePreviewServer, EachStartHasATokenOfItsOwnOf128Bits)
{
    LivePreviewServer one, two;
    std::string problem;
    ASSERT_TRUE(one.start(&problem)) << problem;
    ASSERT_TRUE(two.start(&problem)) << problem;
    const Address a = parts(one.address()), b = parts(two.address());
    // 32 hexadecimal digits of 4 bits each make the 128 bits.
    EXPECT_EQ(a.token.size(), 32u);
    EXPECT_EQ(b.token.size(), 32u);
    EXPECT_NE(a.token, b.token);
    // Both servers are running at this point, so they cannot hold the same port of 127.0.0.1.
    EXPECT_NE(a.port, b.port);
    // Started twice: the same address.
    const std::string before = one.address();
    // A start while running succeeds and changes neither port nor token, so pages already open
    // keep a valid address.
    ASSERT_TRUE(one.start(&problem));
    EXPECT_EQ(one.address(), before);
    one.stop();
    EXPECT_FALSE(one.running());
    EXPECT_TRUE(one.address().empty());
}

}  // namespace
}  // namespace zova
