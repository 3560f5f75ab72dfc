/*
 * Decides from the user and two environment variables whether the browser would refuse to start;
 * the overload without parameters passes this process's own values to the one that decides.
 */
#include "preview/browser_sandbox.h"

#include "platform/processes.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace zova {

bool sandboxBlocksBrowser(bool runningAsRoot, const char* disableSandboxVariable, const char* chromiumFlagsVariable)
{
    if (!runningAsRoot) return false;
    // The engine only asks whether this variable is set, whatever its value.
    if (disableSandboxVariable != nullptr) return false;
    if (chromiumFlagsVariable != nullptr) {
        std::istringstream flags{std::string(chromiumFlagsVariable)};
        std::string flag;
        // Splitting at whitespace compares whole words, so "--no-sandbox=1" does not count and the
        // answer stays true.
        while (flags >> flag) {
            if (flag == "--no-sandbox") return false;
        }
    }
    return true;
}

bool sandboxBlocksBrowser()
{
    return sandboxBlocksBrowser(platform::runningAsRoot(), std::getenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

}  // namespace zova
