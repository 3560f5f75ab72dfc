/*
 * Finds the copy of the program that this process must give way to. Processes under the same name
 * are ordered by start time, then by process id, and the first of those ahead of this one is the
 * answer. The scan reads the system through ProcessPlatform and can run on its own thread.
 */
#include "shell/single_instance.h"

#include "text/ascii.h"

#include <system_error>

namespace zova {
namespace {

class SystemProcesses : public ProcessPlatform {
public:
    std::vector<ProcessEntry> userProcesses(const std::string& executableName) const override
    {
        return platform::userProcesses(executableName);
    }
    ProcessEntry ownProcess() const override { return platform::ownProcess(); }
};

}  // namespace

const ProcessPlatform& processPlatform()
{
    static const SystemProcesses processes;
    return processes;
}

bool sameExecutableName(const std::string& a, const std::string& b)
{
    // Two empty names do not match, so processes of unknown name are not taken for copies.
    return !a.empty() && lowerAscii(a) == lowerAscii(b);
}

std::optional<ProcessEntry> earlierInstance(const ProcessEntry& self, const std::vector<ProcessEntry>& processes)
{
    std::optional<ProcessEntry> earliest;
    for (const ProcessEntry& other : processes) {
        if (other.pid == self.pid || !sameExecutableName(other.executableName, self.executableName)) continue;
        // With this process at tick 500 and id 40, one at 500 with id 39 is earlier, one at 500
        // with id 41 is not.
        const bool earlier =
            other.startTicks < self.startTicks || (other.startTicks == self.startTicks && other.pid < self.pid);
        if (!earlier) continue;
        // The same order picks the minimum, so the list may come unsorted.
        if (!earliest || other.startTicks < earliest->startTicks ||
            (other.startTicks == earliest->startTicks && other.pid < earliest->pid)) {
            earliest = other;
        }
    }
    return earliest;
}

std::optional<ProcessEntry> earlierInstance(const ProcessPlatform& platform)
{
    const ProcessEntry self = platform.ownProcess();
    if (self.executableName.empty()) return std::nullopt;
    return earlierInstance(self, platform.userProcesses(self.executableName));
}

std::future<std::optional<ProcessEntry>> earlierInstanceBeside(const ProcessPlatform& platform)
{
    const auto scan = [&platform] { return earlierInstance(platform); };
    try {
        return std::async(std::launch::async, scan);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, scan);
    }
}

std::string instanceKey(const std::string& executableName)
{
    // Lower-cased to agree with sameExecutableName: copies that differ only in letter case share
    // one key.
    return "zova-instance-" + platform::currentUserId() + "-" + lowerAscii(executableName);
}

}  // namespace zova
