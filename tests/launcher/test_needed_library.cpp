// A library that a stand-in kernel library "needs": when loaded it appends
//   needed <loaded on the process's main thread: 1 or 0>
// to the file named by ZOVA_TEST_KERNEL_RECORD.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor)) void recordLoading()
{
    const char* path = std::getenv("ZOVA_TEST_KERNEL_RECORD");
    if (!path)
        return;
    char line[64];
    std::snprintf(line, sizeof line, "needed %d\n", gettid() == getpid() ? 1 : 0);
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const ssize_t ignored = write(fd, line, std::strlen(line));
    (void)ignored;
    close(fd);
}

}  // namespace
