#include "platform/launcher_platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
    if (n <= 0) return {};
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
    if (fstat(int(file), &st) != 0 || st.st_size < 0) return false;
    size = std::uint64_t(st.st_size);
    return true;
}

bool readAt(FileHandle file, std::uint64_t pos, void* into, std::size_t n)
{
    auto* out = static_cast<char*>(into);
    while (n > 0) {
        const ssize_t got = pread(int(file), out, n, off_t(pos));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        pos += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

void closeFile(FileHandle file)
{
    if (file != kNoFile) close(int(file));
}

void* loadLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void* takePages(std::size_t n)
{
    void* pages = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void givePages(void* pages, std::size_t n)
{
    if (pages) munmap(pages, n);
}

void shareOneHeap()
{
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 1);
#endif
}

void runBeside(const std::function<void()>& beside, const std::function<void()>& here)
{
    pthread_t thread{};
    auto start = [](void* work) -> void* {
        (*static_cast<const std::function<void()>*>(work))();
        return nullptr;
    };
    // If no thread can be made, both jobs still run, one after the other. The thread gets only a
    // pointer to the caller's function object, which stays valid because the join comes before the
    // return.
    if (pthread_create(&thread, nullptr, start, const_cast<std::function<void()>*>(&beside)) != 0) {
        beside();
        here();
        return;
    }
    here();
    pthread_join(thread, nullptr);
}

void showError(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);

    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return;

    // The first dialog tool that starts shows the box; the text is always one argument.
    char* const zenity[] = {const_cast<char*>("zenity"),
                            const_cast<char*>("--error"),
                            const_cast<char*>("--no-markup"),
                            const_cast<char*>("--title=Error"),
                            const_cast<char*>("--text"),
                            const_cast<char*>(message),
                            nullptr};
    char* const kdialog[] = {const_cast<char*>("kdialog"), const_cast<char*>("--title"), const_cast<char*>("Error"),
                             const_cast<char*>("--error"), const_cast<char*>(message),   nullptr};
    char* const xmessage[] = {const_cast<char*>("xmessage"), const_cast<char*>("-title"),
                              const_cast<char*>("Error"),    const_cast<char*>("-buttons"),
                              const_cast<char*>("OK"),       const_cast<char*>("-center"),
                              const_cast<char*>(message),    nullptr};
    char* const* tools[] = {zenity, kdialog, xmessage};
    for (char* const* argv : tools) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) continue;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return;
    }
}

}  // namespace zova::launcher::platform
