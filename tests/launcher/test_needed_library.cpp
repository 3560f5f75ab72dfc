// A library that a stand-in kernel library "needs": when loaded it records
//   needed <loaded on the process's main thread: 1 or 0>
// On Windows it stands for a library of the system's name planted beside the program, and
// records "needed" alone.
#include "test_record.h"

#ifdef _WIN32

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        zova::launcher::test::record("needed\n");
    return TRUE;
}

#else

#include <unistd.h>

#include <cstdio>

namespace {

__attribute__((constructor)) void recordLoading()
{
    char line[64];
    std::snprintf(line, sizeof line, "needed %d\n", gettid() == getpid() ? 1 : 0);
    zova::launcher::test::record(line);
}

}  // namespace

#endif
