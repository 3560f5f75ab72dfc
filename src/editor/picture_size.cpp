/*
 * Recognises a picture by its leading signature and reads its pixel size straight from the header
 * fields, without decoding. readPictureSize() wraps the bytes in a Reader and passes it to the
 * function for that format, which checks the range before reading and gives the numbers to
 * sized(), the shared test for usable dimensions. Input that is cut short or does not fit the
 * format gives an empty result.
 */
#include "editor/picture_size.h"

#include <cstdint>
#include <cstdlib>

namespace zova {

namespace {

// The number readers do not check bounds; callers must ask has() for the range first.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Subtracts instead of adding pos and count, whose sum could wrap around for large values.
    bool has(size_t pos, size_t count) const { return pos <= bytes_.size() && count <= bytes_.size() - pos; }
    // The cast keeps a byte such as 0xFF at 255 where char is signed, instead of -1.
    uint32_t u8(size_t pos) const { return static_cast<unsigned char>(bytes_[pos]); }
    uint32_t be16(size_t pos) const { return (u8(pos) << 8) | u8(pos + 1); }
    uint32_t be32(size_t pos) const { return (be16(pos) << 16) | be16(pos + 2); }
    uint32_t le16(size_t pos) const { return u8(pos) | (u8(pos + 1) << 8); }
    uint32_t le24(size_t pos) const { return le16(pos) | (u8(pos + 2) << 16); }
    uint32_t le32(size_t pos) const { return le16(pos) | (le16(pos + 2) << 16); }
    bool startsWith(size_t pos, std::string_view what) const
    {
        return has(pos, what.size()) && bytes_.substr(pos, what.size()) == what;
    }
    size_t size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
};

std::optional<PictureSize> sized(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
    return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureSize> pngSize(const Reader& r)
{
    // Signature, then the IHDR chunk must come first.
    if (!r.has(0, 24) || !r.startsWith(12, "IHDR")) return std::nullopt;
    return sized(r.be32(16), r.be32(20));
}

std::optional<PictureSize> gifSize(const Reader& r)
{
    if (!r.has(0, 10)) return std::nullopt;
    return sized(r.le16(6), r.le16(8));
}

std::optional<PictureSize> bmpSize(const Reader& r)
{
    if (!r.has(14, 4)) return std::nullopt;
    const uint32_t headerSize = r.le32(14);
    if (headerSize == 12) {  // OS/2 core header: 16-bit sizes
        if (!r.has(18, 4)) return std::nullopt;
        return sized(r.le16(18), r.le16(20));
    }
    if (headerSize < 40 || !r.has(18, 8)) return std::nullopt;
    // Read as signed 32-bit numbers: a height of 0xFFFFFF38 is -200 and means 200 rows. The
    // absolute value is taken in 64 bits so that the lowest 32-bit number does not overflow;
    // sized() then rejects it.
    const int64_t width = static_cast<int32_t>(r.le32(18));
    const int64_t height = static_cast<int32_t>(r.le32(22));  // negative: rows stored top-down
    return sized(width, std::llabs(height));
}

std::optional<PictureSize> jpegSize(const Reader& r)
{
    size_t pos = 2;
    while (true) {
        if (!r.has(pos, 2) || r.u8(pos) != 0xFF) return std::nullopt;
        while (r.has(pos + 1, 1) && r.u8(pos + 1) == 0xFF)  // fill bytes
            ++pos;
        if (!r.has(pos, 2)) return std::nullopt;
        const uint32_t marker = r.u8(pos + 1);
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;  // end of image or start of scan before any frame header
        if (!r.has(pos, 2)) return std::nullopt;
        const uint32_t length = r.be16(pos);
        // The length counts its own two bytes, so a smaller value is invalid; refusing it also
        // guarantees that the loop moves forward.
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie inside the range of frame markers but do not start a frame header.
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 7 || !r.has(pos, 7)) return std::nullopt;
            // One byte of precision follows the length, then the height, and only then the width.
            return sized(r.be16(pos + 5), r.be16(pos + 3));
        }
        pos += length;
    }
}

std::optional<PictureSize> webpSize(const Reader& r)
{
    if (r.startsWith(12, "VP8 ")) {
        // Frame tag (3 bytes), start code 9D 01 2A, then 14-bit width and height.
        if (!r.has(20, 10) || r.u8(23) != 0x9D || r.u8(24) != 0x01 || r.u8(25) != 0x2A) return std::nullopt;
        // The top two bits of each field are a scaling hint and are masked off.
        return sized(r.le16(26) & 0x3FFF, r.le16(28) & 0x3FFF);
    }
    if (r.startsWith(12, "VP8L")) {
        if (!r.has(20, 5) || r.u8(20) != 0x2F) return std::nullopt;
        // Both sizes are stored less one, in 14 bits each: 800 x 600 has 799 in the low bits and
        // 599 above them.
        const uint32_t bits = r.le32(21);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (r.startsWith(12, "VP8X")) {
        if (!r.has(24, 6)) return std::nullopt;
        return sized(static_cast<int64_t>(r.le24(24)) + 1, static_cast<int64_t>(r.le24(27)) + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> readPictureSize(std::string_view bytes)
{
    const Reader r(bytes);
    if (r.startsWith(0, "\x89PNG\r\n\x1a\n")) return pngSize(r);
    if (r.startsWith(0, "GIF87a") || r.startsWith(0, "GIF89a")) return gifSize(r);
    if (r.startsWith(0, "\xFF\xD8")) return jpegSize(r);
    if (r.startsWith(0, "RIFF") && r.startsWith(8, "WEBP")) return webpSize(r);
    if (r.startsWith(0, "BM")) return bmpSize(r);
    return std::nullopt;
}

}  // namespace zova
