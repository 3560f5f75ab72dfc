// The user a process runs as, from its token. Internal to src/platform/windows.
#pragma once

#include "platform/windows/utf16.h"

#include <windows.h>

#include <vector>

namespace zova::platform::windows {

// The TOKEN_USER of `process`; empty when it cannot be read (a process of another user,
// or one the system protects).
inline std::vector<char> userOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    Handle tokenHandle(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<char> user(size);
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
    return user;
}

inline PSID sidOf(std::vector<char>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

// Whether the process `pid` runs as the same user as this one.
inline bool sameUserAsUs(DWORD pid)
{
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return false;
    std::vector<char> own = userOf(GetCurrentProcess());
    std::vector<char> other = userOf(process.get());
    return !own.empty() && !other.empty() && EqualSid(sidOf(own), sidOf(other));
}

}  // namespace zova::platform::windows
