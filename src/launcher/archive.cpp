#include "launcher/archive.h"

#include "text/ascii.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zova::launcher {

const char* statusMessage(Status status)
{
    switch (status) {
    case Status::Ok: return "";
    case Status::CantOpenFile: return "Can't open file!";
    case Status::ReadTrailerFailed: return "Failed to read data from the file!";
    case Status::InvalidData: return "Invalid data in the file!";
    case Status::ReadArchiveFailed: return "Failed to read file or invalid data in file!";
    case Status::NoTempDirectory: return "Can't retrieve the temporary directory!";
    case Status::OutOfMemory: return "Insufficient memory!";
    case Status::DecompressFailed: return "Failed to decompress data!";
    case Status::NoKernel: return "Not found the kernel library!";
    case Status::LoadKernelFailed: return "Failed to load kernel library!";
    case Status::KernelInvalid: return "The kernel library is invalid!";
    case Status::KernelInterfaceInvalid: return "The interface of kernel library is invalid!";
    }
    return "";
}

std::uint32_t readLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void writeLE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

Buffer::Buffer(Buffer&& other) noexcept
    : memory_(other.memory_),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      reserved_(std::exchange(other.reserved_, 0))
{}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        release();
        memory_ = other.memory_;
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        reserved_ = std::exchange(other.reserved_, 0);
    }
    return *this;
}

Buffer::~Buffer() { release(); }

bool Buffer::reserve(std::size_t n)
{
    release();
    const std::size_t reserved = n == 0 ? 1 : n;
    data_ = static_cast<std::uint8_t*>(memory_ ? memory_->take(reserved) : std::malloc(reserved));
    if (!data_)
        return false;
    size_ = n;
    reserved_ = reserved;
    return true;
}

void Buffer::release()
{
    if (memory_ && data_)
        memory_->give(data_, reserved_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    reserved_ = 0;
}

Status checkTrailer(std::uint64_t fileSize, const std::uint8_t trailer[kTrailerSize], std::uint32_t& archiveLength)
{
    if (fileSize < kTrailerSize || fileSize - kTrailerSize < kMinTrailerPosition)
        return Status::InvalidData;
    const std::uint64_t position = fileSize - kTrailerSize;
    const auto length = static_cast<std::int32_t>(readLE32(trailer));
    if (readLE32(trailer + 4) != kTrailerMagic || length < 4 || std::uint64_t(length) >= position)
        return Status::InvalidData;
    archiveLength = static_cast<std::uint32_t>(length);
    return Status::Ok;
}

Status checkArchiveMagic(const std::uint8_t* archive, std::size_t length)
{
    if (length < 4 || readLE32(archive) != kArchiveMagic)
        return Status::ReadArchiveFailed;
    return Status::Ok;
}

// XOR undoes itself, so the same call scrambles and unscrambles. `at` is the archive offset of the
// first byte, at least kArchiveHeaderSize, which lets a piece be handled alone: at 12 the pattern
// starts with key[1], at 14 with key[3].
void unscrambleAt(std::uint8_t* bytes, std::size_t n, std::size_t at, const std::uint8_t key[4])
{
    // Byte k of the region (k = at - 12 + i) takes key byte (k + 1) mod 4: a pattern that
    // repeats every four bytes, applied eight bytes at a time.
    const std::size_t first = at - kArchiveHeaderSize + 1;
    std::uint8_t pattern[8];
    for (std::size_t j = 0; j < 8; ++j)
        pattern[j] = key[(first + j) & 3];
    std::uint64_t word = 0;
    std::memcpy(&word, pattern, 8);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t chunk;
        // memcpy, because bytes + i need not be aligned for a 64-bit access. The pattern word is
        // loaded the same way, so the host's byte order cancels out.
        std::memcpy(&chunk, bytes + i, 8);
        chunk ^= word;
        std::memcpy(bytes + i, &chunk, 8);
    }
    for (; i < n; ++i)
        bytes[i] ^= pattern[i & 7];
}

void unscramble(std::uint8_t* archive, std::size_t length)
{
    if (length <= kArchiveHeaderSize)
        return;
    const std::uint8_t key[4] = {archive[8], archive[9], archive[10], archive[11]};
    unscrambleAt(archive + kArchiveHeaderSize, length - kArchiveHeaderSize, kArchiveHeaderSize, key);
}

bool isPlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the NUL in the set; from the bare literal the string would end
    // before it. Without separators a name stays a single path component.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

Status folderName(const std::uint8_t* archive, std::size_t length, std::string& name, std::size_t& storedLength)
{
    if (length <= kArchiveHeaderSize)
        return Status::InvalidData;
    const auto* start = archive + kArchiveHeaderSize;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, length - kArchiveHeaderSize));
    if (!nul)
        return Status::InvalidData;
    storedLength = std::size_t(nul - start);
    if (storedLength == 0) {
        char text[16];
        std::snprintf(text, sizeof text, "R_N%X", unsigned(readLE32(archive + 4)));
        name = text;
        return Status::Ok;
    }
    name.assign(reinterpret_cast<const char*>(start), storedLength);
    return isPlainName(name) ? Status::Ok : Status::InvalidData;
}

Status readInnerHeader(const ArchiveReader& read, std::size_t length, const std::uint8_t key[4],
                       std::size_t storedNameLength, std::size_t& streamOffset, std::uint32_t& unpackedSize)
{
    // Header (12), name and NUL (n + 1), inner magic and U (8); the stream may be empty
    // here (with no name that is L - 20 > 0) and then fails to inflate.
    const std::size_t innerOffset = kArchiveHeaderSize + storedNameLength + 1;
    // With a stored name of 3 bytes the inner header is at 12 + 3 + 1 = 16 and the stream at 24.
    if (length < innerOffset + 8)
        return Status::InvalidData;
    std::uint8_t inner[8];
    if (!read(innerOffset, inner, 8))
        return Status::ReadArchiveFailed;
    unscrambleAt(inner, 8, innerOffset, key);
    // Taken as a signed value, 0 and anything from 2^31 up are refused, so the size is 1 to
    // 2147483647.
    if (readLE32(inner) != kInnerMagic || static_cast<std::int32_t>(readLE32(inner + 4)) <= 0)
        return Status::InvalidData;
    streamOffset = innerOffset + 8;
    unpackedSize = readLE32(inner + 4);
    return Status::Ok;
}

Status inflateStream(const ArchiveReader& read, std::size_t length, const std::uint8_t key[4], std::size_t streamOffset,
                     std::size_t limit, const PayloadTaker& take, std::size_t& produced, const BufferMemory* memory)
{
    produced = 0;
    // Pieces of the stream, unscrambled as they are read, and runs of the payload. The
    // pieces are large: each read costs more than its bytes (several times more under an
    // emulator).
    constexpr std::size_t kPieceSize = 1 << 20;
    Buffer pieceBuffer = memory ? Buffer(*memory) : Buffer();
    if (!pieceBuffer.reserve(kPieceSize))
        return Status::OutOfMemory;
    std::uint8_t* const piece = pieceBuffer.data();
    std::uint8_t run[64 * 1024];
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Status::OutOfMemory;
    std::size_t at = streamOffset;
    Status status = Status::Ok;
    int rc = Z_OK;
    while (rc == Z_OK && status == Status::Ok && at < length) {
        const std::size_t n = std::min(kPieceSize, length - at);
        if (!read(at, piece, n)) {
            status = Status::ReadArchiveFailed;
            break;
        }
        unscrambleAt(piece, n, at, key);
        at += n;
        stream.next_in = piece;
        stream.avail_in = uInt(n);
        // Until this piece is used up: a full run is handed on and inflation goes on.
        do {
            stream.next_out = run;
            stream.avail_out = uInt(sizeof run);
            rc = inflate(&stream, Z_NO_FLUSH);
            const std::size_t got = sizeof run - stream.avail_out;
            if (got > limit - produced) {
                status = Status::DecompressFailed;  // more than the stated size
                break;
            }
            produced += got;
            if (got > 0)
                take(run, got);
        } while (rc == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
        // No progress for want of input: the next piece goes on.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            rc = Z_OK;
    }
    inflateEnd(&stream);
    // Anything but a complete stream: broken, cut short, or holding more than the limit.
    if (status == Status::Ok && rc != Z_STREAM_END)
        status = Status::DecompressFailed;
    return status;
}

Status inflatePayload(const ArchiveReader& read, std::size_t length, const std::uint8_t key[4],
                      std::size_t storedNameLength, Buffer& payload, std::size_t maxUnpacked)
{
    std::size_t streamOffset = 0;
    std::uint32_t unpacked = 0;
    if (Status status = readInnerHeader(read, length, key, storedNameLength, streamOffset, unpacked);
        status != Status::Ok)
        return status;
    if (std::size_t(unpacked) > maxUnpacked || !payload.reserve(std::size_t(unpacked)))
        return Status::OutOfMemory;
    std::uint8_t* out = payload.data();
    std::size_t produced = 0;
    const Status status = inflateStream(
        read, length, key, streamOffset, unpacked,
        [&out](const std::uint8_t* bytes, std::size_t n) {
            std::memcpy(out, bytes, n);
            out += n;
        },
        produced);
    if (status != Status::Ok) {
        payload.release();
        return status;
    }
    // The stream may end short of the stated size: buildArchive states 1 for an empty payload,
    // which inflates to 0 bytes.
    payload.setSize(produced);
    return Status::Ok;
}

bool isKernelName(const std::string& name)
{
    if (name.size() != 9)
        return false;
    const std::string lower = lowerAscii(name);
    return lower == "krnln.fnr" || lower == "krnln.fne";
}

void EntryWalker::feed(const std::uint8_t* bytes, std::size_t n)
{
    while (n > 0 && !invalid_) {
        std::size_t used = 0;
        switch (part_) {
        case Part::Name: {
            const auto* nul = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, n));
            used = nul ? std::size_t(nul - bytes) : n;
            // Longer than any plain name: no need to keep it.
            if (name_.size() + used > kMaxNameLength) {
                invalid_ = true;
                return;
            }
            name_.append(reinterpret_cast<const char*>(bytes), used);
            if (nul) {
                ++used;
                if (!isPlainName(name_)) {
                    invalid_ = true;
                    return;
                }
                part_ = Part::Size;
                sizeBytesRead_ = 0;
            }
            break;
        }
        case Part::Size:
            used = std::min(n, sizeof sizeBytes_ - sizeBytesRead_);
            std::memcpy(sizeBytes_ + sizeBytesRead_, bytes, used);
            sizeBytesRead_ += used;
            break;
        case Part::Content:
            used = std::min(n, contentLeft_);
            contentLeft_ -= used;
            if (observer_ && used > 0)
                observer_->content(bytes, used);
            break;
        }
        bytes += used;
        n -= used;
        position_ += used;
        if (part_ == Part::Size && sizeBytesRead_ == sizeof sizeBytes_) {
            entry_.name = std::move(name_);
            name_.clear();
            entry_.offset = position_;
            entry_.size = readLE32(sizeBytes_);
            contentLeft_ = entry_.size;
            part_ = Part::Content;
            if (observer_)
                observer_->begin(entry_.name, entry_.size);
        }
        if (part_ == Part::Content && contentLeft_ == 0)
            endEntry();
    }
}

void EntryWalker::endEntry()
{
    if (observer_)
        observer_->end();
    if (isKernelName(entry_.name))
        kernelIndex_ = int(entries_.size());
    entries_.push_back(std::move(entry_));
    entry_ = Entry();
    part_ = Part::Name;
}

Status EntryWalker::finish() const
{
    // Anything but the end of an entry: a name without its NUL, a size cut short, or
    // content that runs past the payload's end.
    return invalid_ || part_ != Part::Name || !name_.empty() ? Status::InvalidData : Status::Ok;
}

Status walkEntries(const std::uint8_t* payload, std::size_t length, std::vector<Entry>& entries, int& kernelIndex)
{
    EntryWalker walker;
    walker.feed(payload, length);
    const Status status = walker.finish();
    entries = status == Status::Ok ? walker.entries() : std::vector<Entry>();
    kernelIndex = status == Status::Ok ? walker.kernelIndex() : -1;
    return status;
}

Status readImage(const std::uint8_t* file, std::size_t size, Unpacked& out, std::size_t maxUnpacked)
{
    if (size < kTrailerSize)
        return Status::InvalidData;
    std::uint32_t length = 0;
    Status status = checkTrailer(size, file + size - kTrailerSize, length);
    if (status != Status::Ok)
        return status;

    const std::uint8_t* archive = file + size - kTrailerSize - length;
    if ((status = checkArchiveMagic(archive, length)) != Status::Ok)
        return status;

    // The file is const, so only a copy of the head is unscrambled. The folder name and its NUL
    // must lie within kArchiveHeadSize bytes.
    std::uint8_t head[kArchiveHeadSize];
    const std::size_t headLength = std::min(std::size_t(length), sizeof head);
    std::memcpy(head, archive, headLength);
    unscramble(head, headLength);
    std::size_t storedLength = 0;
    if ((status = folderName(head, headLength, out.folder, storedLength)) != Status::Ok)
        return status;
    const ArchiveReader read = [archive](std::size_t at, std::uint8_t* into, std::size_t n) {
        std::memcpy(into, archive + at, n);
        return true;
    };
    if ((status = inflatePayload(read, length, archive + 8, storedLength, out.payload, maxUnpacked)) != Status::Ok)
        return status;

    if ((status = walkEntries(out.payload.data(), out.payload.size(), out.entries, out.kernelIndex)) != Status::Ok)
        return status;
    // Without a kernel `out` is still filled in whole; only the status and the negative index
    // tell.
    return out.kernelIndex < 0 ? Status::NoKernel : Status::Ok;
}

// An entry is name, NUL, 4-byte size and content, the order EntryWalker reads. A failed
// compression gives an empty vector.
std::vector<std::uint8_t> buildArchive(const std::vector<PackInput>& files, const PackOptions& options)
{
    std::vector<std::uint8_t> payload;
    for (const PackInput& file : files) {
        payload.insert(payload.end(), file.name.begin(), file.name.end());
        payload.push_back(0);
        std::uint8_t size[4];
        writeLE32(size, std::uint32_t(file.content.size()));
        payload.insert(payload.end(), size, size + 4);
        payload.insert(payload.end(), file.content.begin(), file.content.end());
    }

    uLongf streamLength = compressBound(uLong(payload.size()));
    std::vector<std::uint8_t> stream(streamLength);
    if (compress2(stream.data(), &streamLength, payload.data(), uLong(payload.size()), options.level) != Z_OK)
        return {};
    stream.resize(streamLength);

    std::vector<std::uint8_t> out(kArchiveHeaderSize);
    writeLE32(out.data(), kArchiveMagic);
    writeLE32(out.data() + 4, options.folderNumber);
    std::memcpy(out.data() + 8, options.key, 4);
    out.insert(out.end(), options.folderName.begin(), options.folderName.end());
    out.push_back(0);
    std::uint8_t inner[8];
    writeLE32(inner, kInnerMagic);
    // An empty payload still states a size above 0, as the reader requires.
    writeLE32(inner + 4, std::uint32_t(payload.empty() ? 1 : payload.size()));
    out.insert(out.end(), inner, inner + 8);
    out.insert(out.end(), stream.begin(), stream.end());
    // Needs the key in place and everything after the header appended. The trailer is added later
    // because it stays plain and its length counts the archive alone.
    unscramble(out.data(), out.size());

    std::uint8_t trailer[kTrailerSize];
    writeLE32(trailer, std::uint32_t(out.size()));
    writeLE32(trailer + 4, kTrailerMagic);
    out.insert(out.end(), trailer, trailer + kTrailerSize);
    return out;
}

}  // namespace zova::launcher
