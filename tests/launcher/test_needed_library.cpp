// A library that a stand-in kernel library "needs": when loaded it records
//   needed <loaded on the process's main thread: 1 or 0>
#include "test_record.h"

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
