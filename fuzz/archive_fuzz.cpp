// Feeds arbitrary bytes to the archive reader as a whole executable file (trailer,
// unscrambling, inflation, entry walk), and the same bytes to the entry walk as a payload.
// Whatever the reader accepts must describe entries that lie inside the payload, and the
// walk must not depend on how the payload is cut into runs.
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
    if (end != payloadSize) std::abort();
    if (kernelIndex >= 0 &&
        (std::size_t(kernelIndex) >= entries.size() || !isKernelName(entries[std::size_t(kernelIndex)].name)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Unpacked out;
    const Status status = readImage(data, size, out, std::size_t(16) << 20);
    if (status == Status::Ok || status == Status::NoKernel) {
        checkEntries(out.entries, out.kernelIndex, out.payload.size());
        if (!isPlainName(out.folder) || (status == Status::Ok) != (out.kernelIndex >= 0)) std::abort();
    }

    std::vector<Entry> entries;
    int kernel = -1;
    const Status walked = walkEntries(data, size, entries, kernel);
    if (walked == Status::Ok) checkEntries(entries, kernel, size);

    // The same payload in runs of a length the input picks must walk the same way.
    if (size > 0) {
        const std::size_t run = 1 + data[0] % 37;
        EntryWalker walker;
        for (std::size_t at = 0; at < size; at += run)
            walker.feed(data + at, run < size - at ? run : size - at);
        if (walker.finish() != walked) std::abort();
        if (walked == Status::Ok) {
            if (walker.entries().size() != entries.size() || walker.kernelIndex() != kernel) std::abort();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Entry& a = walker.entries()[i];
                if (a.name != entries[i].name || a.offset != entries[i].offset || a.size != entries[i].size)
                    std::abort();
            }
        }
    }
    return 0;
}
