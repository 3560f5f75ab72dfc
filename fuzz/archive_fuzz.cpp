// Feeds arbitrary bytes to the archive reader as a whole executable file (trailer,
// unscrambling, inflation, entry walk), and the same bytes to the entry walk as a payload.
// Whatever the reader accepts must describe entries that lie inside the payload.
#include "launcher/archive.h"

#include <cstdint>
#include <cstdlib>

using namespace zova::launcher;

namespace {

void checkEntries(const std::vector<Entry>& entries, int kernelIndex, std::size_t payloadSize)
{
    std::size_t end = 0;
    for (const Entry& e : entries) {
        if (e.offset < end || e.offset > payloadSize || e.size > payloadSize - e.offset || !isPlainName(e.name))
            std::abort();
        end = e.offset + e.size;
    }
    if (end != payloadSize)
        std::abort();
    if (kernelIndex >= 0 && (std::size_t(kernelIndex) >= entries.size() ||
                             !isKernelName(entries[std::size_t(kernelIndex)].name)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Unpacked out;
    const Status status = readImage(data, size, out, std::size_t(16) << 20);
    if (status == Status::Ok || status == Status::NoKernel) {
        checkEntries(out.entries, out.kernelIndex, out.payload.size());
        if (!isPlainName(out.folder) || (status == Status::Ok) != (out.kernelIndex >= 0))
            std::abort();
    }

    std::vector<Entry> entries;
    int kernel = -1;
    if (walkEntries(data, size, entries, kernel) == Status::Ok)
        checkEntries(entries, kernel, size);
    return 0;
}
