#include "http/exchange.h"

#include "http/cookies.h"
#include "http/url_parts.h"
#include "platform/http_transfer.h"

namespace zova {

namespace {

const Text kDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The raw header block of the final response is delivered only when it fits, with its
// terminating zero, in a buffer of this many bytes.
constexpr std::size_t kHeaderBufferSize = 5000;

// Redirect hops followed at most; a loop of redirects ends there.
constexpr long kMaxRedirects = 30;

Text userAgentFor(const Text& extraHeaders) {
    const Text marker = "User-Agent:";
    const int at = findText(extraHeaders, marker, 1, true);
    if (at == -1) return kDefaultUserAgent;
    const int start = at + marker.length();
    const int end = findText(extraHeaders, "\r\n", start);
    const int count = (end == -1 ? extraHeaders.length() + 1 : end) - start;
    return trimSpaces(midPart(extraHeaders, start, count));
}

bool contains(const Text& text, const Text& what) { return findText(text, what) != -1; }

// The request header text: the caller's extra headers completed by the defaults.
Text buildHeaderText(const Text& url, const Text& extraHeaders, const Text& cookies) {
    Text headers = extraHeaders;
    if (headers.empty()) {
        headers = "Accept: */*";
    } else if (!contains(headers, "Accept:")) {
        headers += "\r\nAccept: */*";
    }
    if (!contains(headers, "Referer:")) headers += "\r\nReferer: " + url;
    if (!contains(headers, "Accept-Language:")) headers += "\r\nAccept-Language: zh-cn";
    if (!contains(headers, "Content-Type:")) headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    if (!cookies.empty()) headers += "\r\nCookie: " + cookies;
    return headers;
}

// Bytes that may not stand in a request target as they are get percent-encoded; the
// fragment is never sent.
std::string requestTarget(const Text& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string target;
    for (const char c : path.view()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '#') break;
        if (byte <= 0x20 || byte >= 0x7F) {
            target += '%';
            target += hex[byte >> 4];
            target += hex[byte & 0x0F];
        } else {
            target += c;
        }
    }
    return target;
}

Text receivedCookiesOf(const Text& responseHeaders) {
    Text received;
    for (const Text& line : splitText(responseHeaders, "\r\n")) {
        if (!contains(line, "Set-Cookie")) continue;
        // Only the first name=value pair of a line counts; its attributes are dropped.
        // The line is never split at commas: an expiry date holds one.
        const Text item = contains(line, ";")
                              ? trimSpaces(textBetween(line, "Set-Cookie:", ";"))
                              : trimSpaces(replaceText(line, "Set-Cookie:", "", 1, std::nullopt, false));
        if (item.empty()) continue;
        if (!received.empty()) received += "; ";
        received += item;
    }
    return received;
}

}  // namespace

void startExchanges() { platform::startHttpTransfers(); }

std::string runExchange(const Text& url, HttpOptions& options) {
    options.status = 0;
    options.failure = "the address cannot be used";
    options.failureKind = HttpFailure::BadAddress;

    const int method = (options.method < 0 || options.method > 2) ? 0 : options.method;
    const UrlParts parts = splitUrl(url);
    const int port = portOf(parts);
    const int colon = findText(parts.authority, ":");
    const Text host = colon == -1 ? parts.authority : leftPart(parts.authority, colon - 1);
    if (host.empty() || port < 1 || port > 65535) return {};

    platform::HttpTransferRequest request;
    request.verb = method == 1 ? "POST" : method == 2 ? "HEAD" : "GET";
    request.secure = parts.secure;
    request.host = host.bytes();
    request.port = port;
    request.target = requestTarget(parts.path);
    request.userAgent = userAgentFor(options.extraHeaders).bytes();
    const Text cookiesToSend = options.cookies ? *options.cookies : Text();
    for (const Text& line : splitText(buildHeaderText(url, options.extraHeaders, cookiesToSend), "\r\n")) {
        if (!line.empty()) request.headerLines.push_back(line.bytes());
    }
    request.hasBody = method == 1;
    if (request.hasBody) request.body = options.postBytes.empty() ? options.postText.bytes() : options.postBytes;
    request.proxy = options.proxy.bytes();
    request.followRedirects = !options.noRedirect;
    request.maximumRedirects = kMaxRedirects;
    // Without supplied cookies, a cookie engine that lives as long as this transfer, so
    // a cookie set on a redirect hop reaches the next hop and no later call.
    request.cookieEngine = !options.cookies;
    request.connectTimeoutSeconds = options.connectTimeoutSeconds;
    request.stallTimeoutSeconds = options.stallTimeoutSeconds;
    request.testCaFile = options.testCaFile;
    request.cancel = options.cancel;
    request.cancelCheckMilliseconds = kCancelCheckMilliseconds;
    request.maximumBodyBytes = options.maximumBodyBytes;
    request.headerBlockLimit = kHeaderBufferSize;

    platform::HttpTransferResult result = platform::runHttpTransfer(request);
    if (!result.addressUsable) return {};
    options.status = result.status;
    if (result.cancelled) {
        options.failure = "cancelled";
        options.failureKind = HttpFailure::Cancelled;
    } else if (result.bodyTooLarge) {
        options.failure = "the body is larger than " + std::to_string(options.maximumBodyBytes) + " bytes";
        options.failureKind = HttpFailure::TooLarge;
    } else {
        options.failure = result.failure;
        options.failureKind = result.failure.empty() ? HttpFailure::None : result.failureKind;
    }
    if (!options.failure.empty() && options.failureKind == HttpFailure::None) options.failureKind = HttpFailure::Other;

    // A failed exchange keeps whatever body arrived before the failure.
    Text responseHeaders;
    if (result.headerBlock)
        responseHeaders = replaceText(Text(*result.headerBlock), "Set-Cookie", "Set-Cookie", 1, std::nullopt, false);
    options.responseHeaders = responseHeaders;
    options.receivedCookies = receivedCookiesOf(responseHeaders);
    if (options.cookies) mergeCookies(*options.cookies, options.receivedCookies);
    return std::move(result.body);
}

}  // namespace zova
