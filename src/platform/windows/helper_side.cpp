#include "platform/helper_side.h"

#include <windows.h>

#include <algorithm>

namespace zova::platform {

// The program started the helper inside a job object that ends it with the program
// (windows/helper_process.cpp): nothing to ask for here.
bool attachHelperToProgram() { return true; }

long readHelperInput(char* buffer, std::size_t size)
{
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, chunk, &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

bool writeHelperOutput(std::string_view bytes)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(output, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

void endHelper(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace zova::platform
