// Taking URLs apart, header values, and merging cookie texts.
#include "http/cookies.h"
#include "http/http_request.h"

#include <gtest/gtest.h>

using zova::Text;

// Each row is one URL with the four answers expected for it. The port comes from the URL when it
// is written there, otherwise 443 for https in any letter case and 80 for everything else, also
// without a scheme.
TEST(UrlTest, HostPortAndPath) {
    struct Case {
        std::string url;
        std::string host;
        std::string hostWithPort;
        int port;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"HTTPS://Host/x", "host", "host", 443, "/x"},
        {"http://Host:8080/x?a=1", "host", "host:8080", 8080, "/x?a=1"},
        {"http://Example.COM", "example.com", "example.com", 80, "/"},
        {"http://example.com/", "example.com", "example.com", 80, "/"},
        {"host/page", "host", "host", 80, "/page"},
        {"host", "host", "host", 80, "/"},
        {"https://h:8443", "h", "h:8443", 8443, "/"},
        {"http://h:abc/x", "h", "h:abc", 0, "/x"},
        // Query or fragment right after the host; a query that holds "/".
        {"http://h?a=1/b", "h", "h", 80, "/?a=1/b"},
        {"http://h#top", "h", "h", 80, "/#top"},
        // The path keeps its letter case; only the host is lowered.
        {"http://H.cn/Path/To?Q=A", "h.cn", "h.cn", 80, "/Path/To?Q=A"},
        // A host that also appears in the scheme or the path.
        {"http://ht/ht/x", "ht", "ht", 80, "/ht/x"},
        {"http://p/", "p", "p", 80, "/"},
        // Only a scheme at the very start counts.
        {"www.a.com/go?to=http://b.com/", "www.a.com", "www.a.com", 80, "/go?to=http://b.com/"},
        {"httpsite.com/page", "httpsite.com", "httpsite.com", 80, "/page"},
        // User information is no part of the host.
        {"http://user:pw@Good.com:81/x", "good.com", "good.com:81", 81, "/x"},
        // GBK bytes in the path are kept as they are.
        {"http://h/\xC4\xE3\xBA\xC3", "h", "h", 80, "/\xC4\xE3\xBA\xC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(zova::hostOfUrl(c.url), Text(c.host));
        // The second argument asks for the host together with its written port.
        EXPECT_EQ(zova::hostOfUrl(c.url, true), Text(c.hostWithPort));
        EXPECT_EQ(zova::portOfUrl(c.url), c.port);
        EXPECT_EQ(zova::pathOfUrl(c.url), Text(c.path));
    }
}

// The value starts after the first colon, so the colons in the time of the Date line survive, and
// blanks around it are trimmed. A line without a colon gives the same empty result as a header
// without a value.
TEST(UrlTest, HeaderValueAfterColon) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Location:  http://a/b ", "http://a/b"},
        {"Date: Wed, 21 Oct 2026 07:28:00 GMT", "Wed, 21 Oct 2026 07:28:00 GMT"},
        {"Empty:", ""},
        {"no colon at all", ""},
        {"", ""},
    };
    for (const auto& [line, value] : cases) {
        EXPECT_EQ(zova::headerValueAfterColon(line), Text(value)) << line;
    }
}

// Merging puts the received cookies first and then those old ones whose names were not received.
// For old "c=3; a=1" and received "b=2; a=9", the old a=1 gives way to a=9 and c=3 moves to the
// end: "b=2; a=9; c=3".
TEST(CookiesTest, MergeTable) {
    struct Case {
        std::string name;
        std::string old;
        std::string received;
        // The stored list afterwards, joined with "; ". Cookies whose value is "deleted" are
        // missing from it, whichever side they came from.
        std::string merged;
        // The received text is changed too: it loses its blanks but keeps repeated items, stray
        // separators and deleted markers, so "b=2; b=2" becomes "b=2;b=2".
        std::string receivedAfter;
    };
    const std::vector<Case> cases = {
        {"a new value replaces the old one", "sid=1; a=1", "sid=2", "sid=2; a=1", "sid=2"},
        {"a deleted cookie is gone for good", "sid=1", "sid=deleted", "", "sid=deleted"},
        {"a repeated received item is listed once", "a=1", "b=2; b=2", "b=2; a=1", "b=2;b=2"},
        {"same name, other value: both stay", "", "b=1; b=2", "b=1; b=2", "b=1;b=2"},
        {"names compare with letter case", "SID=1", "sid=2", "sid=2; SID=1", "sid=2"},
        {"spaces go, inside values too", "a=x y", "", "a=xy", ""},
        {"received first, in the server's order", "c=3; a=1", "b=2; a=9", "b=2; a=9; c=3", "b=2;a=9"},
        {"an old deleted marker is dropped as well", "x=deleted; y=1", "", "y=1", ""},
        {"both empty", "", "", "", ""},
        {"empty value and a bare name", "flag; e=", "e=5", "e=5; flag", "e=5"},
        {"stray separators carry no cookie", "a=1;; b=2;", ";c=3;", "c=3; a=1; b=2", ";c=3;"},
        {"GBK values are kept whole", "n=\xC4\xE3", "m=\xBA\xC3", "m=\xBA\xC3; n=\xC4\xE3", "m=\xBA\xC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies, because the merge rewrites both of its arguments.
        Text cookies = c.old;
        Text received = c.received;
        zova::mergeCookies(cookies, received);
        EXPECT_EQ(cookies, Text(c.merged));
        EXPECT_EQ(received, Text(c.receivedAfter));
    }
}

TEST(CookiesTest, ListHelpers) {
    // Only the first "=" separates name and value, and blanks around the name are dropped. An item
    // without "=" is all name, and "=v" has an empty one.
    EXPECT_EQ(zova::cookieName(" sid = abc=def"), Text("sid"));
    EXPECT_EQ(zova::cookieName("flag"), Text("flag"));
    EXPECT_EQ(zova::cookieName("=v"), Text(""));

    const std::vector<Text> items = {"a=1", "B=2", "c"};
    EXPECT_TRUE(zova::hasCookieNamed(items, "a"));
    EXPECT_TRUE(zova::hasCookieNamed(items, "c"));
    // Names are compared with letter case: "b" does not find "B=2".
    EXPECT_FALSE(zova::hasCookieNamed(items, "b"));
    EXPECT_FALSE(zova::hasCookieNamed({}, "a"));

    EXPECT_EQ(zova::indexOfText(items, "B=2"), 2);
    // The whole item has to match exactly; -1 means that it is not in the list.
    EXPECT_EQ(zova::indexOfText(items, "b=2"), -1);
    EXPECT_EQ(zova::indexOfText({}, ""), -1);

    // The first occurrence of each item keeps its place and later ones go. The second argument
    // both splits the text and joins the result.
    EXPECT_EQ(zova::removeDuplicateItems("a; b; a; c; b", "; "), Text("a; b; c"));
    EXPECT_EQ(zova::removeDuplicateItems("x|y|x", "|"), Text("x|y"));
    EXPECT_EQ(zova::removeDuplicateItems("", "; "), Text(""));
}
