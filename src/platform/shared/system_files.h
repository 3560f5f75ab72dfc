// What each system's files.cpp gives the functions of platform/files.h that both systems
// share (shared/files.cpp).
#pragma once

#include "platform/files.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace zova::platform {

// Reads the whole file into `bytes` (left empty on failure), with the errors readWholeFile
// promises.
std::error_code systemReadInto(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes);

// Replaces the file at exactly this name (no link followed) as replaceFile promises.
SaveResult systemReplaceAt(const std::filesystem::path& target, const std::string& bytes);

}  // namespace zova::platform
