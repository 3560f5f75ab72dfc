// The transfer on libcurl. Besides the request line, Host, User-Agent, the given lines and
// a body's Content-Length, libcurl adds nothing: its own lines of the names it would add
// are suppressed.
#include "platform/http_transfer.h"

#include <curl/curl.h>

#include <mutex>
#include <string_view>

namespace zova::platform {

namespace {

// What one call collects from the transfer.
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    std::size_t maximumBodyBytes = 0;
    std::size_t headerBlockLimit = 0;
    bool bodyTooLarge = false;
    std::string body;
    std::string block;       // header lines of the response being received
    bool inHeaders = false;  // between a status line and its blank line
    bool blockComplete = false;
    bool blockTooLarge = false;
};

bool cancelled(const Transfer& transfer) { return transfer.cancel && transfer.cancel->load(std::memory_order_relaxed); }

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->maximumBodyBytes != 0 && transfer->body.size() + size * count > transfer->maximumBodyBytes) {
        transfer->bodyTooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->body.append(data, size * count);
    return size * count;
}

// libcurl asks this while the transfer runs; a non-zero answer ends it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return cancelled(*static_cast<const Transfer*>(user)) ? 1 : 0;
}

// Called for every header line of every response (redirect hops, interim 1xx
// responses, trailers). A status line starts a new block, so only the final
// response's block remains. Lines are stored ended by CR LF, and the block keeps the
// blank line that ends it.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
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
    if (transfer->headerBlockLimit != 0 && transfer->block.size() + line.size() + 2 >= transfer->headerBlockLimit) {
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

struct EasyHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle()
    {
        if (curl) curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    }
};

// Runs the transfer to its end, looking at the cancel flag at least every
// `checkMilliseconds` (curl_easy_perform would wait up to a second between looks).
// Returns libcurl's result for the transfer.
HttpFailure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::TimedOut;  // also "too slow"
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpFailure::CannotConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return HttpFailure::Secure;
    case CURLE_FILESIZE_EXCEEDED: return HttpFailure::TooLarge;
    default: return HttpFailure::Other;
    }
}

CURLcode perform(CURL* curl, const Transfer& transfer, int checkMilliseconds)
{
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
        if (curl_multi_poll(multi, nullptr, 0, checkMilliseconds, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

}  // namespace

void startHttpTransfers()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpTransferResult runHttpTransfer(const HttpTransferRequest& request)
{
    startHttpTransfers();
    HttpTransferResult result;
    const std::string address = std::string(request.secure ? "https://" : "http://") + request.host + ":" +
                                std::to_string(request.port) + request.target;
    {
        // A host that cannot stand in an address can never be connected to.
        CURLU* check = curl_url();
        const bool valid = check && curl_url_set(check, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
        curl_url_cleanup(check);
        if (!valid) {
            result.addressUsable = false;
            return result;
        }
    }

    EasyHandle handle;
    if (!handle.curl) {
        result.failure = "libcurl cannot start a transfer";
        result.failureKind = HttpFailure::Other;
        return result;
    }
    CURL* curl = handle.curl;

    for (const std::string& line : request.headerLines) {
        // libcurl drops a "Name:" line without a value; written "Name;" it sends it as
        // "Name:".
        const std::size_t colon = line.find(':');
        const bool noValue = colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos;
        const std::string entry = noValue ? line.substr(0, colon) + ";" : line;
        handle.headers = curl_slist_append(handle.headers, entry.c_str());
    }
    // Entries without a value are never sent; they keep libcurl from adding its own
    // line of that name, so the server gets the header lines as given and nothing else
    // besides Host, User-Agent and, with a body, Content-Length.
    for (const char* suppressed : {"Accept:", "Expect:", "Content-Type:", "Proxy-Connection:"}) {
        handle.headers = curl_slist_append(handle.headers, suppressed);
    }

    const std::string proxy = request.proxy.empty() ? std::string() : "http://" + request.proxy;

    Transfer transfer;
    transfer.cancel = request.cancel;
    transfer.maximumBodyBytes = request.maximumBodyBytes;
    transfer.headerBlockLimit = request.headerBlockLimit;
    char errorDetail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorDetail);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maximumRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.testCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.testCaFile.c_str());
    if (request.cookieEngine) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");

    if (request.verb == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    } else if (request.verb == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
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

    const CURLcode code = perform(curl, transfer, request.cancelCheckMilliseconds);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    if (code != CURLE_OK) {
        result.cancelled = cancelled(transfer);
        result.bodyTooLarge = transfer.bodyTooLarge;
        result.failure = errorDetail[0] != '\0' ? errorDetail : curl_easy_strerror(code);
        result.failureKind = result.cancelled      ? HttpFailure::Cancelled
                             : result.bodyTooLarge ? HttpFailure::TooLarge
                                                   : failureOf(code);
    }
    if (transfer.blockComplete && !transfer.blockTooLarge) result.headerBlock = std::move(transfer.block);
    result.body = std::move(transfer.body);
    return result;
}

}  // namespace zova::platform
