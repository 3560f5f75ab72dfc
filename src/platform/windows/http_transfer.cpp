// The transfer on WinHTTP, with the system's TLS and certificate store (a test trusts
// its own authority by adding it to the user's root store; testCaFile is not read).
//
// Lines WinHTTP adds on its own and that no option takes off: "Connection: Keep-Alive"
// and its own order of the lines (see the closing note of the port). Header text goes
// through the system's ANSI code page both ways, as WinHTTP's own conversion does.
#include "platform/http_transfer.h"

#include "platform/windows/utf16.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace zova::platform {

using windows::toWide;

namespace {

// Header bytes as WinHTTP's wide strings, and back, through the ANSI code page.
std::wstring ansiToWide(std::string_view bytes)
{
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
    return wide;
}

std::string wideToAnsi(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                            nullptr);
    return bytes;
}

std::string winhttpError(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text.empty() ? "WinHTTP error " + std::to_string(code) : windows::toUtf8(text);
}

// A host that cannot stand in an address can never be connected to.
bool usableHost(const std::string& host)
{
    if (host.empty()) return false;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::string_view("<>\"{}|\\^`/?#@%").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

struct InternetHandle {
    HINTERNET handle = nullptr;
    ~InternetHandle()
    {
        if (handle) WinHttpCloseHandle(handle);
    }
};

// The transfer runs on a thread of its own with synchronous calls; the caller waits for
// it and looks at the cancel flag meanwhile. A cancelled transfer's handles are closed,
// which makes a pending call return, and the thread ends by itself afterwards.
struct Run {
    HttpTransferRequest request;
    HttpTransferResult result;
    InternetHandle session;
    InternetHandle connection;
    InternetHandle handle;
    std::mutex handleMutex;  // the caller closes `handle` to cancel
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Run() { CloseHandle(done); }
};

// WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3, which older headers lack; systems before it refuse it.
constexpr DWORD kSecureProtocolTls13 = 0x00002000;

bool setOption(HINTERNET handle, DWORD option, DWORD value)
{
    return WinHttpSetOption(handle, option, &value, sizeof value) != 0;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Where one hop of the transfer goes.
struct Hop {
    std::string verb;
    bool secure = false;
    std::string host;
    int port = 80;
    std::string target;
    bool hasBody = false;
};

// The next hop after a redirect to `location`; false when it cannot be followed. An
// absolute address, one without scheme ("//host/..."), one from the root ("/...") or one
// beside the current target.
bool redirectTarget(const Hop& from, std::string location, Hop& to)
{
    to = from;
    location = trimmed(location);
    if (location.empty()) return false;
    const std::string lower = lowerAscii(location.substr(0, 8));
    std::string rest;
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) {
        to.secure = lower[4] == 's';
        rest = location.substr(to.secure ? 8 : 7);
    } else if (location.rfind("//", 0) == 0) {
        rest = location.substr(2);
    } else {
        if (location[0] == '/') {
            to.target = location;
        } else {
            const std::string path = from.target.substr(0, from.target.find('?'));
            to.target = path.substr(0, path.rfind('/') + 1) + location;
        }
        return true;
    }
    const auto end = rest.find_first_of("/?#");
    std::string authority = lowerAscii(rest.substr(0, end));
    to.target = end == std::string::npos ? "/" : rest.substr(end);
    if (to.target[0] != '/') to.target = "/" + to.target;
    const auto at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    const auto colon = authority.rfind(':');
    to.port = to.secure ? 443 : 80;
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        try {
            to.port = std::stoi(authority.substr(colon + 1));
        } catch (...) {
            return false;
        }
        authority.resize(colon);
    }
    to.host = authority;
    return !to.host.empty() && to.port > 0 && to.port < 65536;
}

// The cookies of one transfer: kept per host from the Set-Cookie lines of redirect
// hops (their first name=value pair), and sent to the next hops to that host.
class CookieJar {
public:
    void take(const std::string& host, const std::string& headerBlock)
    {
        std::size_t at = 0;
        while (at < headerBlock.size()) {
            const std::size_t end = headerBlock.find("\r\n", at);
            const std::string line = headerBlock.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? headerBlock.size() : end + 2;
            if (lowerAscii(line.substr(0, 11)) != "set-cookie:") continue;
            const std::string pair = trimmed(std::string_view(line).substr(11, line.find(';') - 11));
            const auto equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) continue;
            const std::string name = trimmed(std::string_view(pair).substr(0, equals));
            auto& cookies = byHost_[host];
            bool replaced = false;
            for (auto& cookie : cookies) {
                if (cookie.substr(0, cookie.find('=')) == name) {
                    cookie = pair;
                    replaced = true;
                }
            }
            if (!replaced) cookies.push_back(pair);
        }
    }
    std::string line(const std::string& host) const
    {
        const auto found = byHost_.find(host);
        if (found == byHost_.end() || found->second.empty()) return {};
        std::string text = "Cookie: ";
        for (std::size_t i = 0; i < found->second.size(); ++i)
            text += (i ? "; " : "") + found->second[i];
        return text;
    }

private:
    std::map<std::string, std::vector<std::string>> byHost_;
};

// The kind of a WinHTTP error, whatever the language of its text.
HttpFailure failureOf(DWORD error)
{
    // Wine's WinHTTP passes some socket errors on as they are.
    switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: return HttpFailure::TimedOut;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND: return HttpFailure::HostNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case WSAECONNREFUSED:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH: return HttpFailure::CannotConnect;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return HttpFailure::Secure;
    case ERROR_WINHTTP_OPERATION_CANCELLED: return HttpFailure::Cancelled;
    default: return HttpFailure::Other;
    }
}

bool isRedirect(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Redirects are followed here rather than by WinHTTP, and cookies kept here rather than
// in WinHTTP's store, so that every hop carries the same header lines as on the other
// systems and a POST turns into a GET exactly where browsers do it.
void transfer(Run& run)
{
    const HttpTransferRequest& request = run.request;
    HttpTransferResult& result = run.result;
    const auto fail = [&result](const char* step) {
        const DWORD error = GetLastError();
        result.failure = std::string(step) + ": " + winhttpError(error);
        result.failureKind = failureOf(error);
    };

    // Never a proxy from the system's settings: either the given one or none.
    const std::wstring proxy = toWide(request.proxy);
    run.session.handle =
        WinHttpOpen(nullptr, request.proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                    request.proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0);
    if (!run.session.handle) return fail("WinHttpOpen");
    const int connectMs = static_cast<int>(std::clamp(request.connectTimeoutSeconds, 0L, 0x7FFFFFL) * 1000);
    const int stallMs = static_cast<int>(std::clamp(request.stallTimeoutSeconds, 0L, 0x7FFFFFL) * 1000);
    WinHttpSetTimeouts(run.session.handle, connectMs, connectMs, stallMs, stallMs);
    // TLS 1.2 and later only: older versions are broken, and some stacks still offer them.
    if (!setOption(run.session.handle, WINHTTP_OPTION_SECURE_PROTOCOLS,
                   WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | kSecureProtocolTls13))
        setOption(run.session.handle, WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);

    bool agentInLines = false;
    for (const std::string& line : request.headerLines)
        agentInLines = agentInLines || lowerAscii(line.substr(0, line.find(':'))) == "user-agent";

    CookieJar jar;
    Hop hop{request.verb, request.secure, request.host, request.port, request.target, request.hasBody};
    for (long hops = 0;; ++hops) {
        {
            // The previous hop's request, then its connection.
            std::lock_guard lock(run.handleMutex);
            if (run.handle.handle) WinHttpCloseHandle(run.handle.handle);
            run.handle.handle = nullptr;
        }
        if (run.connection.handle) WinHttpCloseHandle(run.connection.handle);
        run.connection.handle =
            WinHttpConnect(run.session.handle, toWide(hop.host).c_str(), static_cast<INTERNET_PORT>(hop.port), 0);
        if (!run.connection.handle) return fail("WinHttpConnect");

        // The target is sent as it is: it was made fit for the request line already.
        const DWORD flags =
            WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY | (hop.secure ? WINHTTP_FLAG_SECURE : 0);
        const HINTERNET handle =
            WinHttpOpenRequest(run.connection.handle, toWide(hop.verb).c_str(), ansiToWide(hop.target).c_str(),
                               L"HTTP/1.1", WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
        {
            std::lock_guard lock(run.handleMutex);
            run.handle.handle = handle;
        }
        if (!handle) return fail("WinHttpOpenRequest");
        setOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES);
        // No data for the stall time ends the transfer, also while the answer's head is
        // awaited (a time-out of its own in WinHTTP).
        WinHttpSetTimeouts(handle, connectMs, connectMs, stallMs, stallMs);
        setOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(stallMs));

        // Host first, as the other systems send it (the default port left out).
        const bool defaultPort = hop.port == (hop.secure ? 443 : 80);
        std::string lines = "Host: " + hop.host + (defaultPort ? "" : ":" + std::to_string(hop.port)) + "\r\n";
        if (!agentInLines) lines += "User-Agent: " + request.userAgent + "\r\n";
        for (const std::string& line : request.headerLines)
            lines += line + "\r\n";
        if (request.cookieEngine) {
            const std::string cookies = jar.line(hop.host);
            if (!cookies.empty()) lines += cookies + "\r\n";
        }
        const std::wstring wideLines = ansiToWide(lines);
        if (!WinHttpAddRequestHeaders(handle, wideLines.c_str(), static_cast<DWORD>(wideLines.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD))
            return fail("WinHttpAddRequestHeaders");

        void* body = hop.hasBody && !request.body.empty() ? const_cast<char*>(request.body.data()) : nullptr;
        const DWORD bodySize = hop.hasBody ? static_cast<DWORD>(request.body.size()) : 0;
        if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize, bodySize, 0))
            return fail("WinHttpSendRequest");
        if (!WinHttpReceiveResponse(handle, nullptr)) return fail("WinHttpReceiveResponse");

        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                            &status, &size, WINHTTP_NO_HEADER_INDEX);
        result.status = static_cast<int>(status);
        size = 0;
        WinHttpQueryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
        std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
        std::string block;
        if (size != 0 && WinHttpQueryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                                             raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
            raw.resize(size / sizeof(wchar_t));
            block = wideToAnsi(raw);
        }
        result.headerBlock.reset();
        if (!block.empty() && (request.headerBlockLimit == 0 || block.size() < request.headerBlockLimit))
            result.headerBlock = block;

        if (request.followRedirects && isRedirect(status)) {
            size = 0;
            WinHttpQueryHeaders(handle, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                                &size, WINHTTP_NO_HEADER_INDEX);
            std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
            Hop next;
            if (size != 0 &&
                WinHttpQueryHeaders(handle, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, location.data(),
                                    &size, WINHTTP_NO_HEADER_INDEX) &&
                redirectTarget(hop, wideToAnsi(location.substr(0, size / sizeof(wchar_t))), next)) {
                if (hops >= request.maximumRedirects) {
                    result.failure = "more than " + std::to_string(request.maximumRedirects) + " redirects";
                    result.failureKind = HttpFailure::Other;
                    return;
                }
                if (request.cookieEngine) jar.take(hop.host, block);
                // After 301, 302 and 303 a POST goes on as a GET without a body; 307 and
                // 308 repeat it.
                if (status != 307 && status != 308 && next.verb == "POST") {
                    next.verb = "GET";
                    next.hasBody = false;
                }
                hop = next;
                continue;
            }
        }

        char buffer[16384];
        while (true) {
            DWORD got = 0;
            if (!WinHttpReadData(handle, buffer, sizeof buffer, &got)) return fail("WinHttpReadData");
            if (got == 0) return;
            if (request.maximumBodyBytes != 0 && result.body.size() + got > request.maximumBodyBytes) {
                result.bodyTooLarge = true;
                result.failure = "the body is too large";
                result.failureKind = HttpFailure::TooLarge;
                return;
            }
            result.body.append(buffer, got);
        }
    }
}

}  // namespace

void startHttpTransfers() {}

HttpTransferResult runHttpTransfer(const HttpTransferRequest& request)
{
    HttpTransferResult result;
    if (!usableHost(request.host) || request.port < 1 || request.port > 65535) {
        result.addressUsable = false;
        return result;
    }
    const auto cancelled = [&request] { return request.cancel && request.cancel->load(std::memory_order_relaxed); };
    if (cancelled()) {
        result.cancelled = true;
        result.failure = "cancelled";
        result.failureKind = HttpFailure::Cancelled;
        return result;
    }
    auto run = std::make_shared<Run>();
    run->request = request;
    run->request.cancel = nullptr;
    std::thread([run] {
        transfer(*run);
        SetEvent(run->done);
    }).detach();
    while (WaitForSingleObject(run->done, static_cast<DWORD>(request.cancelCheckMilliseconds)) != WAIT_OBJECT_0) {
        if (cancelled()) {
            // Closing the request handle ends a call that waits on it; the thread keeps
            // its own share of the state until it returns.
            std::lock_guard lock(run->handleMutex);
            if (run->handle.handle) WinHttpCloseHandle(run->handle.handle);
            run->handle.handle = nullptr;
            result.cancelled = true;
            result.failure = "cancelled";
            result.failureKind = HttpFailure::Cancelled;
            return result;
        }
    }
    return std::move(run->result);
}

}  // namespace zova::platform
