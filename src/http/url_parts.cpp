/*
 * Cuts a URL into scheme, authority and path, and answers the host, port and path questions from
 * that one split, so they agree on where the authority ends. Text positions count from 1 and a
 * failed search gives -1, which is why the offsets below add or take 1.
 */
#include "http/url_parts.h"

#include "http/http_request.h"

namespace zova {

namespace {

bool startsWith(const Text& text, const Text& prefix) { return leftPart(text, prefix.length()) == prefix; }

}  // namespace

UrlParts splitUrl(const Text& url) {
    UrlParts parts;
    const Text lower = toLowerLatin(url);
    int schemeLength = 0;
    if (startsWith(lower, "https://")) {
        parts.secure = true;
        schemeLength = 8;
    } else if (startsWith(lower, "http://")) {
        schemeLength = 7;
    }
    const Text rest = midPart(url, schemeLength + 1, url.length());

    // The authority ends at the first "/", "?" or "#".
    int end = rest.length() + 1;
    for (const char* stop : {"/", "?", "#"}) {
        const int at = findText(rest, stop);
        if (at != -1 && at < end) end = at;
    }
    Text authority = toLowerLatin(leftPart(rest, end - 1));
    // The last "@" counts, so "u@v@host" leaves "host".
    const int at = findTextFromEnd(authority, "@");
    if (at != -1) authority = midPart(authority, at + 1, authority.length());
    parts.authority = authority;

    const Text tail = midPart(rest, end, rest.length());
    if (tail.empty()) {
        parts.path = "/";
    } else if (startsWith(tail, "/")) {
        parts.path = tail;
    } else {
        parts.path = "/" + tail;  // "?query" or "#fragment" right after the host
    }
    return parts;
}

int portOf(const UrlParts& parts) {
    const int colon = findTextFromEnd(parts.authority, ":");
    if (colon != -1) return integerValue(midPart(parts.authority, colon + 1, parts.authority.length()));
    return parts.secure ? 443 : 80;
}

Text hostOfUrl(const Text& url, bool keepPort) {
    const Text authority = splitUrl(url).authority;
    if (keepPort) return authority;
    const int colon = findText(authority, ":");
    return colon == -1 ? authority : leftPart(authority, colon - 1);
}

int portOfUrl(const Text& url) { return portOf(splitUrl(url)); }

Text pathOfUrl(const Text& url) { return splitUrl(url).path; }

Text headerValueAfterColon(const Text& line) {
    const int colon = findText(line, ":");
    if (colon == -1) return {};
    return trimSpaces(midPart(line, colon + 1, line.length()));
}

}  // namespace zova
