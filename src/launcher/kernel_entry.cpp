// The program as the kernel library of the runtime archive (see program_block.h).
#include "launcher/program_block.h"
#include "shell/program.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Runs the program with the launcher's argc and argv; the launcher reaches it through the address
// GetNewSock returns, so its own symbol can stay hidden.
extern "C" __attribute__((visibility("hidden"))) void zovaKernelEntry(const void* block)
{
    using namespace zova::launcher;
    const auto* program = static_cast<const ProgramBlock*>(block);
    if (!program || program->header.magic != kProgramBlockMagic ||
        program->header.version != kProgramBlockVersion) {
        std::fprintf(stderr, "The program block is not one this kernel library can run.\n");
        std::exit(kBadProgramBlockStatus);
    }
    const int status = zova::runProgram(program->argc, program->argv);
    // This routine returns void and runLauncher then returns 0, so a nonzero status must end the
    // process here.
    if (status != 0)
        std::exit(status);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uintptr_t GetNewSock(int request)
{
    // On 0 the launcher reports KernelInterfaceInvalid and calls nothing.
    if (request != zova::launcher::kInterfaceRequest)
        return 0;
    return reinterpret_cast<std::uintptr_t>(&zovaKernelEntry);
}
