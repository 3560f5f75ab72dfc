// Stand-in kernel libraries for the launcher tests. Each run appends lines to the file
// named by ZOVA_TEST_KERNEL_RECORD:
//   sock <request> <library file name>
//   entry <magic> <version> <argc> <library file name>
// Built three times: answering (default), TEST_KERNEL_REFUSE (GetNewSock gives 0) and
// TEST_KERNEL_NO_EXPORT (no GetNewSock at all).
#include "launcher/program_block.h"
#include "test_record.h"

#ifdef _WIN32
#include <windows.h>
#define ZOVA_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define ZOVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using zova::launcher::test::record;

const char* ownFileName()
{
#ifdef _WIN32
    static char path[MAX_PATH * 3];
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ownFileName), &self) ||
        GetModuleFileNameA(self, path, sizeof path) == 0)
        return "?";
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFileName), &info) || !info.dli_fname)
        return "?";
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
#endif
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
ZOVA_EXPORT std::uintptr_t GetNewSock(int request)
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
ZOVA_EXPORT std::uintptr_t SomethingElse(int) { return 0; }
#endif
