// An independent writer of the runtime archive format, for the launcher tests on every
// system: payload entries, and the archive with its trailer, each field settable by hand.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace zova::launcher::test {

inline Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string& path)
{
    const Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void put32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

struct PayloadBuilder {
    Bytes bytes;
    PayloadBuilder& entry(const std::string& name, const Bytes& content)
    {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        put32(bytes, std::uint32_t(content.size()));
        bytes.insert(bytes.end(), content.begin(), content.end());
        return *this;
    }
    PayloadBuilder& raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

struct HandArchive {
    std::uint32_t archiveMagic = 0x829AB7A5u;
    std::uint32_t folderNumber = 0x1A2B;
    std::uint8_t key[4] = {0x3C, 0xA5, 0x5A, 0xC3};
    std::string folderName;
    bool omitFolderNul = false;  // the scrambled region then holds no NUL at all
    std::uint32_t innerMagic = 0x033E0F0Du;
    std::optional<std::uint32_t> unpackedSize;  // default: the payload's size
    Bytes payload;
    int streamCut = 0;  // bytes dropped from the end of the zlib stream
    bool breakAdler = false;
    std::uint32_t trailerMagic = 0x829AB7A5u;
    std::optional<std::uint32_t> trailerLength;  // default: the archive's length
    std::optional<Bytes> regionOverride;         // the whole unscrambled region, as given

    Bytes region() const
    {
        if (regionOverride)
            return *regionOverride;
        Bytes r(folderName.begin(), folderName.end());
        if (!omitFolderNul)
            r.push_back(0);
        put32(r, innerMagic);
        put32(r, unpackedSize.value_or(std::uint32_t(payload.size())));
        uLongf n = compressBound(uLong(payload.size()));
        Bytes stream(n);
        compress2(stream.data(), &n, payload.data(), uLong(payload.size()), 6);
        stream.resize(n - std::size_t(streamCut));
        if (breakAdler)
            stream.back() ^= 0x01;
        r.insert(r.end(), stream.begin(), stream.end());
        return r;
    }

    // The archive followed by the trailer.
    Bytes tail() const
    {
        Bytes out;
        put32(out, archiveMagic);
        put32(out, folderNumber);
        out.insert(out.end(), key, key + 4);
        Bytes r = region();
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] ^= key[(k + 1) % 4];
        out.insert(out.end(), r.begin(), r.end());
        const std::uint32_t length = trailerLength.value_or(std::uint32_t(out.size()));
        put32(out, length);
        put32(out, trailerMagic);
        return out;
    }
};

}  // namespace zova::launcher::test
