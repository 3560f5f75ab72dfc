// Test helpers: the tests write their texts in UTF-8 and convert them to the program's GBK.
#pragma once

#include "http/charset.h"
#include "text/text.h"

#include <ostream>
#include <string>
#include <string_view>

namespace zova::testing {

inline Text gbk(std::string_view utf8) { return utf8ToLocal(utf8); }
inline std::string utf8(const Text& text) { return localToUtf8(text); }

}  // namespace zova::testing

namespace zova {
// Readable failure messages: texts are printed as UTF-8.
inline void PrintTo(const Text& text, std::ostream* os) { *os << '"' << localToUtf8(text) << '"'; }
}  // namespace zova
