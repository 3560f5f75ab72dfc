// Searching a byte string for another, with the C library's fastest means.
#pragma once

#include <cstddef>

namespace zova::platform {

// The first occurrence of needle (m bytes) in haystack (n bytes), or nullptr. m > 0.
const char* findBytes(const char* haystack, std::size_t n, const char* needle, std::size_t m);

}  // namespace zova::platform
