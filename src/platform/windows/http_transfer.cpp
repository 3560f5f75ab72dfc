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
#include <memory>
#include <mutex>
#include <thread>

namespace zova::platform {

using windows::toWide;

namespace {

// Header bytes as WinHTTP's wide strings, and back, through the ANSI code page.
std::wstring ansiToWide(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
    return wide;
}

std::string wideToAnsi(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                            nullptr);
    return bytes;
}

std::string winhttpError(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleW(L"winhttp.dll"), code, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text.empty() ? "WinHTTP error " + std::to_string(code) : windows::toUtf8(text);
}

// A host that cannot stand in an address can never be connected to.
bool usableHost(const std::string& host) {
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
    ~InternetHandle() {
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

bool setOption(HINTERNET handle, DWORD option, DWORD value) {
    return WinHttpSetOption(handle, option, &value, sizeof value) != 0;
}

void transfer(Run& run) {
    const HttpTransferRequest& request = run.request;
    HttpTransferResult& result = run.result;
    const auto fail = [&result](const char* step) {
        result.failure = std::string(step) + ": " + winhttpError(GetLastError());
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

    run.connection.handle =
        WinHttpConnect(run.session.handle, toWide(request.host).c_str(), static_cast<INTERNET_PORT>(request.port), 0);
    if (!run.connection.handle) return fail("WinHttpConnect");

    // The target is sent as it is: it was made fit for the request line already.
    const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                        (request.secure ? WINHTTP_FLAG_SECURE : 0);
    const HINTERNET handle = WinHttpOpenRequest(run.connection.handle, toWide(request.verb).c_str(),
                                                ansiToWide(request.target).c_str(), L"HTTP/1.1", WINHTTP_NO_REFERER,
                                                WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    {
        std::lock_guard lock(run.handleMutex);
        run.handle.handle = handle;
    }
    if (!handle) return fail("WinHttpOpenRequest");

    if (!request.followRedirects) {
        setOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS);
    } else {
        setOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS);
        setOption(handle, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, static_cast<DWORD>(request.maximumRedirects));
    }
    if (!request.cookieEngine) setOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);

    std::string lines;
    bool agentInLines = false;
    for (const std::string& line : request.headerLines) {
        std::string name = line.substr(0, line.find(':'));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        agentInLines = agentInLines || name == "user-agent";
    }
    if (!agentInLines) lines = "User-Agent: " + request.userAgent + "\r\n";
    for (const std::string& line : request.headerLines) lines += line + "\r\n";
    const std::wstring wideLines = ansiToWide(lines);
    if (!WinHttpAddRequestHeaders(handle, wideLines.c_str(), static_cast<DWORD>(wideLines.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD))
        return fail("WinHttpAddRequestHeaders");

    void* body = request.hasBody && !request.body.empty() ? const_cast<char*>(request.body.data()) : nullptr;
    const DWORD bodySize = request.hasBody ? static_cast<DWORD>(request.body.size()) : 0;
    if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize, bodySize, 0))
        return fail("WinHttpSendRequest");
    if (!WinHttpReceiveResponse(handle, nullptr)) return fail("WinHttpReceiveResponse");

    DWORD status = 0;
    DWORD size = sizeof status;
    if (WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                            &status, &size, WINHTTP_NO_HEADER_INDEX))
        result.status = static_cast<int>(status);
    size = 0;
    WinHttpQueryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    if (size != 0 && WinHttpQueryHeaders(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                                         raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
        raw.resize(size / sizeof(wchar_t));
        std::string block = wideToAnsi(raw);
        if (request.headerBlockLimit == 0 || block.size() < request.headerBlockLimit) result.headerBlock = block;
    }

    char buffer[16384];
    while (true) {
        DWORD got = 0;
        if (!WinHttpReadData(handle, buffer, sizeof buffer, &got)) return fail("WinHttpReadData");
        if (got == 0) break;
        if (request.maximumBodyBytes != 0 && result.body.size() + got > request.maximumBodyBytes) {
            result.bodyTooLarge = true;
            result.failure = "the body is too large";
            return;
        }
        result.body.append(buffer, got);
    }
}

}  // namespace

void startHttpTransfers() {}

HttpTransferResult runHttpTransfer(const HttpTransferRequest& request) {
    HttpTransferResult result;
    if (!usableHost(request.host) || request.port < 1 || request.port > 65535) {
        result.addressUsable = false;
        return result;
    }
    const auto cancelled = [&request] { return request.cancel && request.cancel->load(std::memory_order_relaxed); };
    if (cancelled()) {
        result.cancelled = true;
        result.failure = "cancelled";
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
            return result;
        }
    }
    return std::move(run->result);
}

}  // namespace zova::platform
