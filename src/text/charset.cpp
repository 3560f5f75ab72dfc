#include "text/charset.h"

#include "platform/code_page.h"

#include <string>

namespace zova {

std::u16string toWide(std::string_view bytes, int codePage) { return platform::codePageToUtf16(bytes, codePage); }

std::string fromWide(std::u16string_view wide, int codePage)
{
    std::string out = platform::utf16ToCodePage(wide, codePage);
    // The result is a text: it ends at its first zero byte.
    const size_t nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    return out;
}

Text utf8ToLocal(std::string_view utf8) { return Text(fromWide(toWide(utf8, 65001), 936)); }

std::string localToUtf8(const Text& text) { return fromWide(toWide(text.view(), 936), 65001); }

}  // namespace zova
