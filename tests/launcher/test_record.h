// What the stand-in libraries of the launcher tests tell the tests: lines appended to the
// file named by ZOVA_TEST_KERNEL_RECORD.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>

namespace zova::launcher::test {

inline void record(const char* line)
{
    const char* path = std::getenv("ZOVA_TEST_KERNEL_RECORD");
    if (!path)
        return;
        // One write per line, so lines of parallel copies never mix.
#ifdef _WIN32
    // Wine's writes to a handle opened for appending only are no atomic appends: copies
    // started together lose lines. The copies take turns.
    const HANDLE turn = CreateMutexW(nullptr, FALSE, L"Local\\zova-test-kernel-record");
    if (turn)
        WaitForSingleObject(turn, INFINITE);
    const HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        WriteFile(file, line, DWORD(std::strlen(line)), &put, nullptr);
        CloseHandle(file);
    }
    if (turn) {
        ReleaseMutex(turn);
        CloseHandle(turn);
    }
#else
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const ssize_t ignored = write(fd, line, std::strlen(line));
    (void)ignored;
    close(fd);
#endif
}

}  // namespace zova::launcher::test
