// What the stand-in libraries of the launcher tests tell the tests: lines appended to the
// file named by ZOVA_TEST_KERNEL_RECORD.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zova::launcher::test {

inline void record(const char* line)
{
    const char* path = std::getenv("ZOVA_TEST_KERNEL_RECORD");
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line, so lines of parallel copies never mix.
    const ssize_t ignored = write(fd, line, std::strlen(line));
    (void)ignored;
    close(fd);
}

}  // namespace zova::launcher::test
