// Code pages on iconv (glibc). glibc's GBK is code page 936 with 0x80 as the euro sign;
// the user-defined areas and the "?" replacements are added here so that the results
// match the Windows conversion.
#include "platform/code_page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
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
// 0xA140-0xA7A0 (without the 0x7F column) to U+E4C6-U+E765. 0 when (a, b) is outside them.
char16_t userDefinedToPrivate(unsigned char a, unsigned char b)
{
    if (inRange(a, 0xAA, 0xAF) && inRange(b, 0xA1, 0xFE)) return static_cast<char16_t>(0xE000 + (a - 0xAA) * 94 + (b - 0xA1));
    if (inRange(a, 0xF8, 0xFE) && inRange(b, 0xA1, 0xFE)) return static_cast<char16_t>(0xE234 + (a - 0xF8) * 94 + (b - 0xA1));
    if (inRange(a, 0xA1, 0xA7) && inRange(b, 0x40, 0xA0) && b != 0x7F) {
        return static_cast<char16_t>(0xE4C6 + (a - 0xA1) * 96 + (b < 0x7F ? b - 0x40 : b - 0x41));
    }
    return 0;
}

// The reverse of userDefinedToPrivate: the two bytes, or an empty string.
std::string privateToUserDefined(char16_t u)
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
            const char16_t user = gbk && skip == 2 ? userDefinedToPrivate(p[0], p[1]) : 0;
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
            // A character the code page cannot hold, or a lone surrogate.
            const auto* p = reinterpret_cast<const char16_t*>(in);
            const size_t units = badUtf16Length(p, inLeft / sizeof(char16_t));
            const std::string user = gbk ? privateToUserDefined(p[0]) : std::string();
            out += user.empty() ? std::string("?") : user;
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

std::u16string codePageToUtf16(std::string_view bytes, int codePage) { return IconvConverter::toUtf16(bytes, codePage); }

std::string utf16ToCodePage(std::u16string_view wide, int codePage) { return IconvConverter::fromUtf16(wide, codePage); }

}  // namespace zova::platform
