// Whole files: reading one, and replacing one's contents so that it holds either the old
// or the whole new contents, whatever happens in between.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zova::platform {

// A path from UTF-8 text, and back: on Windows a path is UTF-16, and a narrow string would
// go through the ANSI code page; elsewhere the bytes are kept.
inline std::filesystem::path utf8Path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string pathUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Lets everybody run the file (POSIX: mode 0755); nothing on Windows, where being a
// program is a matter of the name.
std::error_code makeExecutable(const std::filesystem::path& path);

struct FileRead {
    std::string bytes;      // empty after an error
    std::error_code error;  // empty when the whole file was read
    bool tooLarge() const { return error == std::errc::file_too_large; }
};

// Reads the whole regular file. Errors: a folder is is_a_directory, anything else that is
// not a regular file (a pipe, a device) invalid_argument, more than maxBytes
// file_too_large; the others as the system reports them, as std::errc conditions where one
// fits.
FileRead readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

enum class SaveStep { None, Create, Write, Rename };

struct SaveResult {
    SaveStep failedAt = SaveStep::None;  // None: saved
    std::error_code error;
    bool ok() const { return failedAt == SaveStep::None; }
};

// Writes the bytes to a new file in the folder of `target`, makes them durable, then puts
// the new file in the place of `target`, so that `target` holds either its old content or
// the whole new one. An existing file keeps its permissions; a symbolic link is followed
// and its target replaced (a dangling one is replaced itself). On failure the new file is
// removed and `target` is untouched.
SaveResult replaceFile(const std::filesystem::path& target, const std::string& bytes);

}  // namespace zova::platform
