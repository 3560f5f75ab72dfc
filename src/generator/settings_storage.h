// Settings files on disk: whole-file reading, saving by writing a new file and renaming it
// over the old one, and the history folder of generated carousels. No Qt; names given as
// text are UTF-8 (platform/files.h: utf8Path).
#pragma once

#include "text/datetime.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zova {

struct FileReadResult {
    std::string bytes;
    std::error_code error;  // empty when the whole file was read
    bool tooLarge = false;  // the file is larger than the limit given (error is then set too)
};

// Reads the whole file, refusing one larger than maxBytes, a folder (is_a_directory) and
// anything else that is not a plain file (invalid_argument), such as a pipe or a device.
FileReadResult readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

struct FileWriteResult {
    enum class Step { None, Create, Write, Rename };
    Step failedAt = Step::None;  // None: written
    std::error_code error;
    bool ok() const { return failedAt == Step::None; }
};

// Writes the bytes to a new file beside `path` and renames it over `path`, so that `path`
// holds either its old content or the whole new one. A file that exists keeps its
// permissions; a symbolic link is followed and its target replaced. On failure the new
// file is removed and `path` is untouched.
FileWriteResult replaceFileContents(const std::filesystem::path& path, const std::string& bytes);

// "轮播设置_2026-12-13_09-05-03.json" (UTF-8), and with a sequence number above 1 a
// suffix "_2", "_3" ... for more files in the same second.
std::string settingsFileName(const DateTime& moment, int sequence = 1);

// How many generated carousels the history folder keeps.
constexpr std::size_t kHistoryLength = 50;

// The history files in the folder, oldest first (by the time in their names). Other files
// in the folder are not history files and are never touched.
std::vector<std::filesystem::path> historyFiles(const std::filesystem::path& folder);

// Writes one entry named after the moment, creating the folder when needed, and then
// removes the oldest entries beyond `keep`.
FileWriteResult addHistoryEntry(const std::filesystem::path& folder, const DateTime& moment,
                                const std::string& bytes, std::size_t keep = kHistoryLength);

}  // namespace zova
