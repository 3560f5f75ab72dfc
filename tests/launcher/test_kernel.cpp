// Stand-in kernel libraries for the launcher tests. Each run appends lines to the file
// named by ZOVA_TEST_KERNEL_RECORD:
//   sock <request> <library file name>
//   entry <magic> <version> <argc> <library file name>
// Built three times: answering (default), TEST_KERNEL_REFUSE (GetNewSock gives 0) and
// TEST_KERNEL_NO_EXPORT (no GetNewSock at all).
#include "launcher/program_block.h"
#include "test_record.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using zova::launcher::test::record;

const char* ownFileName()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFileName), &info) || !info.dli_fname)
        return "?";
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

extern "C" void testEntry(const void* block)
{
    const auto* program = static_cast<const zova::launcher::ProgramBlock*>(block);
    char line[512];
    std::snprintf(line, sizeof line, "entry %08X %u %d %s\n", program->header.magic, program->header.version,
                  program->argc, ownFileName());
    record(line);
}

}  // namespace

#ifndef TEST_KERNEL_NO_EXPORT
extern "C" __attribute__((visibility("default"))) std::uintptr_t GetNewSock(int request)
{
    char line[512];
    std::snprintf(line, sizeof line, "sock %d %s\n", request, ownFileName());
    record(line);
#ifdef TEST_KERNEL_REFUSE
    return 0;
#else
    return request == zova::launcher::kInterfaceRequest ? reinterpret_cast<std::uintptr_t>(&testEntry) : 0;
#endif
}
#else
extern "C" __attribute__((visibility("default"))) std::uintptr_t SomethingElse(int) { return 0; }
#endif
