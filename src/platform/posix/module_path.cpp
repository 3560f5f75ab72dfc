/*
 * Finds the running program's path and that of the module holding a given address; a failure gives
 * an empty path.
 */
#include "platform/module_path.h"

#include <dlfcn.h>

namespace zova::platform {

const char* const kProgramSuffix = "";

std::filesystem::path executablePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path modulePathOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code error;
    // The loader may report a relative name, which is resolved against the current folder.
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::filesystem::path() : path;
}

}  // namespace zova::platform
