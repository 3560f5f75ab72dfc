// The exchange as the server sees it and as the caller gets it back, against a raw
// socket server on 127.0.0.1.
#include "http/http_request.h"
#include "http_stack.h"
#include "raw_server.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <map>

using zova::HttpOptions;
using zova::HttpRequest;
using zova::Text;
using zova::test::kEmptyValue;
using zova::test::kStackLines;
using zova::test::RawServer;
using zova::test::wineCannotShow;

namespace {

// Kept out of defaultLines because its place differs: by default it stands directly after Host and
// before the extra headers, and a user agent line among the extras replaces it.
const std::string kDefaultAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";
// Part of the default lines for every method, so a GET or HEAD without a body is expected to carry
// it too.
const std::string kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";

std::string hostLine(const RawServer& server) { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }

// The default header lines for a request of `url`, as the built header text gives them.
std::string defaultLines(const std::string& url) {
    // The tests compare whole requests as text, so the order of these lines matters as much as
    // their content. The Referer is the requested address itself.
    return "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" + kFormType;
}

// The handler holds its own copy of the answer, so a temporary string may be passed. The optional
// is always filled here; an empty one makes a server that stays silent.
RawServer::Handler answerAlways(std::string answer) {
    return [answer](const std::string&) { return std::optional<std::string>(answer); };
}

// Both helpers split at the first blank line, which stays with the head. They need a request that
// has one: without it, npos + 4 wraps round to 3 and the cut falls at the third byte.
std::string headOf(const std::string& request) { return request.substr(0, request.find("\r\n\r\n") + 4); }
std::string bodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

// A short wait for tests where the server never answers.
HttpOptions quickOptions() {
    // The connect limit ends the wait for a connection nobody accepts, the stall limit the wait
    // for an answer that does not come.
    HttpOptions options;
    options.connectTimeoutSeconds = 2;
    options.stallTimeoutSeconds = 1;
    return options;
}

}  // namespace

// The request is compared as a whole, so an added, missing or moved header line fails the test,
// not only a wrong value.
TEST(HttpRequestTest, PlainGetSendsTheBuiltHeaderTextAndReturnsTheRawAnswer) {
    std::string body(3000, '\0');
    // Since 7 is odd, i * 7 modulo 256 runs through all 256 byte values in every 256 positions.
    // The first byte is zero, so code that treated the body as zero-terminated text would return
    // nothing.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    // The length must stay equal to the size of the body above, and the text ends with the blank
    // line because responseHeaders is expected to include it.
    const std::string answerHead = "HTTP/1.1 200 OK\r\nX-Thing: 1\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n";
    RawServer server(answerAlways(answerHead + body));
    const std::string url = server.base() + "/page?a=1";

    HttpOptions options;
    EXPECT_EQ(HttpRequest(url, options), body);

    // This has to stop the test when it fails, as the next line indexes the first request.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /page?a=1 HTTP/1.1\r\n" + hostLine(server) + kDefaultAgentLine +
                                        defaultLines(url) + kStackLines + "\r\n");
    EXPECT_EQ(options.responseHeaders, Text(answerHead));
    EXPECT_EQ(options.receivedCookies, Text());
    // Cookies that were not supplied stay unset after the call; they do not become an empty text.
    EXPECT_FALSE(options.cookies.has_value());

    // The overload with the URL alone makes the same exchange.
    EXPECT_EQ(HttpRequest(url), body);
    ASSERT_EQ(server.requests().size(), 2u);
    // Equal requests also show that the first call left nothing behind that changes the second.
    EXPECT_EQ(server.requests()[1], server.requests()[0]);
}

// Each row gives a method number with both kinds of body and states the verb and the bytes that
// must reach the server.
TEST(HttpRequestTest, MethodsSendTheirVerbAndBody) {
    RawServer server(answerAlways(RawServer::response("200 OK", {}, "done")));
    const std::string url = server.base() + "/form";
    // The explicit length 6 keeps the zero in the second place; without it the string would end
    // after "a".
    const std::string binary("a\0b\r\n\xff", 6);
    // The exact comparison of the head below fails if an "Expect" line is sent for this body.
    const std::string large(2 * 1024 * 1024, 'x');  // far past libcurl's threshold for "Expect"

    struct Case {
        int method;
        std::string postText;
        std::string postBytes;
        std::string verb;
        std::string body;  // as sent; for POST with a Content-Length line
    };
    // Only 1 and 2 select POST and HEAD; 0, 3 and -1 all give GET. For a POST, postBytes wins over
    // postText when it is not empty, and GET and HEAD send neither.
    const std::vector<Case> cases = {
        {0, "ignored", "", "GET", ""}, {3, "", "", "GET", ""},
        {-1, "", "", "GET", ""},       {1, "a=1&b=2", "", "POST", "a=1&b=2"},
        {1, "", "", "POST", ""},       {1, "text loses", binary, "POST", binary},
        {1, "", large, "POST", large}, {2, "head has none", "", "HEAD", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        HttpOptions options;
        options.method = c.method;
        options.postText = c.postText;
        options.postBytes = c.postBytes;
        const std::string received = HttpRequest(url, options);
        // The server offers "done" for HEAD as well, but the caller must get an empty body there.
        EXPECT_EQ(received, c.verb == "HEAD" ? "" : "done")
            << "status " << options.status << ", failure '" << options.failure << "'";

        // The server keeps the requests of earlier rows, so row i must find exactly i + 1 of them.
        // A repeated or missing request would shift every later index.
        ASSERT_EQ(server.requests().size(), i + 1);
        const std::string request = server.requests()[i];
        std::string expected =
            c.verb + " /form HTTP/1.1\r\n" + hostLine(server) + kDefaultAgentLine + defaultLines(url);
        // The line stands between the default lines and the stack's own lines. An empty POST still
        // needs "Content-Length: 0", while GET and HEAD must have no such line.
        if (c.verb == "POST") expected += "Content-Length: " + std::to_string(c.body.size()) + "\r\n";
        expected += kStackLines + "\r\n";
        EXPECT_EQ(headOf(request), expected);
        // The comparison is reduced to a bool so that a failure prints a size and not two
        // megabytes of body.
        EXPECT_EQ(bodyOf(request) == c.body, true) << "body of " << bodyOf(request).size() << " bytes";
    }
}

// In an answer to HEAD the length describes a body that is not sent, so the call must finish
// without waiting for the 50 bytes and without reporting a failure through the body.
TEST(HttpRequestTest, HeadAnswerWithLengthButNoBodyEnds) {
    RawServer server(answerAlways("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n"));
    HttpOptions options;
    options.method = 2;
    EXPECT_EQ(HttpRequest(server.base() + "/", options), "");
    EXPECT_EQ(options.responseHeaders, Text("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n"));
}

TEST(HttpRequestTest, ExtraHeadersAndCookiesMakeTheHeaderText) {
    RawServer server(answerAlways(RawServer::response("200 OK", {}, "")));
    const std::string url = server.base() + "/h";
    // Spelled out apart from defaultLines for the one row that expects the defaults without their
    // content type.
    const std::string referer = "Referer: " + url + "\r\n";

    struct Case {
        std::string name;
        int method;
        std::string extra;
        // An unset value leaves options.cookies unset, an empty string supplies empty cookies.
        // Neither may produce a Cookie line.
        std::optional<std::string> cookies;
        std::string afterHost;  // every line after Host, up to the blank line
    };
    const std::vector<Case> cases = {
        {"an unrelated extra line comes first", 0, "X-Trace: 7", std::nullopt,
         kDefaultAgentLine + "X-Trace: 7\r\n" + defaultLines(url)},
        {"own lines replace every default", 0,
         "Accept: text/html\r\nReferer: http://r/\r\nAccept-Language: en\r\nContent-Type: text/plain", std::nullopt,
         kDefaultAgentLine +
             "Accept: text/html\r\nReferer: http://r/\r\nAccept-Language: en\r\nContent-Type: text/plain\r\n"},
        {"another letter case does not count", 0, "accept: text/html\r\nreferer: http://r/", std::nullopt,
         kDefaultAgentLine + "accept: text/html\r\nreferer: http://r/\r\n" + defaultLines(url)},
        {"a user agent line is sent once, where it stands", 0, "X-A: 1\r\nUser-Agent: Tester/2.0", std::nullopt,
         "X-A: 1\r\nUser-Agent: Tester/2.0\r\n" + defaultLines(url)},
        {"a lower-case user agent line is recognised", 0, "user-agent: lower/1\r\nX-B: 2", std::nullopt,
         "user-agent: lower/1\r\nX-B: 2\r\n" + defaultLines(url)},
        {"a line without a value is sent as well", 0, "X-Empty:\r\nUser-Agent:", std::nullopt,
         "X-Empty" + kEmptyValue + "\r\nUser-Agent" + kEmptyValue + "\r\n" + defaultLines(url)},
        {"supplied cookies form the last line", 0, "", "a=1; b=2",
         kDefaultAgentLine + defaultLines(url) + "Cookie: a=1; b=2\r\n"},
        {"supplied empty cookies add no line", 0, "", "", kDefaultAgentLine + defaultLines(url)},
        {"a look-alike content type leaves the body without one", 1, "X-Content-Type: a", std::nullopt,
         kDefaultAgentLine + "X-Content-Type: a\r\nAccept: */*\r\n" + referer +
             "Accept-Language: zh-cn\r\nContent-Length: 0\r\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        HttpOptions options;
        options.method = c.method;
        options.extraHeaders = c.extra;
        // Assigned only when the row has a value, or the difference between unset and empty
        // cookies would be lost.
        if (c.cookies) options.cookies = Text(*c.cookies);
        HttpRequest(url, options);
        ASSERT_EQ(server.requests().size(), i + 1);
        const std::string verb = c.method == 1 ? "POST" : "GET";
        // The Cookie line is last only among the built lines; what the HTTP stack adds itself
        // follows after it.
        EXPECT_EQ(server.requests()[i],
                  verb + " /h HTTP/1.1\r\n" + hostLine(server) + c.afterHost + kStackLines + "\r\n");
    }
}

TEST(HttpRequestTest, RequestTargetComesFromTheUrl) {
    RawServer server(answerAlways(RawServer::response("200 OK", {}, "")));
    const std::string base = server.base();
    // Dot segments must pass unresolved, and an empty path becomes "/", also before a query. A
    // space and bytes above 0x7F are escaped one by one, so C4 E3 becomes %C4%E3 with no change of
    // character set. The fragment is not sent, and a missing scheme means http.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {base, "/"},
        {base + "/", "/"},
        {base + "?a=1", "/?a=1"},
        {base + "/x/../y/./z", "/x/../y/./z"},
        {base + "/a b/\xC4\xE3?q=\xB0\xA1#fragment", "/a%20b/%C4%E3?q=%B0%A1"},
        {"HTTP://127.0.0.1:" + std::to_string(server.port()) + "/Up", "/Up"},
        {"127.0.0.1:" + std::to_string(server.port()) + "/no-scheme", "/no-scheme"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        HttpOptions options;
        HttpRequest(cases[i].first, options);
        ASSERT_EQ(server.requests().size(), i + 1) << "failure '" << options.failure << "'";
        EXPECT_EQ(RawServer::target(server.requests()[i]), cases[i].second);
    }
}

namespace {

// /start -> /hop -> /final, with a cookie on each hop and two on the final answer.
std::optional<std::string> redirectChain(const std::string& request, int port) {
    // Every target other than the two hops gets the final answer, so a test can also ask for
    // /final directly.
    const std::string target = RawServer::target(request);
    if (target == "/start") {
        // A relative Location here and an absolute one on the next hop cover both forms.
        return RawServer::response("302 Found", {"Location: /hop", "Set-Cookie: hop=1; Path=/"}, "moved");
    }
    if (target == "/hop") {
        // This cookie names no path, so it takes the directory of /hop, which is "/", and
        // therefore applies to /final too.
        return RawServer::response(
            "301 Moved Permanently",
            {"Location: http://127.0.0.1:" + std::to_string(port) + "/final", "Set-Cookie: second=2"}, "");
    }
    // The comma inside Expires would break code that splits cookie headers at commas, and the
    // second name is in lower case so that its rewriting shows.
    return RawServer::response(
        "200 OK", {"Set-Cookie: fin=x; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/", "set-cookie: lang=zh"}, "done");
}

// The header block as the caller gets it: the lower-case cookie name has become "Set-Cookie", and
// the last two lines are those RawServer::response adds.
const std::string kFinalBlock =
    "HTTP/1.1 200 OK\r\nSet-Cookie: fin=x; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/\r\n"
    "Set-Cookie: lang=zh\r\nContent-Length: 4\r\nConnection: close\r\n\r\n";

// Collects every Cookie line and ends each with "|", so that two separate lines cannot pass for
// one. A request with the single cookie hop=1 gives "Cookie: hop=1|", one with none gives an empty
// string.
std::string cookieLines(const std::string& request) {
    std::string lines;
    std::size_t at = 0;
    while ((at = request.find("\r\nCookie: ", at)) != std::string::npos) {
        // The match begins with the line break before the name, so the search for the end starts
        // two characters later; from `at` it would find that same break again.
        const std::size_t end = request.find("\r\n", at + 2);
        lines += request.substr(at + 2, end - at - 2) + "|";
        // Continues at the line break itself, not after it, because that break may open the next
        // Cookie line.
        at = end;
    }
    return lines;
}

}  // namespace

TEST(HttpRequestTest, RedirectHopsCarryTheirCookiesAndOnlyTheFinalHeadersRemain) {
    // The port is known only once the server exists, yet its handler needs it for the second
    // Location. The handler therefore refers to this variable, which must be declared before the
    // server and set before the first request.
    int port = 0;
    RawServer server([&port](const std::string& request) { return redirectChain(request, port); });
    port = server.port();
    const std::string url = server.base() + "/start";

    HttpOptions options;
    EXPECT_EQ(HttpRequest(url, options), "done");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(cookieLines(requests[0]), "");
    EXPECT_EQ(cookieLines(requests[1]), "Cookie: hop=1|");
    const std::string finalCookies = cookieLines(requests[2]);
    // Only the presence of both cookies is checked, so their order is left to the cookie engine.
    EXPECT_NE(finalCookies.find("hop=1"), std::string::npos) << finalCookies;
    EXPECT_NE(finalCookies.find("second=2"), std::string::npos) << finalCookies;
    // Every hop carries the header text built for the first address.
    for (const std::string& request : requests) {
        EXPECT_NE(request.find("\r\nReferer: " + url + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(options.responseHeaders, Text(kFinalBlock));
    // Cookies set on the way, hop=1 and second=2, are not reported; only those of the final answer
    // are, without their attributes.
    EXPECT_EQ(options.receivedCookies, Text("fin=x; lang=zh"));

    // The cookie engine lived for that call only.
    HttpRequest(server.base() + "/final");
    // The same host and path got cookies in the previous call, so an engine that outlived it would
    // send them here.
    ASSERT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(cookieLines(server.requests()[3]), "");
}

TEST(HttpRequestTest, NoRedirectStopsAtTheFirstAnswer) {
    int port = 0;
    RawServer server([&port](const std::string& request) { return redirectChain(request, port); });
    port = server.port();

    HttpOptions options;
    options.noRedirect = true;
    // With redirects off, the 302 is the final answer, so its own body, headers and cookie are
    // delivered.
    EXPECT_EQ(HttpRequest(server.base() + "/start", options), "moved");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(options.responseHeaders, Text("HTTP/1.1 302 Found\r\nLocation: /hop\r\nSet-Cookie: hop=1; Path=/\r\n"
                                            "Content-Length: 5\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(options.receivedCookies, Text("hop=1"));
}

TEST(HttpRequestTest, SuppliedCookiesBypassTheEngineAndTakeTheAnswersCookies) {
    int port = 0;
    RawServer server([&port](const std::string& request) { return redirectChain(request, port); });
    port = server.port();

    HttpOptions options;
    // The name fin also occurs in the final answer and old does not, which shows both replacing
    // and keeping in the merge.
    options.cookies = Text("old=1; fin=0");
    EXPECT_EQ(HttpRequest(server.base() + "/start", options), "done");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Every hop repeats the supplied text unchanged: hop=1 and second=2 are not added, as they
    // would be by the cookie engine.
    for (const std::string& request : requests)
        EXPECT_EQ(cookieLines(request), "Cookie: old=1; fin=0|");
    // The answer's cookies come first, then the supplied ones whose names it did not set. So fin=x
    // displaces fin=0, old=1 moves to the end, and the cookies of the hops do not appear.
    EXPECT_EQ(*options.cookies, Text("fin=x; lang=zh; old=1"));
    EXPECT_EQ(options.receivedCookies, Text("fin=x;lang=zh"));  // the merge takes out spaces
}

TEST(HttpRequestTest, PostRedirectsFollowBrowsers) {
    // 301, 302 and 303 continue with a GET without a body; 307 and 308 repeat the POST.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"301 Moved Permanently", "GET"},   {"302 Found", "GET"},
        {"303 See Other", "GET"},           {"307 Temporary Redirect", "POST"},
        {"308 Permanent Redirect", "POST"},
    };
    for (const auto& [status, verb] : cases) {
        SCOPED_TRACE(status);
        // The handler takes a copy under the same name, because C++17 does not let a lambda
        // capture a structured binding directly.
        RawServer server([status = status](const std::string& request) {
            if (RawServer::target(request) == "/post") return RawServer::response(status, {"Location: /next"}, "");
            return RawServer::response("200 OK", {}, "next");
        });
        HttpOptions options;
        options.method = 1;
        options.postText = "k=v";
        EXPECT_EQ(HttpRequest(server.base() + "/post", options), "next");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].substr(0, requests[1].find(' ')), verb);
        EXPECT_EQ(bodyOf(requests[1]), verb == "POST" ? "k=v" : "");
        // A GET made from a POST must lose the length line as well; an empty body alone would not
        // show that.
        EXPECT_EQ(requests[1].find("Content-Length") != std::string::npos, verb == "POST");
    }
}

TEST(HttpRequestTest, AHeaderBlockOverTheBufferIsNotDelivered) {
    if (wineCannotShow("its WinHTTP cuts header lines longer than about 1500 bytes")) GTEST_SKIP();
    // The block with its blank line must leave room for a terminating zero in 5000 bytes.
    const std::string before = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nX-Pad: ";
    // Together with `before` this makes 91 bytes, so a block of 4999 needs 4908 bytes of padding.
    const std::string after = "\r\nContent-Length: 4\r\nConnection: close\r\n\r\n";
    // 4999 bytes and the zero fill the 5000 exactly, 5000 is the first length that does not fit,
    // and 20000 is far beyond.
    for (const std::size_t blockLength : {4999u, 5000u, 20000u}) {
        SCOPED_TRACE(blockLength);
        const std::string block = before + std::string(blockLength - before.size() - after.size(), 'p') + after;
        ASSERT_EQ(block.size(), blockLength);
        RawServer server(answerAlways(block + "body"));
        HttpOptions options;
        // An old value shows that a block which does not fit empties this output; it is not merely
        // left untouched.
        options.receivedCookies = "stale";
        // The body arrives whatever the length of the header block; only headers and received
        // cookies depend on it.
        EXPECT_EQ(HttpRequest(server.base() + "/", options), "body");
        if (blockLength < 5000) {
            EXPECT_EQ(options.responseHeaders, Text(block));
            EXPECT_EQ(options.receivedCookies, Text("a=1"));
        } else {
            EXPECT_EQ(options.responseHeaders, Text());
            EXPECT_EQ(options.receivedCookies, Text());
        }
    }
}

TEST(HttpRequestTest, AnswerShapes) {
    struct Case {
        std::string name;
        std::string answer;
        std::string body;
        std::string headers;
    };
    // In the row with mixed letter case only the name is rewritten: the two spaces before lang=zh
    // and the one after it remain. The body cut short promises 10 bytes and sends 4, and those 4
    // are returned.
    const std::vector<Case> cases = {
        {"an interim answer is not the final one",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"},
        {"bare line feeds come back as CR LF", "HTTP/1.1 200 OK\nX-A: 1\nContent-Length: 2\n\nok", "ok",
         "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 2\r\n\r\n"},
        {"chunks are joined and trailers stay out",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\nX-Trailer: t\r\n\r\n",
         "abcdefg", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"an error status still delivers its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnone", "none",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\n"},
        {"a body cut short keeps what arrived", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", "abcd",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"},
        {"Set-Cookie in any letter case is rewritten",
         "HTTP/1.1 200 OK\r\nSET-COOKIE: sid=abc; path=/\r\nsEt-CoOkIe:  lang=zh \r\n"
         "Set-Cookie: e=1; Expires=Wed, 21 Oct 2026 07:28:00 GMT\r\nContent-Length: 0\r\n\r\n",
         "",
         "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; path=/\r\nSet-Cookie:  lang=zh \r\n"
         "Set-Cookie: e=1; Expires=Wed, 21 Oct 2026 07:28:00 GMT\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves out this single row where the platform cannot show it; the others still run.
        if (c.answer.find("100 Continue") != std::string::npos &&
            wineCannotShow("its WinHTTP fails on an interim answer that arrives with the final one"))
            continue;
        RawServer server(answerAlways(c.answer));
        HttpOptions options;
        EXPECT_EQ(HttpRequest(server.base() + "/", options), c.body);
        EXPECT_EQ(options.responseHeaders, Text(c.headers));
    }
}

TEST(HttpRequestTest, ReceivedCookiesTakeTheFirstPairOfEachLine) {
    RawServer server(
        answerAlways("HTTP/1.1 200 OK\r\nSET-COOKIE: sid=abc; path=/\r\nsEt-CoOkIe:  lang=zh \r\n"
                     "Set-Cookie: e=1; Expires=Wed, 21 Oct 2026 07:28:00 GMT, x=2\r\nX-Note: none\r\n"
                     "Content-Length: 0\r\n\r\n"));
    HttpOptions options;
    HttpRequest(server.base() + "/", options);
    // Each line counts only up to its first semicolon and loses its outer spaces, so " lang=zh "
    // becomes "lang=zh" and the "x=2" after the date is not taken for a cookie.
    EXPECT_EQ(options.receivedCookies, Text("sid=abc; lang=zh; e=1"));
}

TEST(HttpRequestTest, FailuresGiveAnEmptyBody) {
    // An empty optional sends no answer, although the request is still recorded and counted at the
    // end.
    RawServer silent([](const std::string&) { return std::optional<std::string>(); });

    namespace sockets = zova::test::sockets;
    // A port where nobody listens.
    int closedPort = 0;
    // Binding yields a port number that was free, and closing at once leaves it without a
    // listener.
    sockets::closeSocket(sockets::boundSocket(-1, closedPort));
    ASSERT_NE(closedPort, 0);

    // A listening socket whose queue is full and which never accepts: further
    // connections are never completed, and only the connect time-out ends the wait.
    int fullPort = 0;
    const sockets::Socket fullFd = sockets::boundSocket(0, fullPort);
    ASSERT_NE(fullFd, sockets::kNoSocket);
    std::vector<sockets::Socket> queued;
    // These connections fill the queue and must stay open until all cases have run, or the case of
    // the unaccepted connection might be accepted after all.
    for (int i = 0; i < 2; ++i)
        queued.push_back(sockets::connectWithoutWaiting(fullPort));

    // The cases fail at different stages: waiting for the answer, connecting, being refused, and
    // looking up the name. The ending .invalid is reserved, so that name does not resolve.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a server that never answers", silent.base() + "/wait"},
        {"a connection that is never accepted", "http://127.0.0.1:" + std::to_string(fullPort) + "/"},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(closedPort) + "/"},
        {"a host that does not exist", "http://no-such-host.invalid/"},
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        HttpOptions options = quickOptions();
        options.cookies = Text("a=1;  b=2");
        options.responseHeaders = "stale";
        options.receivedCookies = "stale";
        EXPECT_EQ(HttpRequest(url, options), "");
        EXPECT_EQ(options.responseHeaders, Text());
        EXPECT_EQ(options.receivedCookies, Text());
        // A failed exchange still runs the supplied cookies through the merge, which brings the
        // two spaces down to one, while the other two outputs are emptied.
        EXPECT_EQ(*options.cookies, Text("a=1; b=2"));
    }
    // One request means that the call does not try again after the stall limit.
    EXPECT_EQ(silent.requests().size(), 1u);
    for (const sockets::Socket fd : queued)
        sockets::closeSocket(fd);
    sockets::closeSocket(fullFd);
}

TEST(HttpRequestTest, AnAddressThatCannotBeOpenedLeavesTheOutputs) {
    // The ports are out of range, zero or not a number, and the hosts are empty or contain a
    // space.
    for (const std::string url : {"http://127.0.0.1:99999/", "http://127.0.0.1:0/", "http://127.0.0.1:x/",
                                  "http:///path", "http://bad host/"}) {
        SCOPED_TRACE(url);
        HttpOptions options = quickOptions();
        options.cookies = Text("a=1;  b=2");
        options.responseHeaders = "kept";
        options.receivedCookies = "kept";
        EXPECT_EQ(HttpRequest(url, options), "");
        EXPECT_EQ(options.responseHeaders, Text("kept"));
        EXPECT_EQ(options.receivedCookies, Text("kept"));
        // The double space survives, so not even the cookie merge ran. This is what separates an
        // unusable address from an exchange that failed.
        EXPECT_EQ(*options.cookies, Text("a=1;  b=2"));
    }
}

TEST(HttpRequestTest, AProxyGetsTheWholeAddress) {
    RawServer proxy(answerAlways(RawServer::response("200 OK", {}, "via proxy")));
    // The host cannot be resolved, so an answer can only have come through the proxy. Its capital
    // letter shows where the address is normalised.
    const std::string url = "http://Example.invalid:8080/p?q=1";
    HttpOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(HttpRequest(url, options), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // The request line holds the full address, as a proxy needs it, with the host in lower case
    // there and in Host. The Referer keeps the caller's spelling, because defaultLines gets the
    // address unchanged.
    EXPECT_EQ(proxy.requests()[0], "GET http://example.invalid:8080/p?q=1 HTTP/1.1\r\nHost: example.invalid:8080\r\n" +
                                       kDefaultAgentLine + defaultLines(url) + kStackLines + "\r\n");
}

TEST(HttpRequestTest, ASecureAddressAsksTheProxyForATunnel) {
    // Refusing the tunnel ends the call before any TLS begins, so the test needs no certificate.
    // The proxy's own body "no" must not be returned as the page.
    RawServer proxy(answerAlways(RawServer::response("403 Forbidden", {}, "no")));
    HttpOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(HttpRequest("https://Secure.invalid/x", options), "");
    ASSERT_EQ(proxy.requests().size(), 1u);
    const std::string request = proxy.requests()[0];
    // The address names no port, so the default 443 is filled in, and the host is again in lower
    // case.
    EXPECT_EQ(request.substr(0, request.find("\r\n") + 2), "CONNECT secure.invalid:443 HTTP/1.1\r\n");
    // Nothing of the request itself reaches the proxy.
    if (!wineCannotShow("its WinHTTP copies the request's own header lines into the CONNECT request")) {
        EXPECT_EQ(request.find("Referer"), std::string::npos);
    }
    // The 403 belongs to the proxy and not to the requested server, so its headers are not
    // delivered either.
    EXPECT_EQ(options.responseHeaders, Text());
}

TEST(HttpRequestTest, ProxiesFromTheEnvironmentAreIgnored) {
    RawServer server(answerAlways(RawServer::response("200 OK", {}, "direct")));
    namespace sockets = zova::test::sockets;
    // Nothing in the test listens at this address, so a call that obeyed one of the variables
    // would not get "direct".
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy"})
        sockets::setVariable(name, "http://127.0.0.1:9/");
    HttpOptions options = quickOptions();
    const std::string body = HttpRequest(server.base() + "/", options);
    // The variables belong to the whole process, so they are removed before the result is checked
    // and later tests do not see them.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy"})
        sockets::unsetVariable(name);
    EXPECT_EQ(body, "direct") << "status " << options.status << ", failure '" << options.failure << "'";
}
