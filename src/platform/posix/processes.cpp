// The /proc file system.
#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

namespace zova::platform {
namespace {

// The file name of a process's executable, from its /proc/<pid>/exe link. A binary that
// was replaced or removed while running reads "name (deleted)".
std::string executableNameOf(const std::string& procDir)
{
    char buffer[4096];
    const ssize_t n = ::readlink((procDir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Field 22 of /proc/<pid>/stat: the start time in clock ticks after boot. The command
// name (field 2) is in parentheses and may itself hold blanks and parentheses.
std::uint64_t startTicksOf(const std::string& procDir)
{
    // Read with plain calls: the scan reads this file for every process of the user.
    const int fd = ::open((procDir + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    const std::string_view line(buffer, static_cast<size_t>(n));
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) return 0;
    // Fields 3 to 22 follow the command name, each after one blank.
    std::size_t at = close + 1;
    std::string_view field;
    for (int i = 3; i <= 22; ++i) {
        const auto start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) return 0;
        const auto end = line.find_first_of(" \n", start);
        field = line.substr(start, (end == std::string_view::npos ? line.size() : end) - start);
        at = start + field.size();
    }
    std::uint64_t ticks = 0;
    const auto [ptr, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    return error == std::errc() && ptr == field.data() + field.size() ? ticks : 0;
}

}  // namespace

std::vector<ProcessEntry> userProcesses(std::string_view executableName)
{
    std::vector<ProcessEntry> result;
    DIR* dir = ::opendir("/proc");
    if (!dir) return result;
    const uid_t uid = ::getuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string procDir = "/proc/" + name;
        // The executable first: of another user's process it cannot be read, and of a process
        // under another name nothing else is needed.
        ProcessEntry process;
        process.executableName = executableNameOf(procDir);
        if (process.executableName.empty()) continue;
        if (!executableName.empty() && !sameNameIgnoringCase(process.executableName, executableName)) continue;
        struct stat info {};
        if (::stat(procDir.c_str(), &info) != 0 || info.st_uid != uid) continue;
        process.pid = std::stol(name);
        process.startTicks = startTicksOf(procDir);
        result.push_back(std::move(process));
    }
    ::closedir(dir);
    return result;
}

ProcessEntry ownProcess()
{
    ProcessEntry self;
    self.pid = ::getpid();
    self.executableName = executableNameOf("/proc/self");
    self.startTicks = startTicksOf("/proc/self");
    return self;
}

std::string currentUserId() { return std::to_string(::getuid()); }

bool runningAsRoot() { return ::geteuid() == 0; }

}  // namespace zova::platform
