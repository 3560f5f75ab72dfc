// Whole files: reading one, and replacing one's contents so that it holds either the old
// or the whole new contents, whatever happens in between.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace zova::platform {

// Reads the whole regular file into `bytes`. Errors: a folder is is_a_directory, anything
// else that is not a regular file (a pipe, a device) invalid_argument, more than maxBytes
// file_too_large; the others as the system reports them, as std::errc conditions where one
// fits. `bytes` is empty after an error.
std::error_code readWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes);

enum class SaveStep { None, Create, Write, Rename };

struct SaveResult {
    SaveStep failedAt = SaveStep::None;  // None: saved
    std::error_code error;
};

// Writes the bytes to a new file in the folder of `target`, makes them durable, then puts
// the new file in the place of `target` (which must not be a link). An existing file keeps
// its permissions. On failure the new file is removed and `target` is untouched.
SaveResult replaceFile(const std::filesystem::path& target, const std::string& bytes);

}  // namespace zova::platform
