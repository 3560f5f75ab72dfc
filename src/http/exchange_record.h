// What the program and the network helper tell each other about one exchange: the
// request (the address and every input of HttpOptions, and the outputs as they stand
// before the call, which the exchange may leave as they are) and the answer (the body
// and every output).
//
// A record is a sequence of fields, each an 8-byte little-endian length and its bytes,
// after a length of the same kind that counts the bytes of all the fields.
#pragma once

#include "http/http_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zova {

struct ExchangeRequest {
    Text url;
    HttpOptions options;  // cancel is not carried; cancelled tells whether it was set
    bool cancelled = false;
};

struct ExchangeAnswer {
    std::string body;
    std::optional<Text> cookies;
    Text receivedCookies;
    Text responseHeaders;
    int status = 0;
    std::string failure;
    HttpFailure failureKind = HttpFailure::None;
};

std::string encodeRequest(const Text& url, const HttpOptions& options);
std::string encodeAnswer(const std::string& body, const HttpOptions& options);

// The number of bytes of the whole record at the start of `bytes`, once its length field
// has arrived; nullopt before that.
std::optional<std::uint64_t> recordSize(std::string_view bytes);

// Nullopt when `bytes` is not exactly one whole record of that kind.
std::optional<ExchangeRequest> decodeRequest(std::string_view bytes);
std::optional<ExchangeAnswer> decodeAnswer(std::string_view bytes);

// The outputs of an answer, written over the caller's options.
void applyAnswer(ExchangeAnswer&& answer, HttpOptions& options);

}  // namespace zova
