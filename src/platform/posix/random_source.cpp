/*
 * Fills a buffer by looping over getrandom; if that call fails for a reason other than an
 * interruption, /dev/urandom supplies only the bytes still missing, and those already obtained are
 * kept.
 */
#include "platform/random_source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace zova::platform {

namespace {

bool fromDevice(unsigned char* out, std::size_t size)
{
    const int descriptor = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    std::size_t done = 0;
    // A read may return fewer bytes than asked: with 100 wanted and 60 got, the next one asks for
    // 40 at offset 60. End of file or an error leaves done short.
    while (done < size) {
        const ssize_t got = ::read(descriptor, out + done, size - done);
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(descriptor);
    return done == size;
}

}  // namespace

bool systemRandomBytes(void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::getrandom(bytes + done, size - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // A kernel without the call (ENOSYS) or a filter that forbids it: the device.
        return fromDevice(bytes + done, size - done);
    }
    return true;
}

}  // namespace zova::platform
