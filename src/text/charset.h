// Conversions between the program's GBK texts, UTF-16 and UTF-8.
//
// Code page numbers: 65001 UTF-8, 936 GBK (as Windows defines it, 0x80 is the euro
// sign), 0 the system's ANSI code page, which is 936 for this program. Results follow
// Windows' own conversion: unmappable or malformed input comes out as "?" (one per UTF-16
// unit GBK lacks, so two for an emoji; one per malformed sequence). Input is taken up to
// its first zero byte. A code page the system does not know gives the empty result. Code
// page 936 maps its user-defined areas and the codes GBK leaves empty to the private use
// area, as Windows does. The conversion itself is the system's (platform/code_page.h).
#pragma once

#include "text/text.h"

#include <string>
#include <string_view>

namespace zova {

std::u16string toWide(std::string_view bytes, int codePage = 65001);
std::string fromWide(std::u16string_view wide, int codePage = 0);
inline std::u16string toWide(const Text& text, int codePage = 65001) { return toWide(text.view(), codePage); }
// Plain byte strings and literals would otherwise match both overloads above.
inline std::u16string toWide(const std::string& bytes, int codePage = 65001)
{
    return toWide(std::string_view(bytes), codePage);
}
inline std::u16string toWide(const char* bytes, int codePage = 65001)
{
    return toWide(std::string_view(bytes ? bytes : ""), codePage);
}

// UTF-8 bytes (cut at the first zero byte) to GBK text.
Text utf8ToLocal(std::string_view utf8);
// GBK text to UTF-8 bytes.
std::string localToUtf8(const Text& text);

}  // namespace zova
