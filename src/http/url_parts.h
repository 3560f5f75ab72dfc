// A URL taken apart as the HTTP exchange sees it; shared by the exchange and the
// address helpers of http_request.h.
#pragma once

#include "text/text.h"

namespace zova {

// Whether it is secure, the authority (host and optional port, lower-cased, without user
// information) and the request path with its query.
struct UrlParts {
    bool secure = false;
    Text authority;
    Text path;
};

// The scheme counts only at the very start of the URL: "http://" or "https://" in any
// letter case. Anything else is a URL without a scheme, fetched over http.
UrlParts splitUrl(const Text& url);

// The port written in the authority, else the scheme's.
int portOf(const UrlParts& parts);

}  // namespace zova
