/*
 * Asks the kernel for the program's path and the dynamic loader for the file holding an address;
 * failure gives an empty string.
 */
#include "platform/own_files.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace zova::platform {

const char* const kProgramSuffix = "";

std::string executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A full buffer may hold a cut path, so it counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string pathOfFileHolding(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace zova::platform
