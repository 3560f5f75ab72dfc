// Texts in the tests: written in UTF-8 and converted to the program's GBK, and printed as
// UTF-8 in failure messages.
#pragma once

#include "text/charset.h"
#include "text/text.h"

#include <ostream>
#include <string>
#include <string_view>

namespace zova::testing {

inline Text gbk(std::string_view utf8) { return utf8ToLocal(utf8); }
inline std::string utf8(const Text& text) { return localToUtf8(text); }

}  // namespace zova::testing

namespace zova {
// Readable failure messages: texts are printed as UTF-8, long ones cut after 300 bytes.
inline void PrintTo(const Text& text, std::ostream* os)
{
    *os << '"' << localToUtf8(leftPart(text, 300)) << (text.length() > 300 ? "...\"" : "\"");
    if (text.length() > 300) *os << " (" << text.length() << " bytes)";
}
}  // namespace zova
