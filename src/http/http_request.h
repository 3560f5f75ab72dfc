// One synchronous HTTP exchange per call, on libcurl. No state is shared between calls.
#pragma once

#include "text/text.h"

#include <optional>
#include <string>

namespace zova {

struct HttpOptions {
    int method = 0;                      // 0 GET, 1 POST, 2 HEAD; anything else is GET
    Text postText;                       // body as text, used when postBytes is empty
    std::optional<Text> cookies;         // in and out: supplied cookies bypass the cookie engine
    Text extraHeaders;                   // extra header lines separated by CR LF
    bool noRedirect = false;
    std::string postBytes;               // body as bytes, takes precedence over postText
    Text proxy;                          // host:port, empty for a direct connection

    // Outputs.
    Text receivedCookies;
    Text responseHeaders;

    // Time-outs: connecting, and no data arriving for this long.
    long connectTimeoutSeconds = 60;
    long stallTimeoutSeconds = 60;
    // Test-only: a CA bundle to trust instead of the system's store. The program never
    // sets it.
    std::string testCaFile;
};

// Must be called once at start, before any thread is started.
void httpGlobalInit();

// The response body exactly as received; empty when the exchange failed before reading.
std::string HttpRequest(const Text& url, HttpOptions& options);
std::string HttpRequest(const Text& url);

Text hostOfUrl(const Text& url, bool keepPort = false);
int portOfUrl(const Text& url);
Text pathOfUrl(const Text& url);
Text headerValueAfterColon(const Text& line);

}  // namespace zova
