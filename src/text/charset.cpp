#include "text/charset.h"

#include "platform/code_page.h"

#include <string>
#include <type_traits>

namespace zova {

namespace {

// Code pages in which every byte below 0x80 is the ASCII character of that code, alone.
bool asciiCompatible(int codePage) { return codePage == 0 || codePage == 936 || codePage == 65001; }

template <typename Unit>
bool allAscii(std::basic_string_view<Unit> units)
{
    for (const Unit unit : units) {
        if (static_cast<std::make_unsigned_t<Unit>>(unit) >= 0x80) return false;
    }
    return true;
}

}  // namespace

// Plain ASCII (most settings: numbers, colours, most addresses) is converted here: the
// system's conversion tables then load only once a text needs them.
std::u16string toWide(std::string_view bytes, int codePage)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    if (asciiCompatible(codePage) && allAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    return platform::codePageToUtf16(bytes, codePage);
}

std::string fromWide(std::u16string_view wide, int codePage)
{
    wide = wide.substr(0, wide.find(u'\0'));
    if (asciiCompatible(codePage) && allAscii(wide)) return std::string(wide.begin(), wide.end());
    std::string out = platform::utf16ToCodePage(wide, codePage);
    // The result is a text: it ends at its first zero byte.
    const size_t nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    return out;
}

Text utf8ToLocal(std::string_view utf8) { return Text(fromWide(toWide(utf8, 65001), 936)); }

std::string localToUtf8(const Text& text) { return fromWide(toWide(text.view(), 936), 65001); }

}  // namespace zova
