// The process list from a Toolhelp snapshot; the owner and start time of each entry from
// the process itself.
#include "platform/processes.h"

#include "platform/windows/process_user.h"
#include "platform/windows/utf16.h"

#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <memory>
#include <vector>

namespace zova::platform {

using windows::Handle;
using windows::sidOf;
using windows::toUtf8;
using windows::userOf;

namespace {

// The creation time as one 64-bit count of 100-nanosecond units, or 0 when the times cannot be
// read.
std::uint64_t startOf(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::string fileNameOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    // With no separator the whole text is the name; a path that ends in one gives an empty name.
    return toUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::vector<ProcessEntry> userProcesses(std::string_view executableName)
{
    std::vector<ProcessEntry> result;
    std::vector<char> own = userOf(GetCurrentProcess());
    // Without our own user there is nothing to compare owners with, so the list stays empty.
    if (own.empty()) return result;
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return result;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        ProcessEntry found;
        found.executableName = fileNameOf(entry.szExeFile);
        if (found.executableName.empty()) continue;
        // A process under another name is not opened at all.
        if (!executableName.empty() && !sameNameIgnoringCase(found.executableName, executableName)) continue;
        Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        // The snapshot can name processes that have ended since or that refuse to be opened; they
        // are left out.
        if (!process) continue;
        std::vector<char> user = userOf(process.get());
        if (user.empty() || !EqualSid(sidOf(user), sidOf(own))) continue;
        found.pid = static_cast<long>(entry.th32ProcessID);
        // May be 0: an entry whose times cannot be read is still listed.
        found.startTicks = startOf(process.get());
        result.push_back(std::move(found));
    }
    return result;
}

ProcessEntry ownProcess()
{
    ProcessEntry self;
    self.pid = static_cast<long>(GetCurrentProcessId());
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit returns the full buffer size, and a failure returns 0. Both leave
    // the path empty, and so the name too.
    path.resize(length < path.size() ? length : 0);
    self.executableName = fileNameOf(path);
    self.startTicks = startOf(GetCurrentProcess());
    return self;
}

bool runningAsRoot() { return false; }

std::string currentUserId()
{
    std::vector<char> own = userOf(GetCurrentProcess());
    // LocalListener's constructor accepts only text that begins with "S-", so this value keeps it
    // from opening a pipe.
    if (own.empty()) return "unknown";
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sidOf(own), &text)) return "unknown";
    const std::string id = toUtf8(text);
    // The system allocated the text, so it is freed here, after the copy into `id`.
    LocalFree(text);
    return id;
}

}  // namespace zova::platform
