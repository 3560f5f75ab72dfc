// The processes of the current user, as the single-instance rule needs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zova::platform {

struct ProcessEntry {
    long pid = 0;
    std::string executableName;    // file name without folder, UTF-8
    std::uint64_t startTicks = 0;  // start time, in any unit that orders the entries
};

// The processes of the current user (the caller's own included); empty when the list
// cannot be read. A process whose owner or executable cannot be read is left out. Given an
// executable file name, only the processes of an executable of that name (ASCII letters
// in either case): the others are passed over before anything else of them is read.
std::vector<ProcessEntry> userProcesses(std::string_view executableName = {});
ProcessEntry ownProcess();

// Whether two executable file names are the same, ASCII letters compared in either case.
inline bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Whether this process runs with the rights of the system's super-user (root), under
// which the browser engine refuses its sandbox. Windows has no such user: false there.
bool runningAsRoot();

// The current user's identity as text fit for a name (a number, or a security
// identifier), the same for every process of the user.
std::string currentUserId();

}  // namespace zova::platform
