/*
 * Gives, as UTF-8, the path of the running program or of the module loaded around a given address.
 * An empty string means the module or its name could not be found.
 */
#include "platform/own_files.h"

#include "platform/windows/utf16.h"

#include <windows.h>

namespace zova::platform {

const char* const kProgramSuffix = ".exe";

namespace {

// The file name of a loaded module, however long.
std::string moduleFileName(HMODULE module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return windows::toUtf8(buffer);
        }
        // Doubling from 260 passes 16640 and reaches 33280, which is still tried once; a name that
        // fills even that ends the loop.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string executablePath() { return moduleFileName(nullptr); }

std::string pathOfFileHolding(const void* address)
{
    HMODULE module = nullptr;
    // The reference count stays as it was, so the handle must not be freed here.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module))
        return {};
    return moduleFileName(module);
}

}  // namespace zova::platform
