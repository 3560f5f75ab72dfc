// The runtime archive appended to the executable.
//
// File layout (all integers unsigned 32-bit little-endian):
//   [executable image][archive: L bytes][L][trailer magic 0x829AB7A5]
// Archive layout:
//   0  archive magic 0x829AB7A5
//   4  folder number (names the extraction folder "R_N%X" when no name is stored)
//   8  scrambling key, four bytes
//   12 scrambled region: folder name + NUL, inner magic 0x033E0F0D, unpacked size U,
//      then a zlib stream whose output is the payload.
// Payload: entries back to back up to its end, each: name + NUL, size S, S content bytes.
//
// Nothing here touches a file: the launcher hands over a reader of its own file's bytes,
// the fuzz target feeds arbitrary buffers, and the packing tool uses the writer half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zova::launcher {

inline constexpr std::uint32_t kTrailerMagic = 0x829AB7A5u;
inline constexpr std::uint32_t kArchiveMagic = 0x829AB7A5u;
inline constexpr std::uint32_t kInnerMagic = 0x033E0F0Du;
// The trailer must start at least this far into the file (so a file has at least 1008 bytes).
inline constexpr std::uint64_t kMinTrailerPosition = 1000;
inline constexpr std::size_t kTrailerSize = 8;
inline constexpr std::size_t kArchiveHeaderSize = 12;
inline constexpr std::size_t kMaxNameLength = 255;
// The archive's beginning, which holds everything before the zlib stream: the header, the
// longest folder name a valid archive can store with its NUL, and the inner header.
inline constexpr std::size_t kArchiveHeadSize = kArchiveHeaderSize + kMaxNameLength + 1 + 8;

// Every way start-up can end. The launcher shows statusMessage() for each failure.
enum class Status {
    Ok,
    CantOpenFile,
    ReadTrailerFailed,
    InvalidData,
    ReadArchiveFailed,
    NoTempDirectory,
    OutOfMemory,
    DecompressFailed,
    NoKernel,
    LoadKernelFailed,
    KernelInvalid,
    KernelInterfaceInvalid,
};

// The exact message of a failure ("" for Ok).
const char* statusMessage(Status status);

std::uint32_t readLE32(const std::uint8_t* p);
void writeLE32(std::uint8_t* p, std::uint32_t v);

// Where a Buffer's memory comes from, when not from the C heap: `take` gives n bytes
// (nullptr when they are not available), `give` takes back what it gave.
struct BufferMemory {
    void* (*take)(std::size_t n);
    void (*give)(void* memory, std::size_t n);
};

// A byte buffer: reserving may fail without touching the memory, which a std::vector would
// zero-fill. Its memory comes from the C heap (malloc), or from `memory` when it is made
// with one (which must outlive it).
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(const BufferMemory& memory) : memory_(&memory) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer();

    // Reserves n bytes (n > 0); false when the memory is not available.
    bool reserve(std::size_t n);
    void release();
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    // Bytes in use (at most the reserved amount).
    std::size_t size() const { return size_; }
    void setSize(std::size_t n) { size_ = n; }

private:
    const BufferMemory* memory_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t reserved_ = 0;
};

// The launcher's first check of its own file: the trailer (the file's last 8 bytes)
// against the file size, giving the archive length L. InvalidData when the file is too
// short, the magic is wrong, or L is not within 4 <= L < fileSize - 8 (L taken as signed).
Status checkTrailer(std::uint64_t fileSize, const std::uint8_t trailer[kTrailerSize], std::uint32_t& archiveLength);

// Once the archive is read: it must start with the archive magic (ReadArchiveFailed
// otherwise).
Status checkArchiveMagic(const std::uint8_t* archive, std::size_t length);

// Combines the region from offset 12 with the key; applying it twice restores it. The
// launcher unscrambles the archive before it reads anything past the magic.
void unscramble(std::uint8_t* archive, std::size_t length);

// The same for n bytes of the region that lie at archive offset `at` (at least 12), with
// the four key bytes from archive offset 8: so the archive can be unscrambled piece by
// piece as it is read.
void unscrambleAt(std::uint8_t* bytes, std::size_t n, std::size_t at, const std::uint8_t key[4]);

// Reads n bytes at archive offset `at`, as stored (scrambled); false on a failed or short
// read.
using ArchiveReader = std::function<bool(std::size_t at, std::uint8_t* into, std::size_t n)>;

// True for a plain file name: 1..255 bytes, not "." or "..", no '/', '\\' or NUL.
bool isPlainName(const std::string& name);

// After unscrambling: the extraction folder's name, the stored one or "R_N%X" of the
// folder number; storedLength receives n. InvalidData when the stored name has no
// terminating NUL inside the archive or is not a plain name.
Status folderName(const std::uint8_t* archive, std::size_t length, std::string& name, std::size_t& storedLength);

// After the folder name: the inner header, giving where the zlib stream starts and the
// payload size U it states. InvalidData unless L - 20 > 0, the inner magic is right and U
// is above 0 (U taken as signed).
Status readInnerHeader(const ArchiveReader& read, std::size_t length, const std::uint8_t key[4],
                       std::size_t storedNameLength, std::size_t& streamOffset, std::uint32_t& unpackedSize);

// Receives the payload as it is inflated, a run of bytes at a time, in order.
using PayloadTaker = std::function<void(const std::uint8_t* bytes, std::size_t n)>;

// Inflates the stream from streamOffset to the archive's end (L bytes), reading the archive
// through `read` a piece at a time and unscrambling it on the way, so that neither the
// archive nor the payload is ever held whole. As with a one-shot inflate into a buffer of
// `limit` bytes, only a complete stream whose Adler-32 matches and whose output fits is
// accepted (DecompressFailed otherwise), and bytes after the stream's end are ignored. A
// piece that cannot be read gives ReadArchiveFailed. `produced` is the payload's length.
// Its buffer of pieces comes from `memory` when one is given, else from the C heap.
Status inflateStream(const ArchiveReader& read, std::size_t length, const std::uint8_t key[4], std::size_t streamOffset,
                     std::size_t limit, const PayloadTaker& take, std::size_t& produced,
                     const BufferMemory* memory = nullptr);

// Both of the above into a buffer of U bytes. U above maxUnpacked is treated like memory
// that is not available. The payload's size() is the number of bytes produced.
Status inflatePayload(const ArchiveReader& read, std::size_t length, const std::uint8_t key[4],
                      std::size_t storedNameLength, Buffer& payload, std::size_t maxUnpacked = SIZE_MAX);

struct Entry {
    std::string name;
    std::size_t offset = 0;  // of the content inside the payload
    std::size_t size = 0;
};

// Told of each entry's content as the walk meets it, in order: begin() once its name and
// size are read, content() for each run of its bytes (none for an empty entry), end() after
// its last byte. An entry that runs past the payload's end is never ended.
class EntryObserver {
public:
    virtual ~EntryObserver() = default;
    virtual void begin(const std::string& name, std::size_t size) = 0;
    virtual void content(const std::uint8_t* bytes, std::size_t n) = 0;
    virtual void end() = 0;
};

// The walk over the payload's entries as the payload comes, in runs of any length: every
// entry must have a plain name and fit inside the payload, and the last one must end
// exactly at the payload's end. The launcher walks the whole payload before it writes
// anything.
class EntryWalker {
public:
    explicit EntryWalker(EntryObserver* observer = nullptr) : observer_(observer) {}
    // The payload's next n bytes.
    void feed(const std::uint8_t* bytes, std::size_t n);
    // After the payload's last byte: Ok, or InvalidData when it was not such a series.
    Status finish() const;
    const std::vector<Entry>& entries() const { return entries_; }
    // The last entry named like the kernel library, or -1.
    int kernelIndex() const { return kernelIndex_; }

private:
    enum class Part { Name, Size, Content };
    void endEntry();

    EntryObserver* observer_;
    Part part_ = Part::Name;
    std::size_t position_ = 0;  // in the payload
    std::string name_;
    std::uint8_t sizeBytes_[4] = {};
    std::size_t sizeBytesRead_ = 0;
    std::size_t contentLeft_ = 0;
    bool invalid_ = false;
    Entry entry_;
    std::vector<Entry> entries_;
    int kernelIndex_ = -1;
};

// The same walk over a payload held whole.
Status walkEntries(const std::uint8_t* payload, std::size_t length, std::vector<Entry>& entries, int& kernelIndex);

// True for "krnln.fnr" and "krnln.fne" in any letter case.
bool isKernelName(const std::string& name);

struct Unpacked {
    std::string folder;
    Buffer payload;
    std::vector<Entry> entries;
    int kernelIndex = -1;
};

// Everything above on a whole file held in memory, in the launcher's order of checks.
// NoKernel when the walk succeeded but no entry is the kernel library.
Status readImage(const std::uint8_t* file, std::size_t size, Unpacked& out, std::size_t maxUnpacked = SIZE_MAX);

// --- Writing (the packing tool and tests) ---

struct PackInput {
    std::string name;
    std::vector<std::uint8_t> content;
};

struct PackOptions {
    std::string folderName;  // stored when not empty
    std::uint32_t folderNumber = 0;
    std::uint8_t key[4] = {0, 0, 0, 0};
    int level = 9;  // zlib compression level
};

// The archive and its trailer, ready to be appended to the launcher. Empty on a zlib failure.
std::vector<std::uint8_t> buildArchive(const std::vector<PackInput>& files, const PackOptions& options);

}  // namespace zova::launcher
