#include "http/curl_exchange.h"

#include "http/cookies.h"
#include "http/url_parts.h"

#include <curl/curl.h>

#include <mutex>
#include <string_view>
#include <vector>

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

// What one call collects from the transfer.
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    std::size_t maximumBodyBytes = 0;
    bool bodyTooLarge = false;
    std::string body;
    std::string block;       // header lines of the response being received
    bool inHeaders = false;  // between a status line and its blank line
    bool blockComplete = false;
    bool blockTooLarge = false;
};

bool cancelled(const Transfer& transfer) { return transfer.cancel && transfer.cancel->load(std::memory_order_relaxed); }

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->maximumBodyBytes != 0 && transfer->body.size() + size * count > transfer->maximumBodyBytes) {
        transfer->bodyTooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->body.append(data, size * count);
    return size * count;
}

// libcurl asks this while the transfer runs; a non-zero answer ends it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancelled(*static_cast<const Transfer*>(user)) ? 1 : 0;
}

// Called for every header line of every response (redirect hops, interim 1xx
// responses, trailers). A status line starts a new block, so only the final
// response's block remains. Lines are stored ended by CR LF, and the block keeps the
// blank line that ends it.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        transfer->block.clear();
        transfer->inHeaders = true;
        transfer->blockComplete = false;
        transfer->blockTooLarge = false;
    }
    if (!transfer->inHeaders) return size * count;  // trailers after the body

    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (transfer->block.size() + line.size() + 2 >= kHeaderBufferSize) {
        transfer->blockTooLarge = true;
    } else if (!transfer->blockTooLarge) {
        transfer->block.append(line);
        transfer->block.append("\r\n");
    }
    if (line.empty()) {
        transfer->inHeaders = false;
        transfer->blockComplete = true;
    }
    return size * count;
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

struct EasyHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        if (curl) curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    }
};

// Runs the transfer to its end, looking at the cancel flag at least every
// kCancelCheckMilliseconds (curl_easy_perform would wait up to a second between looks).
// Returns libcurl's result for the transfer.
CURLcode perform(CURL* curl, const Transfer& transfer) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    while (true) {
        if (cancelled(transfer)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi, &left);
            result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, kCancelCheckMilliseconds, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

std::string failureText(CURLcode result, const Transfer& transfer, const char* detail) {
    if (result == CURLE_OK) return {};
    if (cancelled(transfer)) return "cancelled";
    if (transfer.bodyTooLarge) return "the body is larger than " + std::to_string(transfer.maximumBodyBytes) + " bytes";
    return detail[0] != '\0' ? detail : curl_easy_strerror(result);
}

}  // namespace

void curlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string curlExchange(const Text& url, HttpOptions& options) {
    curlGlobalInit();
    options.status = 0;
    options.failure = "the address cannot be used";

    const int method = (options.method < 0 || options.method > 2) ? 0 : options.method;
    const UrlParts parts = splitUrl(url);
    const int port = portOf(parts);
    const int colon = findText(parts.authority, ":");
    const Text host = colon == -1 ? parts.authority : leftPart(parts.authority, colon - 1);
    if (host.empty() || port < 1 || port > 65535) return {};

    const std::string address = std::string(parts.secure ? "https://" : "http://") + host.bytes() + ":" +
                                std::to_string(port) + requestTarget(parts.path);
    {
        // A host that cannot stand in an address can never be connected to.
        CURLU* check = curl_url();
        const bool valid = check && curl_url_set(check, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
        curl_url_cleanup(check);
        if (!valid) return {};
    }

    EasyHandle handle;
    if (!handle.curl) {
        options.failure = "libcurl cannot start a transfer";
        return {};
    }
    CURL* curl = handle.curl;

    const Text cookiesToSend = options.cookies ? *options.cookies : Text();
    const Text headerText = buildHeaderText(url, options.extraHeaders, cookiesToSend);
    for (const Text& line : splitText(headerText, "\r\n")) {
        if (line.empty()) continue;
        // libcurl drops a "Name:" line without a value; written "Name;" it sends it as
        // "Name:".
        const int colon = findText(line, ":");
        const bool noValue = colon != -1 && trimSpaces(midPart(line, colon + 1, line.length())).empty();
        const Text entry = noValue ? leftPart(line, colon - 1) + ";" : line;
        handle.headers = curl_slist_append(handle.headers, entry.c_str());
    }
    // Entries without a value are never sent; they keep libcurl from adding its own
    // line of that name, so the server gets the header text as built and nothing else
    // besides Host, User-Agent and, with a body, Content-Length.
    for (const char* suppressed : {"Accept:", "Expect:", "Content-Type:", "Proxy-Connection:"}) {
        handle.headers = curl_slist_append(handle.headers, suppressed);
    }

    const Text userAgent = userAgentFor(options.extraHeaders);
    const std::string proxy = options.proxy.empty() ? std::string() : "http://" + options.proxy.bytes();
    std::string body;
    if (method == 1) body = options.postBytes.empty() ? options.postText.bytes() : options.postBytes;

    Transfer transfer;
    transfer.cancel = options.cancel;
    transfer.maximumBodyBytes = options.maximumBodyBytes;
    char errorDetail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorDetail);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.noRedirect ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.testCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.testCaFile.c_str());
    // Without supplied cookies, a cookie engine that lives as long as this handle, so a
    // cookie set on a redirect hop reaches the next hop and no later call.
    if (!options.cookies) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");

    switch (method) {
    case 1:
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        break;
    case 2:
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        break;
    default:
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        break;
    }

    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A cancelled transfer does not wait for a name lookup still under way.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif

    // A failed exchange keeps whatever body arrived before the failure.
    const CURLcode result = perform(curl, transfer);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    options.status = static_cast<int>(status);
    options.failure = failureText(result, transfer, errorDetail);

    Text responseHeaders;
    if (transfer.blockComplete && !transfer.blockTooLarge) {
        responseHeaders = replaceText(Text(transfer.block), "Set-Cookie", "Set-Cookie", 1, std::nullopt, false);
    }
    options.responseHeaders = responseHeaders;
    options.receivedCookies = receivedCookiesOf(responseHeaders);
    if (options.cookies) mergeCookies(*options.cookies, options.receivedCookies);
    return std::move(transfer.body);
}

}  // namespace zova
