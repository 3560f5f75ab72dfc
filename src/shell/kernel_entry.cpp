// The program as the kernel library of the runtime archive (see program_block.h).
#include "http/http_request.h"
#include "launcher/program_block.h"
#include "platform/module_path.h"
#include "shell/program.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The launcher unpacks the preview program and the network helper next to this library.
QString folderOfThisLibrary()
{
    // The function's own address lies inside this library, so the lookup is for the library's file
    // and not the main program's.
    const std::filesystem::path library =
        zova::platform::modulePathOf(reinterpret_cast<const void*>(&folderOfThisLibrary));
    if (library.empty()) return {};
    return QFileInfo(library).absolutePath();
}

// Has internal linkage: callers reach it through the address that GetNewSock hands out.
extern "C" void zovaKernelEntry(const void* block)
{
    using namespace zova::launcher;
    const auto* program = static_cast<const ProgramBlock*>(block);
    // The null test must come first, since the other two read the header; argc and argv are used
    // only after all three pass.
    if (!program || program->header.magic != kProgramBlockMagic || program->header.version != kProgramBlockVersion) {
        std::fprintf(stderr, "The program block is not one this kernel library can run.\n");
        std::exit(kBadProgramBlockStatus);
    }
    const QString folder = folderOfThisLibrary();
    zova::setHttpHelperCandidates(
        {(folder + QStringLiteral("/zova-fetch") + QString::fromLatin1(zova::platform::kProgramSuffix)).toStdString()});
    const int status = zova::runProgram(program->argc, program->argv, folder, {folder});
    // Status 0 returns to the caller; any other ends the process here with that status.
    if (status != 0) std::exit(status);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uintptr_t GetNewSock(int request)
{
    // Any other request gets 0, so a caller must test for 0 before calling the result.
    if (request != zova::launcher::kInterfaceRequest) return 0;
    return reinterpret_cast<std::uintptr_t>(&zovaKernelEntry);
}
