// The single-instance rule.
//
// When another copy of the program runs for the same user under the same executable file
// name (the file name alone, letter case ignored), the copy that started later gives way:
// it asks the earlier copy to bring its window to the front and ends with exit code 0.
// No process is ever terminated. Of two copies started at the same moment, the one with
// the lower process id counts as the earlier, so exactly one of them stays.
#pragma once

#include "platform/processes.h"

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace zova {

// A process: its id, executable file name (without folder) and start time.
using ProcessEntry = platform::ProcessEntry;

// What the rule needs from the operating system.
class ProcessPlatform {
public:
    virtual ~ProcessPlatform() = default;
    // The processes of the current user (the caller's own included); empty when the list
    // cannot be read. Given an executable file name, at least those under that name
    // (letter case ignored), others perhaps too.
    virtual std::vector<ProcessEntry> userProcesses(const std::string& executableName = {}) const = 0;
    virtual ProcessEntry ownProcess() const = 0;
};

// The system's own process list.
const ProcessPlatform& processPlatform();

// The exact, letter-case-blind comparison of two executable file names (ASCII letters).
bool sameExecutableName(const std::string& a, const std::string& b);

// The earlier copy this process must give way to, if any.
std::optional<ProcessEntry> earlierInstance(const ProcessEntry& self, const std::vector<ProcessEntry>& processes);
std::optional<ProcessEntry> earlierInstance(const ProcessPlatform& platform = processPlatform());
// The same scan begun now on a thread of its own, for a caller that has other work to do
// meanwhile; get() gives its answer. Where no thread can be started, get() scans then.
// `platform` must outlive the answer.
std::future<std::optional<ProcessEntry>> earlierInstanceBeside(const ProcessPlatform& platform = processPlatform());

// The name under which copies of this executable find each other: the lower-cased file
// name, with the user's id.
std::string instanceKey(const std::string& executableName);

}  // namespace zova
