#include "generator/settings_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace zova {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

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
        if (kStampPattern[i] == 'd' ? !digit : name[i] != kStampPattern[i])
            return false;
    }
    stamp = std::string(name.substr(0, kStampPattern.size()));
    std::string_view rest = name.substr(kStampPattern.size());
    sequence = 1;
    if (rest.empty())
        return true;
    if (rest.size() < 2 || rest.size() > 6 || rest.front() != '_')
        return false;
    rest.remove_prefix(1);
    sequence = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return false;
        sequence = sequence * 10 + (c - '0');
    }
    return true;
}

// Permissions for a new file, as the system would give one made by open(): the process's
// file creation mask can only be read by setting it.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileReadResult readWholeFile(const fs::path& path, std::size_t maxBytes)
{
    FileReadResult result;
    // Not blocking: opening a named pipe would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.error = lastError();
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = lastError();
    } else if (S_ISDIR(info.st_mode)) {
        result.error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        result.error = std::make_error_code(std::errc::invalid_argument);
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result.error = lastError();
                break;
            }
            if (got == 0)
                break;
            if (result.bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
                result.tooLarge = true;
                result.error = std::make_error_code(std::errc::file_too_large);
                break;
            }
            result.bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (result.error)
        result.bytes.clear();
    return result;
}

FileWriteResult replaceFileContents(const fs::path& path, const std::string& bytes)
{
    FileWriteResult result;
    fs::path target = path;
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(path, ignored))) {
        // Replace what the link points to, not the link; a dangling link is replaced itself.
        const fs::path resolved = fs::canonical(path, ignored);
        if (!ignored)
            target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    std::string temporary = (folder / ".zova-save-XXXXXX").string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        result.failedAt = FileWriteResult::Step::Create;
        result.error = lastError();
        return result;
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    (void)::fchmod(fd, existed ? (old.st_mode & 07777) : newFileMode());

    const auto fail = [&](FileWriteResult::Step step, bool open) {
        result.failedAt = step;
        result.error = lastError();
        if (open)
            ::close(fd);
        ::unlink(temporary.c_str());
        return result;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return fail(FileWriteResult::Step::Write, true);
        written += static_cast<std::size_t>(put);
    }
    // The data must be on disk before the name points at it, or a crash could leave an
    // empty file where the old one was.
    if (::fsync(fd) != 0)
        return fail(FileWriteResult::Step::Write, true);
    if (::close(fd) != 0)
        return fail(FileWriteResult::Step::Write, false);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(FileWriteResult::Step::Rename, false);
    return result;
}

std::string settingsFileName(const DateTime& moment, int sequence)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", moment.year, moment.month, moment.day,
                  moment.hour, moment.minute, moment.second);
    std::string name = std::string(kNamePrefix) + stamp;
    if (sequence > 1)
        name += "_" + std::to_string(sequence);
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
        if (it->is_regular_file(typeError) && parseHistoryName(it->path().filename().string(), stamp, sequence))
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

FileWriteResult addHistoryEntry(const fs::path& folder, const DateTime& moment, const std::string& bytes,
                                std::size_t keep)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        FileWriteResult result;
        result.failedAt = FileWriteResult::Step::Create;
        result.error = error;
        return result;
    }
    int sequence = 1;
    while (fs::exists(fs::symlink_status(folder / settingsFileName(moment, sequence), error)))
        ++sequence;
    const FileWriteResult result = replaceFileContents(folder / settingsFileName(moment, sequence), bytes);
    if (!result.ok())
        return result;
    const std::vector<fs::path> files = historyFiles(folder);
    for (std::size_t i = 0; i + keep < files.size(); ++i)
        fs::remove(files[i], error);
    return result;
}

}  // namespace zova
