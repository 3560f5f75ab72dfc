// The processes of the current user, as the single-instance rule needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zova::platform {

struct ProcessEntry {
    long pid = 0;
    std::string executableName;    // file name without folder, UTF-8
    std::uint64_t startTicks = 0;  // start time, in any unit that orders the entries
};

// The processes of the current user (the caller's own included); empty when the list
// cannot be read. A process whose owner or executable cannot be read is left out.
std::vector<ProcessEntry> userProcesses();
ProcessEntry ownProcess();

// Whether this process runs with the rights of the system's super-user (root), under
// which the browser engine refuses its sandbox. Windows has no such user: false there.
bool runningAsRoot();

// The current user's identity as text fit for a name (a number, or a security
// identifier), the same for every process of the user.
std::string currentUserId();

}  // namespace zova::platform
