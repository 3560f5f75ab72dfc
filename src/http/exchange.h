// The HTTP exchange itself, as described in http_request.h: the request built from the
// caller's options, run on the system's HTTP stack (platform/http_transfer.h), and the
// answer turned into the caller's outputs. Only the network helper (zova-fetch) runs it,
// so that the HTTP stack and the TLS libraries it brings are never loaded into the
// program's own process.
#pragma once

#include "http/http_request.h"

namespace zova {

// Sets the HTTP stack up; called before any thread is started.
void startExchanges();

// One exchange, with everything HttpRequest promises about it.
std::string runExchange(const Text& url, HttpOptions& options);

}  // namespace zova
