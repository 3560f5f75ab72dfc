// The extraction folder on POSIX systems: where it goes, how it is kept private, and how
// files are written into it while other starts of the program may be doing the same.
//
// Partial files. Each entry is written to a new file that is then renamed over the entry's
// name. The new file is made unnamed (O_TMPFILE) where the file system allows it, locked
// (flock) and only then given its name ".new-<pid>-<n>", so a start killed while writing
// leaves nothing behind. A named partial file can still be left over: killed between
// naming and renaming, or written where unnamed files are not supported (the file then
// has its name before the lock is taken). Opening the folder removes such a file only when
// both hold:
//  - nobody holds its lock: locks end with their process, however it ends, and a writer
//    holds its lock until the rename, whatever pid namespace it runs in;
//  - no process <pid> runs: this covers the moment between creating a named file and
//    locking it. A reused pid can only keep a dead start's file a while longer.
// A file that passes both checks belongs to nobody who could still rename it.
//
// A file already in the folder is read for the comparison with its entry only when it is
// a regular file of the user's own, mode 0700, with no other name: what a start wrote
// there. It is opened for reading only, with O_NOATIME, so that nothing of it changes.
#include "platform/launcher_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zova::launcher::platform {

namespace {

constexpr char kPartialPrefix[] = ".new-";

bool isPrivateTo(const struct stat& st, uid_t user)
{
    return S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) == 0;
}

// Others may make entries in a directory they own or can write to; the extraction folder
// there gets a name of the user's own, which no other user's start takes. Someone who takes
// it on purpose only sends the user on to the next directory.
bool isShared(const struct stat& st, uid_t user) { return st.st_uid != user || (st.st_mode & 022) != 0; }

// The extraction folder `name` in the directory at dirPath, made when missing; -1 when it
// cannot be used.
int openIn(const std::string& dirPath, const std::string& name, std::string& folderPath)
{
    const uid_t user = geteuid();
    const int dirfd = open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    struct stat st {};
    std::string own = name;
    if (fstat(dirfd, &st) != 0 || isShared(st, user)) own += '-' + std::to_string(unsigned(user));
    mkdirat(dirfd, own.c_str(), 0700);  // it may exist already; what counts is the check below
    const int fd = openat(dirfd, own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(dirfd);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !isPrivateTo(st, user)) {
        close(fd);
        return -1;
    }
    folderPath = dirPath + own + '/';
    return fd;
}

bool allowsPrograms(int fd)
{
    struct statvfs vfs {};
    return fstatvfs(fd, &vfs) != 0 || (vfs.f_flag & ST_NOEXEC) == 0;
}

// The pid in a partial file's name ".new-<pid>-<n>", or 0 when the name is not one.
pid_t partialFileOwner(const char* name)
{
    if (std::strncmp(name, kPartialPrefix, sizeof kPartialPrefix - 1) != 0) return 0;
    const char* p = name + sizeof kPartialPrefix - 1;
    long long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || pid <= 0 || pid > INT_MAX) return 0;
    const char* number = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != number && *p == '\0' ? pid_t(pid) : 0;
}

bool isRunning(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

void removeIfStale(int dirfd, const char* name, pid_t owner)
{
    const int fd = openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {
    }, named{};
    // The lock is taken first: once it is ours, no writer can start holding it, and a
    // writer that made the file without holding it yet is still running.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && !isRunning(owner) &&
        fstatat(dirfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        unlinkat(dirfd, name, 0);
    close(fd);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

std::atomic<unsigned> partialCounter{0};

void nextPartialName(char (&name)[64])
{
    std::snprintf(name, sizeof name, "%s%ld-%u", kPartialPrefix, long(getpid()), partialCounter++);
}

// Gives the unnamed file fd a partial file's name in the folder (through /proc, which
// needs no privilege, unlike linking the descriptor itself).
bool nameUnnamedFile(int dirfd, int fd, char (&name)[64])
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        nextPartialName(name);
        if (linkat(AT_FDCWD, self, dirfd, name, AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

int createNamedFile(int dirfd, char (&name)[64])
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        nextPartialName(name);
        const int fd = openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::vector<std::string> temporaryDirectories()
{
    const char* given[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    std::vector<std::string> dirs;
    for (const char* value : given) {
        if (!value || value[0] != '/') continue;
        std::string dir = value;
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (dir.back() != '/') dir += '/';
        bool listed = false;
        for (const std::string& earlier : dirs)
            listed = listed || earlier == dir;
        if (!listed) dirs.push_back(dir);
    }
    return dirs;
}

bool openPrivateFolder(const std::vector<std::string>& dirs, const std::string& name, ExtractionFolder& folder)
{
    ExtractionFolder noexec;
    for (const std::string& dir : dirs) {
        std::string path;
        const int fd = openIn(dir, name, path);
        if (fd < 0) continue;
        if (allowsPrograms(fd)) {
            closeFile(noexec.handle);
            folder = {fd, path, true};
            return true;
        }
        if (noexec.handle == kNoFile)
            noexec = {fd, path, false};
        else
            close(fd);
    }
    folder = noexec;
    return folder.handle != kNoFile;
}

void removeStalePartialFiles(FileHandle folder)
{
    const int listFd = openat(int(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* list = fdopendir(listFd);
    if (!list) {
        close(listFd);
        return;
    }
    while (const dirent* entry = readdir(list)) {
        if (const pid_t owner = partialFileOwner(entry->d_name)) removeIfStale(int(folder), entry->d_name, owner);
    }
    closedir(list);
}

FileHandle openUnpackedFile(FileHandle folder, const std::string& name, std::uint64_t size)
{
    const int dirfd = int(folder);
    // Looked at before it is opened: opening a device or a pipe can do something of its own.
    struct stat named {
    }, opened{};
    if (fstatat(dirfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return kNoFile;
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#ifdef O_NOATIME
    flags |= O_NOATIME;  // allowed on the user's own files only; others are refused anyway
#endif
    const int fd = openat(dirfd, name.c_str(), flags);
    if (fd < 0) return kNoFile;
    // What was opened, not what the name showed a moment before.
    if (fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
        !S_ISREG(opened.st_mode) || opened.st_uid != geteuid() || opened.st_nlink != 1 ||
        (opened.st_mode & 07777) != 0700 || opened.st_size < 0 || std::uint64_t(opened.st_size) != size) {
        close(fd);
        return kNoFile;
    }
    return FileHandle(fd);
}

bool beginNewFile(FileHandle folder, NewFile& file)
{
    const int dirfd = int(folder);
    file = NewFile();
    int fd = openat(dirfd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0700);
    if (fd >= 0) {
        flock(fd, LOCK_EX);  // nobody else can see the file yet, so this never waits
    } else {
        fd = createNamedFile(dirfd, file.partialName);
        if (fd < 0) return false;
        // Best effort: a start that is just looking at the file may hold the lock for a
        // moment, and until the rename this process running keeps the file anyway.
        flock(fd, LOCK_EX | LOCK_NB);
    }
    file.handle = fd;
    return true;
}

bool appendToNewFile(NewFile& file, const std::uint8_t* data, std::size_t n)
{
    return writeAll(int(file.handle), data, n);
}

namespace {

// A copy of the unnamed file fd as a named partial file, for when the unnamed one cannot be
// given a name; its descriptor (locked, like the original), or -1.
int namedCopy(int dirfd, int fd, char (&name)[64])
{
    const int copy = createNamedFile(dirfd, name);
    if (copy < 0) return -1;
    flock(copy, LOCK_EX | LOCK_NB);
    std::uint8_t piece[64 * 1024];
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(fd, piece, sizeof piece, at);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return copy;
        if (got < 0 || !writeAll(copy, piece, std::size_t(got))) {
            unlinkat(dirfd, name, 0);
            close(copy);
            name[0] = '\0';
            return -1;
        }
        at += got;
    }
}

}  // namespace

bool replaceWithNewFile(FileHandle folder, NewFile& file, const std::string& name)
{
    const int dirfd = int(folder);
    int fd = int(file.handle);
    file.handle = kNoFile;
    if (file.partialName[0] == '\0' && !nameUnnamedFile(dirfd, fd, file.partialName)) {
        const int copy = namedCopy(dirfd, fd, file.partialName);
        close(fd);
        if (copy < 0) return false;
        fd = copy;
    }
    // Renamed while the lock still holds; closing ends it.
    const bool renamed = renameat(dirfd, file.partialName, dirfd, name.c_str()) == 0;
    if (!renamed) unlinkat(dirfd, file.partialName, 0);
    return close(fd) == 0 && renamed;
}

void abandonNewFile(FileHandle folder, NewFile& file)
{
    if (file.handle == kNoFile) return;
    if (file.partialName[0] != '\0') unlinkat(int(folder), file.partialName, 0);
    close(int(file.handle));
    file.handle = kNoFile;
}

}  // namespace zova::launcher::platform
