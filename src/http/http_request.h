// One synchronous HTTP exchange per call. No state is shared between calls.
//
// Each call runs in a short-lived helper process of ours, zova-fetch, which does the
// exchange on the system's HTTP stack through src/platform (libcurl on Linux, WinHTTP on
// Windows): that stack and the TLS libraries it loads are in memory only while a request
// runs, never in the program's own process, which keeps the program's start and resident
// memory close to a plain window's.
//
// What the server receives: the request line (HTTP/1.1), Host, User-Agent (the default
// agent, or the caller's own User-Agent line where it stands in extraHeaders), the header
// text built from extraHeaders and the defaults, and for a POST its Content-Length; no
// other header of the system stack's own (platform/http_transfer.h lists what one cannot
// keep from adding), and never "Expect". GET and HEAD carry no body; a POST
// carries postBytes, or the bytes of postText when postBytes is empty.
//
// Addresses: only "http://" or "https://" at the very start counts as a scheme (in any
// letter case); anything else is fetched over http. The host ends at the first "/", "?"
// or "#" and is lower-cased; user information before "@" is dropped. The request target
// keeps the path and query as written, spaces, control and non-ASCII bytes
// percent-encoded; the fragment is not sent.
//
// Redirects (at most 30 hops) are followed unless noRedirect, as browsers do: after
// 301, 302 and 303 a POST continues as a GET without a body, after 307 and 308 it is
// repeated with its body. Every hop carries the header text built for the first address.
//
// responseHeaders is the header block of the final response only: the status line and
// the header lines, each ended by CR LF, then the blank line (CR LF) that ends the block.
// A block of 5000 bytes or more is not delivered (responseHeaders is empty and so is
// receivedCookies). Set-Cookie lines are never split at commas.
//
// When the address cannot be used at all (no host, a port outside 1..65535, a host
// that cannot stand in an address) the call returns empty bytes at once and leaves the
// outputs as they were, but for `status` and `failure`. A failed connection or transfer
// sets the outputs from what arrived, usually nothing.
//
// A transfer can be cancelled from another thread: it then ends within a fraction of a
// second (kCancelCheckMilliseconds at most, plus the time to close its connection) and
// counts as failed.
#pragma once

#include "platform/http_transfer.h"
#include "text/text.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zova {

// What ended an exchange before its end (platform/http_transfer.h): a kind that reads the
// same whatever the system's language, beside the failure's text for the log.
using HttpFailure = platform::HttpFailure;

struct HttpOptions {
    int method = 0;               // 0 GET, 1 POST, 2 HEAD; anything else is GET
    Text postText;                // body as text, used when postBytes is empty
    std::optional<Text> cookies;  // in and out: supplied cookies bypass the cookie engine
    Text extraHeaders;            // extra header lines separated by CR LF
    bool noRedirect = false;
    std::string postBytes;  // body as bytes, takes precedence over postText
    Text proxy;             // host:port, empty for a direct connection

    // Outputs.
    Text receivedCookies;
    Text responseHeaders;

    // Time-outs: connecting, and no data arriving for this long.
    long connectTimeoutSeconds = 60;
    long stallTimeoutSeconds = 60;
    // Test-only: a CA bundle to trust instead of the system's store. The program never
    // sets it.
    std::string testCaFile;

    // Set (from any thread) to end the transfer; null when it always runs to its end.
    const std::atomic<bool>* cancel = nullptr;
    // A body longer than this ends the transfer as failed; 0 for no limit.
    std::size_t maximumBodyBytes = 0;

    // Outputs describing the exchange itself, set by every call.
    int status = 0;       // status code of the final response; 0 when none arrived
    std::string failure;  // why the exchange did not run to its end; empty when it did
    HttpFailure failureKind = HttpFailure::None;
};

// Longest wait between two looks at HttpOptions::cancel.
constexpr int kCancelCheckMilliseconds = 50;

// Where the helper program may be, first one first; the first that can be run is used.
// The program's entry sets them (the folder the program was unpacked to or started
// from); without that, the helper built beside this library is used.
void setHttpHelperCandidates(std::vector<std::string> programs);

// The response body exactly as received; empty when the exchange failed before reading.
std::string HttpRequest(const Text& url, HttpOptions& options);
std::string HttpRequest(const Text& url);

// One line on how an exchange went, for diagnostics: the address, then why it failed, or
// the status and the number of body bytes.
std::string describeExchange(const Text& url, const HttpOptions& options, std::size_t bodyBytes);

Text hostOfUrl(const Text& url, bool keepPort = false);
int portOfUrl(const Text& url);
Text pathOfUrl(const Text& url);
Text headerValueAfterColon(const Text& line);

}  // namespace zova
