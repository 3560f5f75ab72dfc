// Linked into every Windows program that the build runs under wine (the tests, and the
// tools the tests and the build run), so that the runner (cmake/wine-start.sh) can tell a
// program that ran and failed from one that wine never started. Before anything else of
// the program runs, the file that ZOVA_STARTED_MARK names is made; the variable is then
// taken out of the environment, so that the programs this one starts do not make it.
#include <windows.h>

#include <vector>

// The runner starts a program again only when it finds this text in it.
extern "C" __attribute__((used)) const char zova_started_mark_tag[] = "zova-started-mark-v1";

namespace {

__attribute__((constructor(101))) void markStarted()
{
    const wchar_t* const name = L"ZOVA_STARTED_MARK";
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return;
    std::vector<wchar_t> path(size);
    if (GetEnvironmentVariableW(name, path.data(), size) != size - 1) return;
    SetEnvironmentVariableW(name, nullptr);
    const HANDLE file =
        CreateFileW(path.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace
