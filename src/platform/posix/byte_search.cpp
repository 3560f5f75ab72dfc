#include "platform/byte_search.h"

#include <string.h>  // memmem (glibc: two-way search)

namespace zova::platform {

const char* findBytes(const char* haystack, std::size_t n, const char* needle, std::size_t m)
{
    return static_cast<const char*>(memmem(haystack, n, needle, m));
}

}  // namespace zova::platform
