// Where the running program's own files are.
#pragma once

#include <string>

namespace zova::platform {

// The full path of the running executable, in UTF-8; empty when the system does not say.
std::string executablePath();

// The full path of the executable or library that holds the code at `address`, in UTF-8;
// empty when the system does not say.
std::string pathOfFileHolding(const void* address);

// What the names of programs end with: "" on Linux, ".exe" on Windows.
extern const char* const kProgramSuffix;

}  // namespace zova::platform
