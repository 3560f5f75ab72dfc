#include "platform/byte_search.h"

#include <string_view>

namespace zova::platform {

// The Windows C runtime has no memmem.
const char* findBytes(const char* haystack, std::size_t n, const char* needle, std::size_t m)
{
    const std::size_t at = std::string_view(haystack, n).find(std::string_view(needle, m));
    return at == std::string_view::npos ? nullptr : haystack + at;
}

}  // namespace zova::platform
