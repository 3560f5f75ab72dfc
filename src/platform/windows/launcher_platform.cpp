#include "platform/launcher_platform.h"

#include "platform/windows/launcher_text.h"

#include <windows.h>

#include <cstdio>

namespace zova::launcher::platform {

namespace {
// How long (in milliseconds) a library held by another start is waited for.
constexpr DWORD kSharingViolationBound = 10000;
}  // namespace

std::string ownExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
    return {};
}

FileHandle openForReading(const std::string& path)
{
    const HANDLE h = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? kNoFile : FileHandle(h);
}

bool fileSize(FileHandle file, std::uint64_t& size)
{
    LARGE_INTEGER n{};
    if (!::GetFileSizeEx(HANDLE(file), &n) || n.QuadPart < 0) return false;
    size = std::uint64_t(n.QuadPart);
    return true;
}

bool readAt(FileHandle file, std::uint64_t pos, void* into, std::size_t n)
{
    auto* out = static_cast<char*>(into);
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(pos);
        at.OffsetHigh = DWORD(pos >> 32);
        const DWORD want = n > 0x40000000u ? 0x40000000u : DWORD(n);
        DWORD got = 0;
        if (!::ReadFile(HANDLE(file), out, want, &got, &at) || got == 0) return false;
        out += got;
        pos += got;
        n -= got;
    }
    return true;
}

void closeFile(FileHandle file)
{
    if (file != kNoFile) ::CloseHandle(HANDLE(file));
}

void* loadLibrary(const std::string& path)
{
    std::wstring name = widen(path);
    const bool hasFolder = name.find_first_of(L"\\/") != std::wstring::npos;
    // A plain name: a library of the system, from the system's folder only (never one that
    // lies beside the program, in a download folder say).
    if (!hasFolder) return ::LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A library in the extraction folder finds the libraries it needs beside it.
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    // A copy started at the same time may have just renamed its new file over the library
    // and not yet closed it: for that moment the file is held without sharing. The load is
    // tried again until that copy lets go (a few milliseconds), within a bound.
    DWORD pause = 1;
    for (DWORD waited = 0;; waited += pause, pause = pause < 64 ? pause * 2 : pause) {
        if (HMODULE library = ::LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return library;
        if (::GetLastError() != ERROR_SHARING_VIOLATION || waited >= kSharingViolationBound) return nullptr;
        ::Sleep(pause);
    }
}

void* findSymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void* takePages(std::size_t n) { return ::VirtualAlloc(nullptr, n, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void givePages(void* pages, std::size_t)
{
    if (pages) ::VirtualFree(pages, 0, MEM_RELEASE);
}

void shareOneHeap() {}

void runBeside(const std::function<void()>& beside, const std::function<void()>& here)
{
    struct Work {
        const std::function<void()>* beside;
        HANDLE started;
    };
    auto start = [](LPVOID argument) -> DWORD {
        const auto* work = static_cast<const Work*>(argument);
        if (work->started) ::SetEvent(work->started);
        (*work->beside)();
        return 0;
    };
    const HANDLE started = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Work work{&beside, started};
    const HANDLE thread = ::CreateThread(nullptr, 0, start, &work, 0, nullptr);
    if (!thread) {
        if (started) ::CloseHandle(started);
        beside();
        here();
        return;
    }
    // A new thread begins by telling the loaded libraries about itself, which waits while
    // another thread loads a library: `here`, which loads libraries, waits until the new
    // thread runs (or has ended).
    if (started) {
        const HANDLE either[2] = {started, thread};
        ::WaitForMultipleObjects(2, either, FALSE, INFINITE);
    }
    here();
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    if (started) ::CloseHandle(started);
}

void showError(const char* message)
{
    // Standard error, when there is one (a console, or a pipe of whoever started us).
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        const std::string line = std::string(message) + "\n";
        DWORD put = 0;
        ::WriteFile(err, line.data(), DWORD(line.size()), &put, nullptr);
    }
    ::MessageBoxW(nullptr, widen(message).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace zova::launcher::platform
