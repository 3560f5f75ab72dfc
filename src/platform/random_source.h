// Bytes from the operating system's random source (for secrets such as an address's token).
#pragma once

#include <cstddef>

namespace zova::platform {

// Fills `size` bytes at `out` from the system's cryptographic random source. False when
// the source cannot be read; `out` is then not to be used.
bool systemRandomBytes(void* out, std::size_t size);

}  // namespace zova::platform
