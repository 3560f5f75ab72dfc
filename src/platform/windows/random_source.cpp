/*
 * Fills a buffer from the system's preferred random generator, in parts because BCryptGenRandom
 * takes a 32-bit length; after a failure the buffer may be partly filled.
 */
#include "platform/random_source.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>

namespace zova::platform {

bool systemRandomBytes(void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size, ULONG_MAX));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        bytes += part;
        size -= part;
    }
    return true;
}

}  // namespace zova::platform
