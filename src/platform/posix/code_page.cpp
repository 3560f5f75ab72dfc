// Code pages on iconv (glibc). glibc's GBK is code page 936 with 0x80 as the euro sign;
// what it leaves unmapped and Windows maps (the private use characters, 0xFF) and the "?"
// replacements are added here so that the results match the Windows conversion. Known
// differences that remain: see tests/text/charset_test.cpp.
#include "platform/code_page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <string>

namespace zova::platform {

namespace {

constexpr char16_t kQuestion16 = u'?';

const char* utf16Name() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// iconv's name for a code page; 0 is the program's ANSI code page, GBK.
std::string iconvName(int codePage)
{
    switch (codePage) {
    case 0:
    case 936: return "GBK";  // glibc's GBK is code page 936, with 0x80 as the euro sign
    case 65001: return "UTF-8";
    case 1200: return utf16Name();
    default: return "CP" + std::to_string(codePage);
    }
}

// One iconv handle per conversion, closed when the conversion ends: calls on different
// threads share nothing.
class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle()
    {
        if (ok()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

bool inRange(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Length of the malformed UTF-8 sequence at `p`: its lead byte and the continuation bytes
// that could still belong to it (the "maximal subpart"), so that each malformed sequence
// gives one replacement.
size_t malformedUtf8Length(const unsigned char* p, size_t n)
{
    const unsigned char b = p[0];
    unsigned char lo = 0x80, hi = 0xBF;
    size_t need = 0;
    if (inRange(b, 0xC2, 0xDF)) {
        need = 1;
    } else if (inRange(b, 0xE0, 0xEF)) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (inRange(b, 0xF0, 0xF4)) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    size_t len = 1;
    while (len <= need && len < n) {
        const unsigned char c = p[len];
        if (len == 1 ? !inRange(c, lo, hi) : !inRange(c, 0x80, 0xBF)) break;
        ++len;
    }
    return len;
}

// Length of the bad GBK sequence at `p`: a lead byte followed by a byte in the second-byte
// range is one (unmapped) character; anything else is taken alone, so that a stray lead byte
// never swallows the ASCII byte after it.
size_t malformedGbkLength(const unsigned char* p, size_t n)
{
    if (inRange(p[0], 0x81, 0xFE) && n >= 2 && inRange(p[1], 0x40, 0xFE) && p[1] != 0x7F) return 2;
    return 1;
}

// Length of the unmappable or malformed UTF-16 unit sequence at `p`: a valid surrogate
// pair is one character.
size_t badUtf16Length(const char16_t* p, size_t n)
{
    if (p[0] >= 0xD800 && p[0] <= 0xDBFF && n >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) return 2;
    return 1;
}

// Code page 936 maps its user-defined areas to the private use area, which glibc's GBK
// leaves unmapped: 0xAAA1-0xAFFE to U+E000-U+E233, 0xF8A1-0xFEFE to U+E234-U+E4C5 and
// 0xA140-0xA7A0 (without the 0x7F column) to U+E4C6-U+E765.
char16_t userAreaToPrivate(unsigned char a, unsigned char b)
{
    if (inRange(a, 0xAA, 0xAF) && inRange(b, 0xA1, 0xFE))
        return static_cast<char16_t>(0xE000 + (a - 0xAA) * 94 + (b - 0xA1));
    if (inRange(a, 0xF8, 0xFE) && inRange(b, 0xA1, 0xFE))
        return static_cast<char16_t>(0xE234 + (a - 0xF8) * 94 + (b - 0xA1));
    if (inRange(a, 0xA1, 0xA7) && inRange(b, 0x40, 0xA0) && b != 0x7F) {
        return static_cast<char16_t>(0xE4C6 + (a - 0xA1) * 96 + (b < 0x7F ? b - 0x40 : b - 0x41));
    }
    return 0;
}

std::string privateToUserArea(char16_t u)
{
    auto pair = [](int a, int b) { return std::string{static_cast<char>(a), static_cast<char>(b)}; };
    if (u >= 0xE000 && u <= 0xE233) return pair(0xAA + (u - 0xE000) / 94, 0xA1 + (u - 0xE000) % 94);
    if (u >= 0xE234 && u <= 0xE4C5) return pair(0xF8 + (u - 0xE234) / 94, 0xA1 + (u - 0xE234) % 94);
    if (u >= 0xE4C6 && u <= 0xE765) {
        const int k = (u - 0xE4C6) % 96;
        return pair(0xA1 + (u - 0xE4C6) / 96, k < 0x3F ? 0x40 + k : 0x41 + k);
    }
    return {};
}

// Code page 936 also gives the codes that GBK leaves empty in its symbol rows, and a few
// more, the private use characters U+E766-U+E864, in the order of the codes; glibc's GBK
// leaves them unmapped. Each run: first code, last code, first character.
struct PrivateRun {
    std::uint16_t first;
    std::uint16_t last;
    char16_t character;
};
constexpr PrivateRun kPrivateRuns[] = {
    {0xA2AB, 0xA2B0, 0xE766}, {0xA2E3, 0xA2E4, 0xE76C}, {0xA2EF, 0xA2F0, 0xE76E}, {0xA2FD, 0xA2FE, 0xE770},
    {0xA4F4, 0xA4FE, 0xE772}, {0xA5F7, 0xA5FE, 0xE77D}, {0xA6B9, 0xA6C0, 0xE785}, {0xA6D9, 0xA6DF, 0xE78D},
    {0xA6EC, 0xA6ED, 0xE794}, {0xA6F3, 0xA6F3, 0xE796}, {0xA6F6, 0xA6FE, 0xE797}, {0xA7C2, 0xA7D0, 0xE7A0},
    {0xA7F2, 0xA7FE, 0xE7AF}, {0xA896, 0xA8A0, 0xE7BC}, {0xA8BC, 0xA8BC, 0xE7C7}, {0xA8BF, 0xA8BF, 0xE7C8},
    {0xA8C1, 0xA8C4, 0xE7C9}, {0xA8EA, 0xA8FE, 0xE7CD}, {0xA958, 0xA958, 0xE7E2}, {0xA95B, 0xA95B, 0xE7E3},
    {0xA95D, 0xA95F, 0xE7E4}, {0xA989, 0xA995, 0xE7E7}, {0xA997, 0xA9A3, 0xE7F4}, {0xA9F0, 0xA9FE, 0xE801},
    {0xD7FA, 0xD7FE, 0xE810}, {0xFE50, 0xFE7E, 0xE815}, {0xFE80, 0xFEA0, 0xE844},
};

// The private use character of the two-byte code (a, b) that glibc leaves unmapped, or 0.
char16_t userDefinedToPrivate(unsigned char a, unsigned char b)
{
    if (const char16_t u = userAreaToPrivate(a, b)) return u;
    const unsigned code = a << 8 | b;
    for (const PrivateRun& run : kPrivateRuns) {
        if (code >= run.first && code <= run.last) return static_cast<char16_t>(run.character + (code - run.first));
    }
    return 0;
}

// The reverse of userDefinedToPrivate: the two bytes, or an empty string.
std::string privateToUserDefined(char16_t u)
{
    std::string bytes = privateToUserArea(u);
    if (!bytes.empty()) return bytes;
    for (const PrivateRun& run : kPrivateRuns) {
        const unsigned last = run.character + (run.last - run.first);
        if (u >= run.character && u <= last) {
            const unsigned code = run.first + (u - run.character);
            return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        }
    }
    return {};
}

// Code page 936 gives the single byte 0xFF the private use character U+F8F5, and back.
constexpr char16_t kByteFF = 0xF8F5;

bool isGbk(int codePage) { return codePage == 0 || codePage == 936; }

class IconvConverter {
public:
    static std::u16string toUtf16(std::string_view bytes, int codePage)
    {
        bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
        std::u16string out;
        if (bytes.empty()) return out;
        IconvHandle cd(utf16Name(), iconvName(codePage));
        if (!cd.ok()) return out;
        const bool utf8 = codePage == 65001;
        const bool gbk = isGbk(codePage);

        out.reserve(bytes.size());
        char16_t buffer[4096];
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* o = reinterpret_cast<char*>(buffer);
            size_t oLeft = sizeof buffer;
            const size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
            const int err = errno;
            out.append(buffer, static_cast<size_t>(o - reinterpret_cast<char*>(buffer)) / sizeof(char16_t));
            if (r != static_cast<size_t>(-1)) break;
            if (err == E2BIG) continue;
            if (err != EILSEQ && err != EINVAL) break;
            // Malformed or unmapped input, or an incomplete sequence at the end.
            const auto* p = reinterpret_cast<const unsigned char*>(in);
            const size_t skip = utf8 ? malformedUtf8Length(p, inLeft) : malformedGbkLength(p, inLeft);
            char16_t user = gbk && skip == 2 ? userDefinedToPrivate(p[0], p[1]) : 0;
            if (gbk && skip == 1 && p[0] == 0xFF) user = kByteFF;
            out += user ? user : kQuestion16;
            in += skip;
            inLeft -= skip;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

    static std::string fromUtf16(std::u16string_view wide, int codePage)
    {
        wide = wide.substr(0, std::min(wide.size(), wide.find(u'\0')));
        std::string out;
        if (wide.empty()) return out;
        IconvHandle cd(iconvName(codePage), utf16Name());
        if (!cd.ok()) return out;
        const bool gbk = isGbk(codePage);

        out.reserve(wide.size() * 2);
        char buffer[8192];
        char* in = const_cast<char*>(reinterpret_cast<const char*>(wide.data()));
        size_t inLeft = wide.size() * sizeof(char16_t);
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            const size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
            const int err = errno;
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (r != static_cast<size_t>(-1)) break;
            if (err == E2BIG) continue;
            if (err != EILSEQ && err != EINVAL) break;
            // A character the code page cannot hold, or a lone surrogate. As on Windows, a
            // character outside the BMP gives a "?" for each of its two units in code page
            // 936, and a lone surrogate becomes U+FFFD in UTF-8.
            const auto* p = reinterpret_cast<const char16_t*>(in);
            const size_t units = badUtf16Length(p, inLeft / sizeof(char16_t));
            std::string user = gbk ? privateToUserDefined(p[0]) : std::string();
            if (gbk && p[0] == kByteFF) user = "\xFF";
            if (codePage == 65001) user = "\xEF\xBF\xBD";
            out += user.empty() ? std::string(units, '?') : user;
            in += units * sizeof(char16_t);
            inLeft -= std::min(inLeft, units * sizeof(char16_t));
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
        // Flush any shift state (none for the code pages in use).
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        iconv(cd.get(), nullptr, nullptr, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        return out;
    }
};

}  // namespace

std::u16string codePageToUtf16(std::string_view bytes, int codePage)
{
    return IconvConverter::toUtf16(bytes, codePage);
}

std::string utf16ToCodePage(std::u16string_view wide, int codePage)
{
    return IconvConverter::fromUtf16(wide, codePage);
}

}  // namespace zova::platform
