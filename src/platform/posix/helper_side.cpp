/*
 * Ties the helper's life to the program's and moves bytes over standard input and output.
 * attachHelperToProgram comes first: writeHelperOutput can return false on a closed connection
 * only once SIGPIPE is ignored.
 */
#include "platform/helper_side.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zova::platform {

bool attachHelperToProgram()
{
    // Ends with the program, however the program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A program that ended before the prctl call triggers no signal; process 1 as parent shows
    // that case.
    if (getppid() == 1) return false;
    signal(SIGPIPE, SIG_IGN);
    return true;
}

long readHelperInput(char* buffer, std::size_t size)
{
    while (true) {
        const ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? -1 : static_cast<long>(got);
    }
}

bool writeHelperOutput(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Ends at once, without running destructors or exit handlers.
void endHelper(int status) { std::_Exit(status); }

}  // namespace zova::platform
