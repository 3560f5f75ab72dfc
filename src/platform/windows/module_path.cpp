/*
 * Finds the path of the running program, or of the module whose memory holds a given address; both
 * lookups end in one helper, and an empty path means failure.
 */
#include "platform/module_path.h"

#include <windows.h>

#include <string>

namespace zova::platform {

const char* const kProgramSuffix = ".exe";

namespace {

std::filesystem::path moduleFileName(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD n = ::GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut off, so only a smaller one is
        // accepted; eight tries grow the buffer from 260 to 33280 characters.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return {};
}

}  // namespace

std::filesystem::path executablePath() { return moduleFileName(nullptr); }

std::filesystem::path modulePathOf(const void* address)
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module))
        return {};
    return moduleFileName(module);
}

}  // namespace zova::platform
