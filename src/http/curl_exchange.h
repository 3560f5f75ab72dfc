// The HTTP exchange itself, on libcurl, as described in http_request.h. Only the network
// helper (zova-fetch) runs it, so that libcurl and the TLS libraries it brings are never
// loaded into the program's own process.
#pragma once

#include "http/http_request.h"

namespace zova {

// Sets libcurl up; called before any thread is started.
void curlGlobalInit();

// One exchange, with everything HttpRequest promises about it.
std::string curlExchange(const Text& url, HttpOptions& options);

}  // namespace zova
