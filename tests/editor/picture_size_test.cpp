// Picture sizes read from file headers, and the colour text of the colour pickers.
#include "editor/picture_size.h"
#include "editor/colour_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>

namespace zova {
namespace {

// Builds picture file headers byte by byte and checks which size, if any, is read from them, so no
// picture file or encoder is needed. Small writers for big and little endian numbers feed one
// builder per format, and these fill a shared table of named inputs with expected sizes. One test
// reads every input whole, another reads every prefix of the inputs that have a size. A separate
// table checks how a packed colour number becomes text.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string be16(int v) { return bytes({(v >> 8) & 0xFF, v & 0xFF}); }
std::string be32(long v) { return be16(static_cast<int>((v >> 16) & 0xFFFF)) + be16(static_cast<int>(v & 0xFFFF)); }
std::string le16(int v) { return bytes({v & 0xFF, (v >> 8) & 0xFF}); }
std::string le24(int v) { return bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF}); }
// Negative values come out in two's complement: -500 gives 0C FE FF FF, which the top-down bitmap
// case needs for its height.
std::string le32(long v) { return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>((v >> 16) & 0xFFFF)); }

// The header chunk holds 13 bytes: two four-byte sizes and five more. The checksum is written as
// zero, so these cases expect a size without a valid checksum.
std::string png(long width, long height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           bytes({8, 6, 0, 0, 0}) + be32(0);
}

// The length field counts its own two bytes but not the marker, so a 65-byte payload is written
// with length 67.
std::string jpegSegment(int marker, const std::string& payload)
{
    return bytes({0xFF, marker}) + be16(static_cast<int>(payload.size()) + 2) + payload;
}

// Height comes before width here, the reverse of the other formats; swapping them would turn
// 1920×500 into 500×1920.
std::string jpegFrame(int marker, int width, int height)
{
    return jpegSegment(marker,
                       bytes({8}) + be16(height) + be16(width) + bytes({3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
}

// The explicit length 14 keeps the zero bytes; without it the string would end right after "JFIF".
std::string jfifStart() { return bytes({0xFF, 0xD8}) + jpegSegment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)); }

// The size field also covers the four letters "WEBP", hence the 4 added to the chunk's length.
std::string riff(const std::string& chunk)
{
    return "RIFF" + le32(static_cast<long>(chunk.size()) + 4) + "WEBP" + chunk;
}

std::string bmp(long width, long height)
{
    return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height) + le16(1) + le16(24) +
           std::string(24, '\0');
}

struct Case {
    const char* name;
    std::string data;
    // Empty when no size may be read from the data.
    std::optional<PictureSize> expected;
};

std::vector<Case> cases()
{
    const std::string quant = jpegSegment(0xDB, std::string(65, '\1'));
    const std::string huffman = jpegSegment(0xC4, std::string(20, '\2'));
    // Lossless and extended WebP store each side less one: 1919 stands for 1920, and the lossless
    // form packs height less one above the 14 bits of the width. A bitmap's negative height only
    // marks the row order, so -500 is expected as 500.
    return {
        {"png", png(1920, 500), PictureSize{1920, 500}},
        {"png without IHDR first", std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "gAMA" + be32(1920) + be32(500),
         std::nullopt},
        {"png zero width", png(0, 500), std::nullopt},
        {"gif87a", "GIF87a" + le16(990) + le16(450) + bytes({0, 0, 0}), PictureSize{990, 450}},
        {"gif89a", "GIF89a" + le16(1) + le16(65535) + bytes({0, 0, 0}), PictureSize{1, 65535}},
        {"jpeg baseline after tables", jfifStart() + quant + huffman + jpegFrame(0xC0, 1920, 500),
         PictureSize{1920, 500}},
        // A Huffman table (C4) is no frame header even though its marker lies in C0..CF.
        {"jpeg progressive after huffman", jfifStart() + huffman + jpegFrame(0xC2, 750, 1200), PictureSize{750, 1200}},
        {"jpeg fill bytes and restart marker", bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD0}) + jpegFrame(0xC1, 640, 480),
         PictureSize{640, 480}},
        {"jpeg scan before frame", jfifStart() + jpegSegment(0xDA, std::string(10, '\0')) + jpegFrame(0xC0, 9, 9),
         std::nullopt},
        {"jpeg height from a later line count", jfifStart() + jpegFrame(0xC0, 1920, 0), std::nullopt},
        {"jpeg segment length below two", jfifStart() + bytes({0xFF, 0xE1, 0, 1}) + jpegFrame(0xC0, 5, 5),
         std::nullopt},
        {"jpeg garbage after start", bytes({0xFF, 0xD8, 0x12, 0x34, 0xFF, 0xC0}), std::nullopt},
        {"webp lossy",
         riff("VP8 " + le32(30) + bytes({0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A}) + le16(1920 | 0x4000) +
              le16(500 | 0x8000) + std::string(10, '\0')),  // scale bits ignored
         PictureSize{1920, 500}},
        {"webp lossy bad start code", riff("VP8 " + le32(30) + bytes({0, 0, 0, 1, 2, 3}) + le16(5) + le16(5)),
         std::nullopt},
        {"webp lossless", riff("VP8L" + le32(10) + bytes({0x2F}) + le32((1919) | (499L << 14)) + std::string(5, '\0')),
         PictureSize{1920, 500}},
        {"webp extended", riff("VP8X" + le32(10) + le32(0) + le24(1919) + le24(16383)), PictureSize{1920, 16384}},
        {"bmp bottom-up", bmp(1920, 500), PictureSize{1920, 500}},
        {"bmp top-down", bmp(1920, -500), PictureSize{1920, 500}},
        {"bmp core header", "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(300) + le16(200) + le16(1) + le16(24),
         PictureSize{300, 200}},
        {"html page", "<!DOCTYPE html><html><body>404 Not Found</body></html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
}

TEST(PictureSize, ReadsTheSizeOfEachKind)
{
    for (const Case& c : cases()) {
        EXPECT_EQ(readPictureSize(c.data), c.expected) << c.name;
    }
}

// Every prefix of a valid header that stops before the size ends gives nothing, and no
// prefix is read past its end (the sanitizer build runs this too).
TEST(PictureSize, CutShortHeadersGiveNothing)
{
    for (const Case& c : cases()) {
        if (!c.expected) continue;
        // Starts one past the longest prefix, so it means "nothing read yet": the check for unread
        // prefixes passes until a first success, and the check after the loop fails if none came.
        size_t firstReadable = c.data.size() + 1;
        for (size_t length = 0; length <= c.data.size(); ++length) {
            const std::string prefix = c.data.substr(0, length);
            const auto size = readPictureSize(prefix);
            if (size) {
                // A size from a cut header must already be the full one; a height read from only
                // its first byte would fail here.
                EXPECT_EQ(size, c.expected) << c.name << " cut to " << length;
                firstReadable = std::min(firstReadable, length);
            } else {
                // Once a prefix was read, firstReadable is no greater than any later length, so a
                // longer prefix that gives nothing fails.
                EXPECT_GT(firstReadable, length) << c.name << ": a longer prefix was read, a shorter one not";
            }
        }
        EXPECT_LE(firstReadable, c.data.size()) << c.name;
        // Six bytes is the whole GIF signature; its sizes take four more, so the GIF cases cannot
        // be complete before byte 10.
        EXPECT_GT(firstReadable, 6u) << c.name << " was read from its signature alone";
    }
}

TEST(ColourText, SixDigitsRedGreenBlue)
{
    const struct {
        std::uint32_t value;
        const char* text;
    } table[] = {
        {255, "#FF0000"},         // pure red
        {16711680, "#0000FF"},    // pure blue
        {0x0000FF00, "#00FF00"},  // pure green
        {0x00C80A05, "#050AC8"},  // red 5, green 10, blue 200
        {0xFFC80A05, "#050AC8"},  // the top byte is not used
        {0x7F000000, "#000000"}, {0x00FFFFFF, "#FFFFFF"},
        {0x000A0B0C, "#0C0B0A"},  // capitals for A..F, leading zero kept
    };
    for (const auto& row : table) {
        EXPECT_EQ(colourText(row.value), row.text) << std::hex << row.value;
    }
    // The opposite direction: red goes in the lowest byte, so 5, 10 and 200 (05, 0A, C8) pack to
    // 0x00C80A05 with the top byte zero.
    EXPECT_EQ(colourValue(5, 10, 200), 0x00C80A05u);
}

}  // namespace
}  // namespace zova
