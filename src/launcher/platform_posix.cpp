/*
 * Gives the launcher its POSIX file, folder, library and error-message services.
 * temporaryDirectory yields a base path ending in a slash, openPrivateFolder opens a folder
 * beneath it, and writeFileReplacing works relative to that folder's descriptor. Handles are plain
 * file descriptors that the caller closes with closeFile. Failures come back as false, an empty
 * string, kNoFile or null, and nothing throws on a failed system call.
 */
#include "launcher/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zova::launcher::platform {

std::string ownExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the length has to come from its result.
    return std::string(path, std::size_t(n));
}

FileHandle openForReading(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? kNoFile : FileHandle(fd);
}

bool fileSize(FileHandle file, std::uint64_t& size)
{
    struct stat st {};
    if (fstat(int(file), &st) != 0 || st.st_size < 0)
        return false;
    size = std::uint64_t(st.st_size);
    return true;
}

bool readAt(FileHandle file, std::uint64_t pos, void* into, std::size_t n)
{
    auto* out = static_cast<char*>(into);
    while (n > 0) {
        const ssize_t got = pread(int(file), out, n, off_t(pos));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early: 10 bytes wanted at position 95 of a 100-byte file gives
        // 5, then 0, so false.
        if (got <= 0)
            return false;
        out += got;
        pos += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

void closeFile(FileHandle file)
{
    if (file != kNoFile)
        close(int(file));
}

bool temporaryDirectory(std::string& dir)
{
    const char* candidates[] = {"XDG_RUNTIME_DIR", "TMPDIR"};
    dir.clear();
    for (const char* variable : candidates) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset. The first non-empty one decides
        // alone; later candidates are not tried if it fails the check below.
        if (value && *value) {
            dir = value;
            break;
        }
    }
    if (dir.empty())
        dir = "/tmp";
    struct stat st {};
    if (dir[0] != '/' || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (dir.back() != '/')
        dir += '/';
    return true;
}

bool openPrivateFolder(const std::string& dir, const std::string& name, FileHandle& folder,
                       std::string& folderPath)
{
    const std::string path = dir + name;
    mkdir(path.c_str(), 0700);  // it may exist already; what counts is the check below
    // O_NOFOLLOW refuses a link in the last path component. The checks then run on the open
    // descriptor, so the folder examined is the one used afterwards.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Any group or other permission bit refuses the folder: 0750 & 077 leaves 050, while 0700
    // leaves 0.
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        close(fd);
        return false;
    }
    folder = fd;
    folderPath = path + '/';
    return true;
}

bool writeFileReplacing(FileHandle folder, const std::string& name, const std::uint8_t* data,
                        std::size_t size)
{
    // Together with the process id, keeps the temporary names of concurrent calls and processes
    // apart.
    static std::atomic<unsigned> counter{0};
    const int dirfd = int(folder);
    char temp[64];
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::snprintf(temp, sizeof temp, ".new-%ld-%u", long(getpid()), counter++);
        // O_EXCL never opens an existing file; a name already taken gives EEXIST and the next
        // number is tried, up to 100 times.
        fd = openat(dirfd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        data += put;
        size -= std::size_t(put);
    }
    // close can report a delayed write error, so it must succeed before the rename.
    if (close(fd) != 0)
        ok = false;
    // Renaming within one folder swaps the name in a single step; a process that has the old file
    // mapped keeps its old contents.
    if (ok && renameat(dirfd, temp, dirfd, name.c_str()) == 0)
        return true;
    unlinkat(dirfd, temp, 0);
    return false;
}

// RTLD_NOW resolves the library's symbols while loading, so a missing function fails here and not
// at its first call.
void* loadLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void showError(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);

    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland))
        return;

    // The first dialog tool that starts shows the box; the text is always one argument.
    char* const zenity[] = {const_cast<char*>("zenity"), const_cast<char*>("--error"),
                            const_cast<char*>("--no-markup"), const_cast<char*>("--title=Error"),
                            const_cast<char*>("--text"), const_cast<char*>(message), nullptr};
    char* const kdialog[] = {const_cast<char*>("kdialog"), const_cast<char*>("--title"),
                             const_cast<char*>("Error"), const_cast<char*>("--error"),
                             const_cast<char*>(message), nullptr};
    char* const xmessage[] = {const_cast<char*>("xmessage"), const_cast<char*>("-title"),
                              const_cast<char*>("Error"), const_cast<char*>("-buttons"),
                              const_cast<char*>("OK"), const_cast<char*>("-center"),
                              const_cast<char*>(message), nullptr};
    char* const* tools[] = {zenity, kdialog, xmessage};
    for (char* const* argv : tools) {
        pid_t pid = 0;
        // Non-zero means the tool could not be started, for example because it is not in PATH, so
        // the next is tried.
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            continue;
        int status = 0;
        // Blocks until the dialog is closed, repeating the wait when a signal interrupts it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return;
    }
}

}  // namespace zova::launcher::platform
