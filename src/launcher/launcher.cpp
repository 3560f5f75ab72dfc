#include "launcher/launcher.h"

#include "launcher/archive.h"
#include "launcher/program_block.h"
#include "platform/launcher_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zova::launcher {

namespace {

ProgramBlock programBlock = {{kProgramBlockMagic, kProgramBlockVersion}, 0, nullptr};

// The buffers of unpacking (megabytes) come straight from the system and go back to it.
// Taken from the heap on unpacking's own thread, they would stay in that thread's heap,
// which keeps what is released to it, for the whole life of the program.
const BufferMemory systemPages{platform::takePages, platform::givePages};

int fail(Status status)
{
    platform::showError(statusMessage(status));
    return 1;
}

// The kernel library cannot run from a folder whose file system forbids running programs;
// the user learns where that folder was and what it needs.
int failNoPrograms(const std::string& folderPath)
{
    // Short lines: not every dialog tool wraps the text.
    const std::string message = std::string(statusMessage(Status::LoadKernelFailed)) +
                                "\n\nThe runtime files were unpacked into\n" + folderPath +
                                "\non a file system that does not allow running programs.\n"
                                "That folder must allow running programs: set TMPDIR to such a folder\n"
                                "and start the program again.";
    platform::showError(message.c_str());
    return 1;
}

struct OpenFile {
    platform::FileHandle handle = platform::kNoFile;
    ~OpenFile() { platform::closeFile(handle); }
};

// Compares each entry, as the walk meets it, with the file of its name that an earlier
// start unpacked, byte for byte. An entry whose file holds exactly its content, and may be
// used as it is, is not written again: nothing of that file changes.
class UnpackedFiles : public EntryObserver {
public:
    explicit UnpackedFiles(platform::FileHandle folder) : folder_(folder), onDisk_(systemPages) {}
    UnpackedFiles(const UnpackedFiles&) = delete;
    UnpackedFiles& operator=(const UnpackedFiles&) = delete;
    ~UnpackedFiles() override { platform::closeFile(file_); }

    void begin(const std::string& name, std::size_t size) override
    {
        drop();
        file_ = platform::openUnpackedFile(folder_, name, size);
        size_ = size;
        compared_ = 0;
        used_ = filled_ = 0;
        // The file is read ahead in large pieces: a read costs more than its bytes.
        if (file_ != platform::kNoFile && size > 0 && onDisk_.size() == 0) {
            if (onDisk_.reserve(kReadAhead))
                onDisk_.setSize(kReadAhead);
            else
                drop();
        }
    }
    void content(const std::uint8_t* bytes, std::size_t n) override
    {
        while (file_ != platform::kNoFile && n > 0) {
            if (used_ == filled_) {
                filled_ = std::size_t(std::min<std::uint64_t>(onDisk_.size(), size_ - compared_));
                used_ = 0;
                if (filled_ == 0 || !platform::readAt(file_, compared_, onDisk_.data(), filled_)) {
                    drop();
                    break;
                }
            }
            const std::size_t piece = std::min(n, filled_ - used_);
            if (std::memcmp(onDisk_.data() + used_, bytes, piece) != 0) {
                drop();
                break;
            }
            compared_ += piece;
            used_ += piece;
            bytes += piece;
            n -= piece;
        }
    }
    void end() override
    {
        same_.push_back(file_ != platform::kNoFile);
        drop();
    }

    // For each entry walked, whether its file is already right.
    std::vector<bool>& same() { return same_; }

private:
    static constexpr std::size_t kReadAhead = 1 << 20;

    void drop()
    {
        platform::closeFile(file_);
        file_ = platform::kNoFile;
    }

    platform::FileHandle folder_;
    platform::FileHandle file_ = platform::kNoFile;  // the entry's file while it matches so far
    std::uint64_t size_ = 0;
    std::uint64_t compared_ = 0;  // bytes of it found right
    Buffer onDisk_;               // read ahead: filled_ bytes, of which used_ are compared
    std::size_t filled_ = 0;
    std::size_t used_ = 0;
    std::vector<bool> same_;
};

// Writes the entries of a payload that has been walked into their files as the payload
// passes by again, a run at a time, all but those whose file is already right. A file that
// cannot be replaced is skipped: the copy already there is used.
class EntryFiles {
public:
    EntryFiles(platform::FileHandle folder, const std::vector<Entry>& entries, const std::vector<bool>& same)
        : folder_(folder), entries_(entries), same_(same)
    {}
    EntryFiles(const EntryFiles&) = delete;
    EntryFiles& operator=(const EntryFiles&) = delete;
    // A file cut short (the second pass failed) is dropped.
    ~EntryFiles() { platform::abandonNewFile(folder_, file_); }

    void take(const std::uint8_t* bytes, std::size_t n)
    {
        const std::size_t runStart = position_;
        position_ += n;
        while (next_ < entries_.size()) {
            const Entry& entry = entries_[next_];
            const std::size_t end = entry.offset + entry.size;
            if (!open_) {
                // The entry's content has not started yet (an empty one may end right here).
                if (entry.offset > position_ || (entry.offset == position_ && entry.size > 0))
                    return;
                open_ = true;
                writing_ = !same_[next_] && platform::beginNewFile(folder_, file_);
            }
            const std::size_t from = std::max(runStart, entry.offset);
            const std::size_t to = std::min(position_, end);
            if (writing_ && to > from && !platform::appendToNewFile(file_, bytes + (from - runStart), to - from)) {
                platform::abandonNewFile(folder_, file_);
                writing_ = false;
            }
            if (end > position_)
                return;  // goes on in the next run
            if (writing_)
                platform::replaceWithNewFile(folder_, file_, entry.name);
            open_ = writing_ = false;
            ++next_;
        }
    }

private:
    platform::FileHandle folder_;
    const std::vector<Entry>& entries_;
    const std::vector<bool>& same_;
    std::size_t next_ = 0;      // the entry being written or next to be
    std::size_t position_ = 0;  // in the payload
    bool open_ = false;
    bool writing_ = false;
    platform::NewFile file_;
};

// Entries whose names come more than once (in any letter case: on Windows they name one
// file) are all written, in order, so that the last one ends up in the file as before.
void writeRepeatedNames(const std::vector<Entry>& entries, std::vector<bool>& same)
{
    std::vector<std::pair<std::string, std::size_t>> names;
    names.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string lower = entries[i].name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        names.emplace_back(std::move(lower), i);
    }
    std::sort(names.begin(), names.end());
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i].first == names[i - 1].first)
            same[names[i].second] = same[names[i - 1].second] = false;
}

// What unpacking gives the kernel load.
struct Unpacking {
    Status status = Status::Ok;
    platform::ExtractionFolder folder;  // its path; the handle is not kept
    std::string kernelName;             // "" when no entry is the kernel library
};

// From reading the archive's beginning to writing its files, in the order of the checks.
void unpack(platform::FileHandle own, std::uint64_t fileSize, std::uint32_t length, Unpacking& out)
{
    // The archive is read a piece at a time as it is inflated, never held whole: first
    // its beginning, which holds everything before the zlib stream.
    const std::uint64_t archiveStart = fileSize - kTrailerSize - length;
    const ArchiveReader readArchive = [own, archiveStart](std::size_t at, std::uint8_t* into, std::size_t n) {
        return platform::readAt(own, archiveStart + at, into, n);
    };
    std::uint8_t head[kArchiveHeadSize];
    const std::size_t headLength = std::min(std::size_t(length), sizeof head);
    if (!readArchive(0, head, headLength)) {
        out.status = Status::ReadArchiveFailed;
        return;
    }
    if ((out.status = checkArchiveMagic(head, length)) != Status::Ok)
        return;
    const std::uint8_t key[4] = {head[8], head[9], head[10], head[11]};

    // Where the extraction folder goes.
    const std::vector<std::string> tempDirs = platform::temporaryDirectories();
    if (tempDirs.empty()) {
        out.status = Status::NoTempDirectory;
        return;
    }

    // Unscramble the beginning, then make (or take) the private extraction folder.
    unscramble(head, headLength);
    std::string name;
    std::size_t storedLength = 0;
    if ((out.status = folderName(head, headLength, name, storedLength)) != Status::Ok)
        return;
    if (!platform::openPrivateFolder(tempDirs, name, out.folder)) {
        out.status = Status::NoTempDirectory;
        return;
    }
    OpenFile folder;  // closed once the files are written
    folder.handle = out.folder.handle;
    out.folder.handle = platform::kNoFile;
    platform::removeStalePartialFiles(folder.handle);

    // Inner header. The payload passes through in pieces and is never held whole; U bytes
    // are still reserved first, as the format has always been read, so that an archive
    // stating a payload too large for memory is refused before anything is written.
    std::size_t streamOffset = 0;
    std::uint32_t unpacked = 0;
    if ((out.status = readInnerHeader(readArchive, length, key, storedLength, streamOffset, unpacked)) != Status::Ok)
        return;
    {
        Buffer room(systemPages);
        if (!room.reserve(unpacked)) {
            out.status = Status::OutOfMemory;
            return;
        }
    }

    // Check every entry against the files there, then write those that differ: the stream
    // is inflated twice, first for the walk over the entries, then into the files (when any
    // is to be written). Inflating again costs less than holding the payload.
    UnpackedFiles unpackedFiles(folder.handle);
    EntryWalker walker(&unpackedFiles);
    std::size_t produced = 0;
    out.status = inflateStream(
        readArchive, length, key, streamOffset, unpacked,
        [&walker](const std::uint8_t* bytes, std::size_t n) { walker.feed(bytes, n); }, produced, &systemPages);
    if (out.status != Status::Ok || (out.status = walker.finish()) != Status::Ok)
        return;
    std::vector<bool>& same = unpackedFiles.same();
    writeRepeatedNames(walker.entries(), same);
    if (std::find(same.begin(), same.end(), false) != same.end()) {
        EntryFiles files(folder.handle, walker.entries(), same);
        out.status = inflateStream(
            readArchive, length, key, streamOffset, unpacked,
            [&files](const std::uint8_t* bytes, std::size_t n) { files.take(bytes, n); }, produced, &systemPages);
    }
    if (out.status == Status::Ok && walker.kernelIndex() >= 0)
        out.kernelName = walker.entries()[std::size_t(walker.kernelIndex())].name;
}

// Loads the libraries the kernel library is known to need (names separated by ':'), so
// that loading the kernel library finds them in place. Any that fails to load is left to
// the kernel library's own load, which reports it.
void loadKernelLibraries(const char* names)
{
    for (const char* at = names; at && *at;) {
        const char* end = at;
        while (*end && *end != ':')
            ++end;
        if (end > at)
            platform::loadLibrary(std::string(at, end));
        at = *end ? end + 1 : end;
    }
}

}  // namespace

int runLauncher(const std::string& ownPath, int argc, char** argv, const char* kernelLibraries)
{
    // The program's own file, shared for reading.
    OpenFile own;
    if (ownPath.empty() || (own.handle = platform::openForReading(ownPath)) == platform::kNoFile)
        return fail(Status::CantOpenFile);

    // The trailer at the file's end gives the archive's length.
    std::uint64_t size = 0;
    if (!platform::fileSize(own.handle, size))
        return fail(Status::ReadTrailerFailed);
    if (size < kTrailerSize || size - kTrailerSize < kMinTrailerPosition)
        return fail(Status::InvalidData);
    std::uint8_t trailer[kTrailerSize];
    if (!platform::readAt(own.handle, size - kTrailerSize, trailer, kTrailerSize))
        return fail(Status::ReadTrailerFailed);
    std::uint32_t length = 0;
    if (Status status = checkTrailer(size, trailer, length); status != Status::Ok)
        return fail(status);

    // Unpacking is file work and the libraries' loading is mapping and relocating: on a
    // thread of its own, the one costs no time beside the other. The libraries load on this
    // thread, the one that runs the program.
    Unpacking unpacking;
    const platform::FileHandle file = own.handle;
    platform::shareOneHeap();
    platform::runBeside([&] { unpack(file, size, length, unpacking); },
                        [kernelLibraries] { loadKernelLibraries(kernelLibraries); });
    platform::closeFile(own.handle);
    own.handle = platform::kNoFile;
    if (unpacking.status != Status::Ok)
        return fail(unpacking.status);

    // Kernel library and its entry routine.
    if (unpacking.kernelName.empty())
        return fail(Status::NoKernel);
    const platform::ExtractionFolder& extraction = unpacking.folder;
    void* library = platform::loadLibrary(extraction.path + unpacking.kernelName);
    if (!library)
        return extraction.allowsPrograms ? fail(Status::LoadKernelFailed) : failNoPrograms(extraction.path);
    auto getNewSock = reinterpret_cast<ZovaGetNewSock>(platform::findSymbol(library, "GetNewSock"));
    if (!getNewSock)
        return fail(Status::KernelInvalid);
    const std::uintptr_t address = getNewSock(kInterfaceRequest);
    if (address == 0)
        return fail(Status::KernelInterfaceInvalid);

    // Hand over; the library stays loaded for the life of the process.
    programBlock.argc = argc;
    programBlock.argv = argv;
    reinterpret_cast<ZovaEntryRoutine>(address)(&programBlock);
    return 0;
}

}  // namespace zova::launcher
