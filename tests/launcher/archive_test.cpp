// The in-memory archive reader and writer.
#include "launcher/archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace zova::launcher;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Puts the archive behind 1000 filler bytes, so a reader has to find it from the end of the file
// and cannot count on offset 0.
Bytes fileWith(const std::vector<PackInput>& files, const PackOptions& options)
{
    Bytes file(1000, 0xCC);  // stands for the launcher's image
    const Bytes archive = buildArchive(files, options);
    file.insert(file.end(), archive.begin(), archive.end());
    return file;
}

TEST(Archive, KeyByteOrder)
{
    // Byte k of the region takes key byte (k + 1) mod 4.
    Bytes archive(12 + 9, 0);
    archive[8] = 0x01;
    archive[9] = 0x02;
    archive[10] = 0x03;
    archive[11] = 0x04;
    unscramble(archive.data(), archive.size());
    EXPECT_EQ(Bytes(archive.begin() + 12, archive.end()), (Bytes{2, 3, 4, 1, 2, 3, 4, 1, 2}));
    // The second pass restores the zeros: scrambling and unscrambling are the same operation, on
    // which OpenArchive::wrap relies.
    unscramble(archive.data(), archive.size());
    EXPECT_EQ(Bytes(archive.begin() + 12, archive.end()), Bytes(9, 0));
}

TEST(Archive, WrittenArchiveReadsBack)
{
    PackOptions options;
    // Used for the folder name when none is given; it appears there as hex digits, "R_NBEEF".
    options.folderNumber = 0xBEEF;
    options.key[0] = 0x11;
    options.key[1] = 0x22;
    options.key[2] = 0x33;
    options.key[3] = 0x44;
    // The list holds an entry without content and two kernel-like names that differ in ending and
    // letter case. The reader must report the one at index 3, not the one at index 1.
    const std::vector<PackInput> files = {
        {"a.txt", bytesOf("alpha")}, {"krnln.FNE", bytesOf("first")}, {"none", {}}, {"krnln.fnr", bytesOf("second")}};
    const Bytes file = fileWith(files, options);

    Unpacked out;
    ASSERT_EQ(readImage(file.data(), file.size(), out), Status::Ok);
    EXPECT_EQ(out.folder, "R_NBEEF");
    ASSERT_EQ(out.entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(out.entries[i].name, files[i].name);
        // Offsets count from the start of the unpacked payload and point at an entry's content,
        // past its name and size.
        EXPECT_EQ(Bytes(out.payload.data() + out.entries[i].offset,
                        out.payload.data() + out.entries[i].offset + out.entries[i].size),
                  files[i].content);
    }
    EXPECT_EQ(out.kernelIndex, 3);

    // A given name wins over the folder number, which is still set here.
    options.folderName = "named";
    Unpacked named;
    const Bytes second = fileWith({{"x", bytesOf("y")}}, options);
    // An archive without a kernel is reported as such, yet the folder name is filled in all the
    // same.
    EXPECT_EQ(readImage(second.data(), second.size(), named), Status::NoKernel);
    EXPECT_EQ(named.folder, "named");
}

TEST(Archive, UnpackedSizeAboveTheLimitIsOutOfMemory)
{
    const Bytes file = fileWith({{"krnln.fnr", Bytes(5000, 1)}}, PackOptions{});
    Unpacked out;
    // The last argument caps the unpacked size. It counts the whole payload, not only the
    // contents: 5000 bytes plus 14 for the name (9), its NUL (1) and the size field (4).
    EXPECT_EQ(readImage(file.data(), file.size(), out, 4999), Status::OutOfMemory);
    Unpacked fits;
    // The limit is inclusive: exactly 5014 bytes still fit.
    EXPECT_EQ(readImage(file.data(), file.size(), fits, 5000 + 14), Status::Ok);
}

// Unscrambling any run of the region on its own gives the same bytes as unscrambling
// the whole archive, whatever the run's offset and length.
TEST(Archive, UnscramblingPieceByPieceMatchesTheWhole)
{
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes archive(12 + 70001);
    for (std::uint8_t& byte : archive)
        byte = std::uint8_t(random());
    Bytes whole = archive;
    unscramble(whole.data(), whole.size());
    // Taken from the archive itself. The final comparison includes the first 12 bytes, which the
    // pieces never touch, so unscrambling the whole must leave them alone as well.
    const std::uint8_t key[4] = {archive[8], archive[9], archive[10], archive[11]};
    // Steps of 1, 3, 7 and 4097 are no multiples of the 4-byte key, so pieces start at every key
    // position; 8 keeps the position the same. The odd region length leaves a short last piece for
    // most steps.
    for (const std::size_t step : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(8), std::size_t(4097)}) {
        Bytes pieces = archive;
        // The offset passed on counts from the start of the archive, not of the region. A piece at
        // 15 is region byte 3 and so starts with key byte (3 + 1) mod 4 = 0.
        for (std::size_t at = 12; at < pieces.size(); at += step)
            unscrambleAt(pieces.data() + at, std::min(step, pieces.size() - at), at, key);
        EXPECT_EQ(pieces, whole) << "pieces of " << step;
    }
}

// The archive of a one-entry payload, unscrambled, with its trailer removed; `wrap` puts
// it back into a file.
struct OpenArchive {
    // Kept unscrambled, so tests can change, add or cut bytes directly; wrap then scrambles them
    // and states the new length.
    Bytes bytes;
    std::size_t innerOffset = 0;  // of the inner magic; U follows it

    explicit OpenArchive(const Bytes& content, int level)
    {
        PackOptions options;
        options.folderName = "f";
        options.key[0] = 0x5A;
        options.key[2] = 0xC3;
        options.level = level;
        bytes = buildArchive({{"krnln.fnr", content}}, options);
        // The trailer goes first, because it lies outside the scrambled region and would be
        // garbled by the next step.
        bytes.resize(bytes.size() - kTrailerSize);
        unscramble(bytes.data(), bytes.size());
        // 12 bytes up to the region, then the folder name "f" and its NUL. The magic takes 4 bytes
        // and U another 4, so the compressed stream starts at 12 + 2 + 8 = 22.
        innerOffset = 12 + 2;
    }
    void setUnpackedSize(std::uint32_t u) { writeLE32(bytes.data() + innerOffset + 4, u); }
    std::uint32_t unpackedSize() const { return readLE32(bytes.data() + innerOffset + 4); }
    Bytes wrap() const
    {
        Bytes archive = bytes;
        // Works on a copy, so the same object can be changed and wrapped again.
        unscramble(archive.data(), archive.size());
        Bytes file(1000 + archive.size() + kTrailerSize, 0xCC);
        std::memcpy(file.data() + 1000, archive.data(), archive.size());
        // The trailer holds the archive's length without the trailer, then the magic, both
        // little-endian. The length is taken from the current bytes, so added or cut bytes are
        // counted.
        writeLE32(file.data() + 1000 + archive.size(), std::uint32_t(archive.size()));
        writeLE32(file.data() + 1000 + archive.size() + 4, kTrailerMagic);
        return file;
    }
};

Status readBack(const OpenArchive& archive, Unpacked& out)
{
    const Bytes file = archive.wrap();
    return readImage(file.data(), file.size(), out);
}

// The stream is inflated from pieces of the archive as they are read: stored and
// compressed streams of every size come out whole, and every way a stream can be wrong is
// still caught as by a one-shot inflate.
TEST(Archive, StreamInflatedFromPieces)
{
    std::mt19937 random(11);
    for (const int level : {0, 9}) {
        for (const std::size_t size : {std::size_t(1), std::size_t(65536), std::size_t(300001), std::size_t(5000001)}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(size) + " bytes");
            Bytes content(size);
            for (std::uint8_t& byte : content)
                byte = std::uint8_t(random() % 7);  // compresses, but not to nothing
            OpenArchive archive(content, level);
            const std::uint32_t exact = archive.unpackedSize();

            Unpacked out;
            ASSERT_EQ(readBack(archive, out), Status::Ok);
            ASSERT_EQ(out.entries.size(), 1u);
            EXPECT_EQ(Bytes(out.payload.data() + out.entries[0].offset, out.payload.data() + out.payload.size()),
                      content);

            // Room to spare is fine: the payload is what the stream produced.
            archive.setUnpackedSize(exact + 100);
            Unpacked roomy;
            EXPECT_EQ(readBack(archive, roomy), Status::Ok);
            EXPECT_EQ(roomy.payload.size(), exact);

            // A stream that holds more than U bytes.
            archive.setUnpackedSize(exact - 1);
            Unpacked tight;
            EXPECT_EQ(readBack(archive, tight), Status::DecompressFailed);
            archive.setUnpackedSize(exact);

            // Bytes after the stream's end are ignored.
            OpenArchive trailing = archive;
            trailing.bytes.insert(trailing.bytes.end(), {1, 2, 3, 4, 5});
            Unpacked ignored;
            EXPECT_EQ(readBack(trailing, ignored), Status::Ok);

            // Cut inside the check value, or one bit of the check value changed.
            OpenArchive cut = archive;
            cut.bytes.pop_back();
            Unpacked shortened;
            EXPECT_EQ(readBack(cut, shortened), Status::DecompressFailed);
            OpenArchive flipped = archive;
            flipped.bytes.back() ^= 0x10;
            Unpacked corrupt;
            EXPECT_EQ(readBack(flipped, corrupt), Status::DecompressFailed);

            // A piece that cannot be read: the payload is released and nothing is returned.
            const Bytes file = archive.wrap();
            const Bytes scrambled(file.begin() + 1000, file.end() - kTrailerSize);
            const std::size_t failAt = 12 + 2 + 8 + (size > 100000 ? 70000 : 0);
            const ArchiveReader failing = [&](std::size_t at, std::uint8_t* into, std::size_t n) {
                if (at + n > failAt && at >= 12 + 2 + 8)
                    return false;
                std::memcpy(into, scrambled.data() + at, n);
                return true;
            };
            Buffer payload;
            EXPECT_EQ(inflatePayload(failing, scrambled.size(), scrambled.data() + 8, 1, payload),
                      Status::ReadArchiveFailed);
            EXPECT_EQ(payload.data(), nullptr);
        }
    }
}

// Memory that keeps count of what it gives and takes back, and can refuse.
struct CountedMemory {
    static inline std::size_t outstanding = 0;  // bytes given and not yet taken back
    static inline int takes = 0;
    static inline bool refuse = false;
    static void* take(std::size_t n)
    {
        if (refuse)
            return nullptr;
        ++takes;
        outstanding += n;
        return std::malloc(n);
    }
    static void give(void* memory, std::size_t n)
    {
        EXPECT_GE(outstanding, n);
        outstanding -= n;
        std::free(memory);
    }
};
const BufferMemory countedMemory{CountedMemory::take, CountedMemory::give};

// A buffer made with its own memory takes it there and gives back exactly that, when it is
// released, reserved again, moved from or destroyed; inflating with such memory takes its
// pieces there and gives the same payload.
TEST(Archive, BufferMemoryOfItsOwn)
{
    CountedMemory::outstanding = 0;
    {
        Buffer a(countedMemory);
        ASSERT_TRUE(a.reserve(100));
        ASSERT_TRUE(a.reserve(5000));  // the first reservation goes back
        EXPECT_EQ(CountedMemory::outstanding, 5000u);
        Buffer b(std::move(a));
        EXPECT_EQ(a.data(), nullptr);
        Buffer c;  // from the C heap, until it takes b's memory over
        ASSERT_TRUE(c.reserve(10));
        c = std::move(b);
        EXPECT_EQ(c.size(), 5000u);
        EXPECT_EQ(CountedMemory::outstanding, 5000u);
        ASSERT_TRUE(c.reserve(0));  // nothing is still something to give back
        EXPECT_EQ(CountedMemory::outstanding, 1u);
    }
    EXPECT_EQ(CountedMemory::outstanding, 0u);

    Bytes content(3000000);
    std::mt19937 random(5);
    for (std::uint8_t& byte : content)
        byte = std::uint8_t(random());
    const OpenArchive archive(content, 0);
    const Bytes file = archive.wrap();
    const Bytes scrambled(file.begin() + 1000, file.end() - kTrailerSize);
    const ArchiveReader read = [&](std::size_t at, std::uint8_t* into, std::size_t n) {
        std::memcpy(into, scrambled.data() + at, n);
        return true;
    };
    const std::uint8_t* key = scrambled.data() + 8;
    Bytes payload;
    std::size_t produced = 0;
    CountedMemory::takes = 0;
    EXPECT_EQ(inflateStream(
                  read, scrambled.size(), key, archive.innerOffset + 8, archive.unpackedSize(),
                  [&](const std::uint8_t* bytes, std::size_t n) { payload.insert(payload.end(), bytes, bytes + n); },
                  produced, &countedMemory),
              Status::Ok);
    EXPECT_EQ(CountedMemory::takes, 1);
    EXPECT_EQ(CountedMemory::outstanding, 0u);
    ASSERT_EQ(payload.size(), produced);
    EXPECT_EQ(Bytes(payload.begin() + 4 + 10, payload.end()), content);  // after "krnln.fnr\0" and its size

    CountedMemory::refuse = true;
    EXPECT_EQ(inflateStream(
                  read, scrambled.size(), key, archive.innerOffset + 8, archive.unpackedSize(),
                  [](const std::uint8_t*, std::size_t) {}, produced, &countedMemory),
              Status::OutOfMemory);
    CountedMemory::refuse = false;
}

// One entry as the payload stores it: name, NUL, 4-byte little-endian size, content. The stated
// size is a separate argument so that a test can make it disagree with the content.
Bytes entryBytes(const std::string& name, const Bytes& content, std::uint32_t statedSize)
{
    Bytes out(name.begin(), name.end());
    out.push_back(0);
    std::uint8_t size[4];
    writeLE32(size, statedSize);
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// The honest form, whose stated size is that of the content.
Bytes entryBytes(const std::string& name, const Bytes& content)
{
    return entryBytes(name, content, std::uint32_t(content.size()));
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// What an observer of the walk is told, as text: "name(size):content|" for each entry
// ended, and "name(size):content" for one begun and not ended.
class TellingObserver : public EntryObserver {
public:
    void begin(const std::string& name, std::size_t size) override { told += name + "(" + std::to_string(size) + "):"; }
    void content(const std::uint8_t* bytes, std::size_t n) override
    {
        EXPECT_GT(n, 0u);
        told.append(reinterpret_cast<const char*>(bytes), n);
    }
    void end() override { told += "|"; }
    std::string told;
};

// The walk gives the same answer however the payload is cut into runs, and tells an
// observer each entry's content exactly.
TEST(Archive, EntryWalkOverRunsOfAnyLength)
{
    const Bytes good =
        joined({entryBytes("a.txt", bytesOf("alpha")), entryBytes("empty", {}), entryBytes("KRNLN.fnr", Bytes(300, 7)),
                entryBytes("krnln.fne", bytesOf("k")), entryBytes("last", bytesOf("z"))});
    struct Case {
        const char* what;
        Bytes payload;
        Status status;
        std::size_t entries;
        int kernel;
    };
    const Case cases[] = {
        {"entries of every kind", good, Status::Ok, 5, 3},
        {"an empty payload", {}, Status::Ok, 0, -1},
        {"an empty last entry", joined({good, entryBytes("end", {})}), Status::Ok, 6, 3},
        {"a name without its NUL", joined({good, bytesOf("tail")}), Status::InvalidData, 0, -1},
        {"a size cut short", Bytes(good.begin(), good.end() - 4), Status::InvalidData, 0, -1},
        {"content past the end", joined({good, entryBytes("long", bytesOf("abc"), 4)}), Status::InvalidData, 0, -1},
        {"an empty name", joined({entryBytes("", bytesOf("x")), good}), Status::InvalidData, 0, -1},
        {"a name with a folder", joined({good, entryBytes("a/b", bytesOf("x"))}), Status::InvalidData, 0, -1},
        {"a name of 255 bytes", entryBytes(std::string(255, 'n'), bytesOf("x")), Status::Ok, 1, -1},
        {"a name of 256 bytes", entryBytes(std::string(256, 'n'), bytesOf("x")), Status::InvalidData, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> whole;
        int kernel = -2;
        ASSERT_EQ(walkEntries(c.payload.data(), c.payload.size(), whole, kernel), c.status);
        EXPECT_EQ(whole.size(), c.entries);
        EXPECT_EQ(kernel, c.kernel);
        for (const Entry& entry : whole)
            EXPECT_LE(entry.offset + entry.size, c.payload.size());
        std::string expectedTold;
        for (const Entry& entry : whole)
            expectedTold += entry.name + "(" + std::to_string(entry.size) + "):" +
                            std::string(c.payload.begin() + std::ptrdiff_t(entry.offset),
                                        c.payload.begin() + std::ptrdiff_t(entry.offset + entry.size)) +
                            "|";
        for (const std::size_t run :
             {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), std::size_t(64)}) {
            TellingObserver observer;
            EntryWalker walker(&observer);
            for (std::size_t at = 0; at < c.payload.size(); at += run)
                walker.feed(c.payload.data() + at, std::min(run, c.payload.size() - at));
            ASSERT_EQ(walker.finish(), c.status) << "runs of " << run;
            if (c.status != Status::Ok)
                continue;
            EXPECT_EQ(observer.told, expectedTold) << "runs of " << run;
            ASSERT_EQ(walker.entries().size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(walker.entries()[i].name, whole[i].name);
                EXPECT_EQ(walker.entries()[i].offset, whole[i].offset);
                EXPECT_EQ(walker.entries()[i].size, whole[i].size);
            }
            EXPECT_EQ(walker.kernelIndex(), kernel);
        }
    }
    // Content past the payload's end: the entry is begun and told its bytes, never ended.
    TellingObserver cut;
    EntryWalker cutWalker(&cut);
    const Bytes cutPayload = joined({entryBytes("a", bytesOf("x")), entryBytes("long", bytesOf("abc"), 4)});
    cutWalker.feed(cutPayload.data(), cutPayload.size());
    EXPECT_EQ(cutWalker.finish(), Status::InvalidData);
    EXPECT_EQ(cut.told, "a(1):x|long(4):abc");

    std::vector<Entry> entries;
    int kernel = -1;
    ASSERT_EQ(walkEntries(good.data(), good.size(), entries, kernel), Status::Ok);
    EXPECT_EQ(Bytes(good.begin() + std::ptrdiff_t(entries[2].offset),
                    good.begin() + std::ptrdiff_t(entries[2].offset + entries[2].size)),
              Bytes(300, 7));
}

TEST(Archive, PlainNames)
{
    for (const std::string& good : {std::string("a"), std::string("krnln.fnr"), std::string(".hidden"),
                                    std::string("..."), std::string(255, 'x')})
        EXPECT_TRUE(isPlainName(good)) << good;
    for (const std::string& bad :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("/abs"),
          std::string("a\\b"), std::string("a\0b", 3), std::string(256, 'x')})
        EXPECT_FALSE(isPlainName(bad)) << bad;
}

}  // namespace
