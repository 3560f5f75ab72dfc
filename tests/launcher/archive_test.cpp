// The in-memory archive reader and writer.
#include "launcher/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zova::launcher;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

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
    unscramble(archive.data(), archive.size());
    EXPECT_EQ(Bytes(archive.begin() + 12, archive.end()), Bytes(9, 0));
}

TEST(Archive, WrittenArchiveReadsBack)
{
    PackOptions options;
    options.folderNumber = 0xBEEF;
    options.key[0] = 0x11;
    options.key[1] = 0x22;
    options.key[2] = 0x33;
    options.key[3] = 0x44;
    const std::vector<PackInput> files = {
        {"a.txt", bytesOf("alpha")}, {"krnln.FNE", bytesOf("first")}, {"none", {}}, {"krnln.fnr", bytesOf("second")}};
    const Bytes file = fileWith(files, options);

    Unpacked out;
    ASSERT_EQ(readImage(file.data(), file.size(), out), Status::Ok);
    EXPECT_EQ(out.folder, "R_NBEEF");
    ASSERT_EQ(out.entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(out.entries[i].name, files[i].name);
        EXPECT_EQ(Bytes(out.payload.data() + out.entries[i].offset,
                        out.payload.data() + out.entries[i].offset + out.entries[i].size),
                  files[i].content);
    }
    EXPECT_EQ(out.kernelIndex, 3);

    options.folderName = "named";
    Unpacked named;
    const Bytes second = fileWith({{"x", bytesOf("y")}}, options);
    EXPECT_EQ(readImage(second.data(), second.size(), named), Status::NoKernel);
    EXPECT_EQ(named.folder, "named");
}

TEST(Archive, UnpackedSizeAboveTheLimitIsOutOfMemory)
{
    const Bytes file = fileWith({{"krnln.fnr", Bytes(5000, 1)}}, PackOptions{});
    Unpacked out;
    EXPECT_EQ(readImage(file.data(), file.size(), out, 4999), Status::OutOfMemory);
    Unpacked fits;
    EXPECT_EQ(readImage(file.data(), file.size(), fits, 5000 + 14), Status::Ok);
}

TEST(Archive, PlainNames)
{
    for (const std::string& good : {std::string("a"), std::string("krnln.fnr"), std::string(".hidden"),
                                    std::string("..."), std::string(255, 'x')})
        EXPECT_TRUE(isPlainName(good)) << good;
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("/abs"), std::string("a\\b"), std::string("a\0b", 3),
                                   std::string(256, 'x')})
        EXPECT_FALSE(isPlainName(bad)) << bad;
}

}  // namespace
