/*
 * Moves the process's standard input and output to descriptors of their own, and on Linux ties its
 * life to its parent's.
 */
#include "platform/standard_channel.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace zova::platform {

bool takeStandardChannel(StandardChannel& channel)
{
    // Copies start at 3, so they never land on 0 or 1, where the dup2 calls below would overwrite
    // them.
    const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || output < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 ||
        ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        for (int fd : {input, output, nothing}) {
            if (fd >= 0) ::close(fd);
        }
        return false;
    }
    ::close(nothing);
    channel.input = input;
    channel.output = output;
    return true;
}

void endWithParent()
{
#ifdef __linux__
    // Taken before the guard is set, since an orphaned process gets a new parent and the second
    // getppid then differs.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the guard was set.
    if (::getppid() != parent) ::_exit(0);
#endif
}

}  // namespace zova::platform
