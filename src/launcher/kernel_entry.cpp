// The program as the kernel library of the runtime archive (see program_block.h).
#include "launcher/program_block.h"
#include "shell/program.h"

#include <cstdio>

namespace {

extern "C" int zovaKernelEntry(const void* block)
{
    using namespace zova::launcher;
    const auto* program = static_cast<const ProgramBlock*>(block);
    if (!program || program->header.magic != kProgramBlockMagic ||
        program->header.version != kProgramBlockVersion) {
        std::fprintf(stderr, "The program block is not one this kernel library can run.\n");
        return kBadProgramBlockStatus;
    }
    return zova::runProgram(program->argc, program->argv);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uintptr_t GetNewSock(int request)
{
    if (request != zova::launcher::kInterfaceRequest)
        return 0;
    return reinterpret_cast<std::uintptr_t>(&zovaKernelEntry);
}
