// Conversion between a code page and UTF-16, as the system does it.
//
// Code page numbers: 65001 UTF-8, 936 GBK (0x80 is the euro sign, the user-defined areas
// map to the private use area), 0 the program's ANSI code page, which is 936. Input ends
// at its first zero unit. Unmappable or malformed input comes out as "?"; an unknown code
// page gives the empty result.
#pragma once

#include <string>
#include <string_view>

namespace zova::platform {

std::u16string codePageToUtf16(std::string_view bytes, int codePage);
std::string utf16ToCodePage(std::u16string_view wide, int codePage);

}  // namespace zova::platform
