// The helper program's own side of the channel of helper_process.h: its standard input
// and output as raw bytes, and its tie to the program that started it.
#pragma once

#include <cstddef>
#include <string_view>

namespace zova::platform {

// Called first thing in the helper. Ties the helper's life to the program's where the
// system needs the helper to ask for it; false when the program has already ended.
bool attachHelperToProgram();

// Reads up to `size` bytes of standard input: the count, 0 at its end, -1 on failure.
long readHelperInput(char* buffer, std::size_t size);

// Writes all of `bytes` to standard output; false when nobody reads any more.
bool writeHelperOutput(std::string_view bytes);

// Ends the helper now with `status`, without waiting for its other threads.
[[noreturn]] void endHelper(int status);

}  // namespace zova::platform
