#include "platform/files.h"
#include "platform/shared/system_files.h"

#include "platform/windows/system_error.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace zova::platform {

namespace fs = std::filesystem;
using windows::lastError;

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool close()
    {
        const bool closed = !ok() || ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

// A name for the new file that no other save, in this process or another, uses.
std::wstring temporaryName(int attempt)
{
    static std::atomic<unsigned> counter{0};
    return L".zova-save-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L"-" +
           std::to_wstring(::GetTickCount64() % 100000) + L"-" + std::to_wstring(attempt);
}

}  // namespace

std::error_code systemReadInto(const fs::path& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // Backup semantics open a folder too, so that it can be told apart; others may go on
    // reading, writing, renaming or deleting the file meanwhile.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.ok()) {
        const std::error_code error = lastError();
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::make_error_code(std::errc::is_a_directory);
        return error;
    }
    // A device, a console or a pipe is no file.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return std::make_error_code(std::errc::invalid_argument);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return lastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::make_error_code(std::errc::is_a_directory);
    const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) return std::make_error_code(std::errc::file_too_large);

    std::error_code error;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            error = lastError();
            break;
        }
        if (got == 0) break;
        if (bytes.size() + got > maxBytes) {  // it grew while being read
            error = std::make_error_code(std::errc::file_too_large);
            break;
        }
        bytes.append(buffer, got);
    }
    if (error) bytes.clear();
    return error;
}

std::error_code makeExecutable(const fs::path&) { return {}; }

SaveResult systemReplaceAt(const fs::path& given, const std::string& bytes)
{
    SaveResult result;
    // Backslashes only, whatever the caller wrote: wine's ReplaceFileW takes the folder of a
    // name without one to be the root of its drive, and puts the old file there first
    // (refused to an ordinary user; across file systems to anyone).
    fs::path target = given;
    target.make_preferred();
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = L".";

    // The new file, in the same folder so that putting it in place is a rename.
    fs::path temporary;
    HANDLE made = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / temporaryName(attempt);
        made = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (made == INVALID_HANDLE_VALUE) {
        result.failedAt = SaveStep::Create;
        result.error = lastError();
        return result;
    }
    Handle file(made);

    const auto fail = [&](SaveStep step, std::error_code error) {
        result.failedAt = step;
        result.error = error;
        file.close();
        ::DeleteFileW(temporary.c_str());
        return result;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(file.get(), bytes.data() + written, chunk, &put, nullptr) || put == 0)
            return fail(SaveStep::Write, lastError());
        written += put;
    }
    // The data must be on disk before the name points at it, or a crash could leave an
    // empty file where the old one was.
    if (!::FlushFileBuffers(file.get())) return fail(SaveStep::Write, lastError());
    if (!file.close()) return fail(SaveStep::Write, lastError());

    // An existing file is replaced with ReplaceFileW, which keeps its security descriptor
    // and attributes; a new name is taken with a rename that reaches the disk before it
    // returns. A failed ReplaceFileW without a backup file leaves the old file in place.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool existing = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    bool replaced = false;
    if (existing) {
        // ReplaceFileW carries them over itself; wine's does not, so the new file gets them
        // first (read-only stays off: such a file is not replaced).
        constexpr DWORD kept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes & kept) ::SetFileAttributesW(temporary.c_str(), attributes & kept);
        replaced = ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                  nullptr);
    } else {
        replaced = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!replaced) return fail(SaveStep::Rename, lastError());
    return result;
}

}  // namespace zova::platform
