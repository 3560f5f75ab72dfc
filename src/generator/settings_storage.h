// Settings files on disk: their names and the history folder of generated carousels. The
// files themselves are read and replaced through platform/files.h. No Qt; names given as
// text are UTF-8 (platform/files.h: utf8Path).
#pragma once

#include "platform/files.h"
#include "text/datetime.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zova {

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
platform::SaveResult addHistoryEntry(const std::filesystem::path& folder, const DateTime& moment,
                                     const std::string& bytes, std::size_t keep = kHistoryLength);

}  // namespace zova
