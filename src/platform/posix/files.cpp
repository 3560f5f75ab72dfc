#include "platform/files.h"
#include "platform/shared/system_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zova::platform {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Permissions for a new file, as the system would give one made by open(): the process's
// file creation mask can only be read by setting it.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::error_code systemReadInto(const fs::path& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    std::error_code error;
    // Not blocking: opening a named pipe would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return lastError();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
    } else if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = lastError();
                break;
            }
            if (got == 0) break;
            if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
                error = std::make_error_code(std::errc::file_too_large);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (error) bytes.clear();
    return error;
}

std::error_code makeExecutable(const fs::path& path)
{
    return ::chmod(path.c_str(), 0755) == 0 ? std::error_code() : lastError();
}

SaveResult systemReplaceAt(const fs::path& target, const std::string& bytes)
{
    SaveResult result;
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    std::string temporary = (folder / ".zova-save-XXXXXX").string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        result.failedAt = SaveStep::Create;
        result.error = lastError();
        return result;
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    (void)::fchmod(fd, existed ? (old.st_mode & 07777) : newFileMode());

    const auto fail = [&](SaveStep step, bool open) {
        result.failedAt = step;
        result.error = lastError();
        if (open) ::close(fd);
        ::unlink(temporary.c_str());
        return result;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return fail(SaveStep::Write, true);
        written += static_cast<std::size_t>(put);
    }
    // The data must be on disk before the name points at it, or a crash could leave an
    // empty file where the old one was.
    if (::fsync(fd) != 0) return fail(SaveStep::Write, true);
    if (::close(fd) != 0) return fail(SaveStep::Write, false);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(SaveStep::Rename, false);
    return result;
}

}  // namespace zova::platform
