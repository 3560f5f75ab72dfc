// One HTTP/1.1 transfer on the system's HTTP stack, with the request already built: the
// network helper (src/http) decides every byte it can, this layer puts it on the wire.
//
// What the server receives: the request line, Host, User-Agent (unless `userAgentInLines`),
// the header lines as given, in that order, and for a body its Content-Length; whatever
// else the system's stack adds and cannot be kept from adding is listed by the
// implementation.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zova::platform {

// What ended a transfer before its end, the same on every system. The failure's text is
// for the log only: on Windows it comes from the system in the user's language.
enum class HttpFailure {
    None,
    BadAddress,     // the address cannot be used: nothing was tried
    HostNotFound,   // the name lookup knows no such host
    CannotConnect,  // nothing answered at the address, or the connection broke
    TimedOut,       // connecting, or waiting for data, took longer than allowed
    Secure,         // no secure connection (the certificate, the TLS handshake)
    TooLarge,       // the body is larger than allowed
    Cancelled,
    Helper,  // the network helper could not run or gave no answer
    Other,
};

struct HttpTransferRequest {
    std::string verb;  // "GET", "POST" or "HEAD"
    bool secure = false;
    std::string host;  // lower-case
    int port = 80;
    std::string target;  // path and query, every byte already fit for the request line
    std::string userAgent;
    std::vector<std::string> headerLines;  // "Name: value", without CR LF
    bool hasBody = false;                  // POST: the body and its Content-Length are sent
    std::string body;
    std::string proxy;  // host:port, empty for a direct connection (never one from the environment)
    bool followRedirects = true;
    long maximumRedirects = 30;
    // Keep the cookies that redirect hops set for the next hops of this transfer (no
    // later transfer sees them); off when the caller sends cookies of its own.
    bool cookieEngine = true;
    long connectTimeoutSeconds = 60;
    long stallTimeoutSeconds = 60;  // no data arriving for this long ends the transfer
    std::string testCaFile;         // a CA bundle to trust instead of the system's; where supported
    const std::atomic<bool>* cancel = nullptr;
    int cancelCheckMilliseconds = 50;  // longest wait between two looks at `cancel`
    std::size_t maximumBodyBytes = 0;  // 0: no limit
    std::size_t headerBlockLimit = 0;  // a final header block this long or longer is not kept; 0: no limit
};

struct HttpTransferResult {
    // False: the address cannot be used at all (nothing was tried).
    bool addressUsable = true;
    int status = 0;  // of the final response; 0 when none arrived
    std::string body;
    // The final response's status line and header lines, each ended by CR LF, and the
    // blank line; nullopt when no whole block arrived or it reached headerBlockLimit.
    std::optional<std::string> headerBlock;
    bool cancelled = false;
    bool bodyTooLarge = false;
    std::string failure;  // why the transfer did not run to its end; empty when it did
    HttpFailure failureKind = HttpFailure::None;
};

HttpTransferResult runHttpTransfer(const HttpTransferRequest& request);

// Once per process, before any thread starts.
void startHttpTransfers();

}  // namespace zova::platform
