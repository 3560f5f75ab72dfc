#include "generator/settings_storage.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace zova {

namespace fs = std::filesystem;

namespace {

const char* const kNamePrefix = "轮播设置_";
const char* const kNameSuffix = ".json";
// "2026-12-13_09-05-03": digits where the pattern has 'd'.
const std::string_view kStampPattern = "dddd-dd-dd_dd-dd-dd";

// The time stamp and sequence number of a history file's name; false for other names.
bool parseHistoryName(std::string_view name, std::string& stamp, long& sequence)
{
    const std::string_view prefix = kNamePrefix;
    const std::string_view suffix = kNameSuffix;
    if (name.size() < prefix.size() + kStampPattern.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    for (std::size_t i = 0; i < kStampPattern.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kStampPattern[i] == 'd' ? !digit : name[i] != kStampPattern[i]) return false;
    }
    stamp = std::string(name.substr(0, kStampPattern.size()));
    std::string_view rest = name.substr(kStampPattern.size());
    sequence = 1;
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest.size() > 6 || rest.front() != '_') return false;
    rest.remove_prefix(1);
    sequence = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
        sequence = sequence * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string settingsFileName(const DateTime& moment, int sequence)
{
    char stamp[64];
    // Zero padding makes the text order of four-digit years the time order, which the sort in
    // historyFiles relies on.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", moment.year, moment.month, moment.day,
                  moment.hour, moment.minute, moment.second);
    std::string name = std::string(kNamePrefix) + stamp;
    if (sequence > 1) {
        name += '_';
        name += std::to_string(sequence);
    }
    return name + kNameSuffix;
}

std::vector<fs::path> historyFiles(const fs::path& folder)
{
    struct Entry {
        std::string stamp;
        long sequence;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string stamp;
        long sequence = 0;
        std::error_code typeError;
        if (it->is_regular_file(typeError) &&
            parseHistoryName(platform::pathUtf8(it->path().filename()), stamp, sequence))
            entries.push_back({std::move(stamp), sequence, it->path()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.stamp, a.sequence, a.path) < std::tie(b.stamp, b.sequence, b.path);
    });
    std::vector<fs::path> paths;
    paths.reserve(entries.size());
    for (Entry& entry : entries)
        paths.push_back(std::move(entry.path));
    return paths;
}

platform::SaveResult addHistoryEntry(const fs::path& folder, const DateTime& moment, const std::string& bytes,
                                     std::size_t keep)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        platform::SaveResult result;
        result.failedAt = platform::SaveStep::Create;
        result.error = error;
        return result;
    }
    int sequence = 1;
    while (fs::exists(fs::symlink_status(folder / platform::utf8Path(settingsFileName(moment, sequence)), error)))
        ++sequence;
    const platform::SaveResult result =
        platform::replaceFile(folder / platform::utf8Path(settingsFileName(moment, sequence)), bytes);
    if (!result.ok()) return result;
    const std::vector<fs::path> files = historyFiles(folder);
    for (std::size_t i = 0; i + keep < files.size(); ++i)
        fs::remove(files[i], error);
    return result;
}

}  // namespace zova
