// Where the running program's files are.
#pragma once

#include <filesystem>

namespace zova::platform {

// Full path of the running executable, links resolved; empty when it cannot be learned.
std::filesystem::path executablePath();

// Full path of the loaded module (the executable or a library) that holds `address`;
// empty when it cannot be learned.
std::filesystem::path modulePathOf(const void* address);

// What the names of programs end with: "" on Linux, ".exe" on Windows.
extern const char* const kProgramSuffix;

}  // namespace zova::platform
